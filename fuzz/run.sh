#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS [LIBFUZZER_ARGS...]: builds the fuzz targets if needed (clang,
# libFuzzer, ASan + UBSan, in build-fuzz/) and runs TARGET (fuzz_stage, fuzz_script, fuzz_bmp
# or fuzz_input) for SECONDS with its seed corpus and dictionary. New corpus entries go to
# build-fuzz/corpus/TARGET (or $FUZZ_SCRATCH/TARGET), never into fuzz/corpus; a crash is saved
# in build-fuzz/artifacts/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [LIBFUZZER_ARGS...]" >&2
  exit 2
fi
target="${1#fuzz/}"
target="fuzz_${target#fuzz_}"
seconds="$2"
shift 2
[ -d "fuzz/corpus/$target" ] || { echo "fuzz/run.sh: unknown target $target" >&2; exit 2; }

build=build-fuzz
mkdir -p "$build"
# Two runs may start at once: one builds at a time.
(
  flock 9
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DQUENWICK_FUZZ=ON -DQUENWICK_WEB=OFF -DCMAKE_BUILD_TYPE= >/dev/null
  fi
  cmake --build "$build" --target "$target" -j"$(nproc)" >/dev/null
) 9>"$build/.build-lock"

# Absolute paths: the stage targets make a folder of their own current before reading them.
root="$PWD"
scratch="$root/${FUZZ_SCRATCH:-$build/corpus}/$target"
artifacts="$root/$build/artifacts/$target"
# fuzz_bmp's dictionary is the bitmap format's bytes, kept here; the others are made from the
# program's tables when the target is built.
dict="$root/$build/dicts/$target.dict"
[ "$target" = fuzz_bmp ] && dict="$root/fuzz/fuzz_bmp.dict"
mkdir -p "$scratch" "$artifacts"
# The engine's limits hold while fuzzed: memory is bounded, and a slow input is a hang.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$root/$build/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -timeout=20 -print_final_stats=1 -dict="$dict" -artifact_prefix="$artifacts/" \
  "$@" "$scratch" "$root/fuzz/corpus/$target"
