#!/usr/bin/env bash
# Configures and builds the normal build in build/; arguments go to cmake's configure step
# (scripts/play.sh leaves the tests and benchmarks out, scripts/test.sh builds them).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
