#!/usr/bin/env bash
# Builds Lowpane for 64-bit and 32-bit Windows, packs both release archives
# and runs every test of both builds under Wine (each test program with its
# own Xvfb display and Wine prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset x64 >/dev/null
cmake --build --preset x64
cmake --preset x86 >/dev/null
cmake --build --preset x86

scripts/check-release.sh
scripts/fuzz.sh

ctest --preset x64 -j "$(nproc)"
# The 32-bit programs as the win32 archive ships them: pointer and
# structure sizes differ there.
ctest --preset x86 -j "$(nproc)"
