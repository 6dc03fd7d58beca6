#!/usr/bin/env bash
# Installs what is missing, builds, and opens the demo stage in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/quenwick examples/stage4
