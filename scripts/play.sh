#!/usr/bin/env bash
# Installs what building and playing need, builds the program, and opens the demo stage in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh -DQUENWICK_TESTS=OFF -DQUENWICK_BENCH=OFF
exec build/quenwick examples/stage4
