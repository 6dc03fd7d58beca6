#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from a build folder, checked by lintian and
# the desktop's validators, installed under another prefix to see that it finds its own files,
# then (as root) installed with apt-get, played, and removed again, leaving nothing behind.
#
#   packaging/test-package.sh [BUILD_DIR]      (default: build; built already)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
scratch="$(mktemp -d)"
installed_by_us=""
cleanup() {
    if [ -n "$installed_by_us" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quenwick >/dev/null 2>&1 || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() {
    echo "package test: FAILED: $*" >&2
    exit 1
}

# --- The package -------------------------------------------------------------------------------
echo "-- cpack -G DEB"
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || { tail -n 40 "$scratch/cpack.log"; fail "cpack"; }
version="$("$build/quenwick" --version | sed -n 's/^quenwick //p')"
deb="$build/quenwick_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb (the version that quenwick --version prints: $version)"
ok "$(basename "$deb") made"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "the package's version $(field Version) is not $version"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
# Only the libraries that the program links, as dpkg-shlibdeps found them.
depends="$(field Depends)"
echo "   Depends: $depends"
for dep in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g'); do
    # The list is read whole first: grep -q in a pipe stops at its first match, and under pipefail
    # the writer of a long list (libc6's) then fails on the closed pipe, now and then.
    files="$(dpkg -L "$dep" 2>/dev/null)" || fail "a dependency that is not installed: $dep"
    grep -q '\.so' <<<"$files" || fail "a dependency that is no shared library: $dep"
done
ok "version, section, maintainer, description, dependencies"

echo "-- lintian"
lint_status=0
lintian --display-info --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || lint_status=$?
grep -v '^running with root privileges' "$scratch/lintian.log" | sed 's/^/   /' || true
[ "$lint_status" -eq 0 ] || fail "lintian: exit $lint_status"
ok "lintian: no error"

# --- The files, as the package holds them --------------------------------------------------------
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/quenwick.desktop" || fail "desktop-file-validate"
ok "desktop-file-validate"
metainfo="$(ls "$tree"/usr/share/metainfo/*.metainfo.xml)"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$tree" || fail "appstreamcli validate-tree"
ok "appstreamcli validate (offline)"
man_warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$tree/usr/share/man/man1/quenwick.1.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
ok "man: no warnings"
for size in 16 32 48 64 128 256; do
    file "$tree/usr/share/icons/hicolor/${size}x${size}/apps/quenwick.png" | grep -q "PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon"
done
grep -q '<svg' "$tree/usr/share/icons/hicolor/scalable/apps/quenwick.svg" || fail "the scalable icon"
ok "icons: SVG and PNGs at 16 to 256 pixels"

# The file type: a file manager's lookup (GLib's) finds it for a stage file in any letter case.
mkdir -p "$scratch/mime/mime/packages" "$scratch/cases"
cp "$tree/usr/share/mime/packages/quenwick.xml" "$scratch/mime/mime/packages/"
XDG_DATA_DIRS="$scratch/mime" update-mime-database "$scratch/mime/mime" || fail "update-mime-database"
content_type() { gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'; }
for name in Stage4.dat STAGE4.DAT stage4.dat; do
    printf '/Start\n' >"$scratch/cases/$name"
    [ "$(XDG_DATA_DIRS="$scratch/mime" XDG_DATA_HOME="$scratch/none" content_type "$scratch/cases/$name")" = \
        application/x-quenwick-stage ] || fail "$name is not a stage file to the file type's lookup"
done
ok "the file type: Stage4.dat in any letter case"

# --- Installed under another prefix, it finds its own demo ------------------------------------
prefix="$scratch/prefix with space"
cmake --install "$build" --prefix "$prefix" >/dev/null
demo="$(sed -n 's/^Path=//p' "$prefix/share/applications/quenwick.desktop")"
[ "$demo" = "$prefix/share/quenwick/stage4" ] || fail "the desktop entry's Path= is $demo"
mkdir "$scratch/empty"
(cd "$scratch/empty" && "$prefix/bin/quenwick" --headless 2>"$scratch/hint" >/dev/null) && fail "no error without a stage"
grep -qF "quenwick $demo" "$scratch/hint" || fail "the hint does not name $demo: $(cat "$scratch/hint")"
ok "under another prefix: the desktop entry and the hint name its demo"

# --- Installed with apt-get, as root -------------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
    echo "package test: the install, play and removal steps are skipped: they need root (apt-get install)"
    echo "package: $passed passed, 0 failed"
    exit 0
fi
if dpkg-query -W -f='${Status}' quenwick 2>/dev/null | grep -q "install ok installed"; then
    fail "quenwick is installed already; remove it first (apt-get purge quenwick)"
fi

echo "-- apt-get install"
cp "$deb" "$scratch/"
installed_by_us=yes
(cd "$scratch" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")") >"$scratch/apt.log" 2>&1 ||
    { tail -n 30 "$scratch/apt.log"; fail "apt-get install"; }
ok "apt-get install ./$(basename "$deb")"

[ "$(command -v quenwick)" = /usr/bin/quenwick ] || fail "quenwick is found at $(command -v quenwick)"
[ "$(quenwick --version)" = "quenwick $version" ] || fail "quenwick --version: $(quenwick --version)"
ok "the installed quenwick --version: quenwick $version"

demo="$(sed -n 's/^Path=//p' /usr/share/applications/quenwick.desktop)"
(cd "$demo" && quenwick --headless --ticks 8 --dump - >"$scratch/dump.json" 2>"$scratch/err") ||
    fail "the demo in $demo: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "the demo wrote to stderr: $(cat "$scratch/err")"
grep -q '"ticks": 8,' "$scratch/dump.json" && grep -q '"errors": \[\],' "$scratch/dump.json" ||
    fail "the demo's dump: $(head -c 400 "$scratch/dump.json")"
ok "the installed demo in $demo plays headless for 8 ticks without an error"

status=0
(cd "$scratch/empty" && quenwick --headless >/dev/null 2>"$scratch/hint") || status=$?
[ "$status" -eq 1 ] || fail "a bare quenwick --headless in an empty folder: exit $status"
grep -qF "no Stage4.dat in $scratch/empty" "$scratch/hint" && grep -qF "quenwick $demo" "$scratch/hint" ||
    fail "the hint: $(cat "$scratch/hint")"
echo "   $(head -n 1 "$scratch/hint")"
ok "a bare quenwick --headless in an empty folder names the demo"

quenwick --headless --dump - "$demo/Stage4.dat" >/dev/null || fail "quenwick $demo/Stage4.dat"
status=0
quenwick --headless "$demo/garden.bmp" 2>"$scratch/err" || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "quenwick on a bitmap: exit $status, $(cat "$scratch/err")"
ok "a stage file starts its stage; a bitmap is a usage error"

# The web engine, when the build made one, is installed with the program: the demo exports.
if [ -d "$build/web" ]; then
    quenwick --export-web "$scratch/page" /usr/share/quenwick/stage4 || fail "the installed quenwick --export-web"
    grep -q 'content="quenwick --export-web"' "$scratch/page/index.html" || fail "the exported page"
    ok "the installed program exports the demo as a web page"
fi

desktop-file-validate /usr/share/applications/quenwick.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
ok "the installed desktop entry and metainfo validate"
# The desktop's caches, made by the triggers of shared-mime-info and desktop-file-utils.
[ "$(content_type "$scratch/cases/STAGE4.DAT")" = application/x-quenwick-stage ] || fail "the installed file type"
grep -q '^application/x-quenwick-stage=.*quenwick.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop's database does not offer quenwick for a stage"
ok "file managers offer quenwick for a stage file"

# --- Removed, nothing is left --------------------------------------------------------------------
echo "-- apt-get purge"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||' >"$scratch/files"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quenwick >"$scratch/apt.log" 2>&1 ||
    { tail -n 30 "$scratch/apt.log"; fail "apt-get purge"; }
installed_by_us=""
! dpkg-query -W -f='${Status}' quenwick 2>/dev/null | grep -q "installed" || fail "dpkg still knows quenwick"
left=""
while read -r f; do
    case "$f" in
        *quenwick*/) [ -d "$f" ] && left="$left $f" ;;
        */) ;;  # folders that others share: /usr/share, /usr/games, ...
        *) { [ -e "$f" ] || [ -L "$f" ]; } && left="$left $f" ;;
    esac
done <"$scratch/files"
[ -z "$left" ] || fail "left behind:$left"
grep -qs quenwick /usr/share/mime/globs2 /usr/share/applications/mimeinfo.cache && fail "the desktop's caches still name quenwick"
[ ! -e /usr/share/mime/application/x-quenwick-stage.xml ] || fail "the file type is still known"
ok "apt-get purge leaves nothing of it"

echo "package: $passed passed, 0 failed"
