#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: in the normal build, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs="$(nproc)"

echo "== normal build"
scripts/build.sh -DQUENWICK_TESTS=ON -DQUENWICK_BENCH=ON
# The web tests' driver for Chromium, as locked in tests/web/package-lock.json.
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the Debian package: made, checked, installed, played and removed"
packaging/test-package.sh build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUENWICK_SANITIZE=ON -DQUENWICK_BENCH=OFF -DQUENWICK_WEB=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== fuzz smoke: every fuzz target for a short while (clang, libFuzzer)"
# From the seeds alone each time, so the smoke stays short whatever longer runs have collected.
rm -rf build-fuzz/smoke-corpus
mkdir -p build-fuzz
for target in fuzz_stage fuzz_script fuzz_bmp fuzz_input; do
  log="build-fuzz/smoke-$target.log"
  FUZZ_SCRATCH=build-fuzz/smoke-corpus fuzz/run.sh "$target" 30 > "$log" 2>&1 || { tail -n 60 "$log"; exit 1; }
  echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no crash"
done
echo "fuzz: 4 passed, 0 failed"
