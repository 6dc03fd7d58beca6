#!/usr/bin/env bash
# Installs the Debian packages that Quenwick needs, if missing, for one of:
#   build    building and playing (scripts/play.sh)                       (the default)
#   package  building and the Debian package (cpack -G DEB)
#   test     everything scripts/test.sh runs: the package and its checks, the tests, the
#            benchmarks, the sanitizer and fuzz builds
set -euo pipefail

build=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  unicode-data zlib1g-dev
  libgif-dev libimagequant-dev  # GIF clips: the file, and each frame's palette
  fonts-ipafont-gothic  # the window's Japanese Gothic (menu and boxes)
  emscripten  # the web page's engine, built with the program
)
package=(
  dpkg-dev file  # cpack's DEB generator: dpkg-shlibdeps finds the dependencies
)
test_only=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev  # fuzz targets, sanitizer runtimes
  xvfb xauth x11-utils imagemagick time valgrind
  xdg-user-dirs  # where the window saves pictures
  lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db  # the package test
  chromium  # the web page's tests
  libsdl2-dev  # a peer of the composition benchmark
)

case "${1:-build}" in
  build) packages=("${build[@]}") ;;
  package) packages=("${build[@]}" "${package[@]}") ;;
  test) packages=("${build[@]}" "${package[@]}" "${test_only[@]}") ;;
  *) echo "usage: $0 [build|package|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js runs emscripten and the web tests; the machine's own is used when there is one.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
