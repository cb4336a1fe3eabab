#!/usr/bin/env bash
# Builds Lowpane for 64-bit and 32-bit Windows, packs both release archives
# and runs every test under Wine (each test program with its own Xvfb
# display and Wine prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset x64 >/dev/null
cmake --build --preset x64
# The 32-bit build is a compile-and-link check; its programs are not run.
cmake --preset x86 >/dev/null
cmake --build --preset x86

scripts/check-release.sh
scripts/fuzz.sh

ctest --preset x64 -j "$(nproc)"
