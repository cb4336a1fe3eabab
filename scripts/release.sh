#!/usr/bin/env bash
# Builds the release archives lowpane-<version>-win64.zip and
# lowpane-<version>-win32.zip (program and Readme.txt), checks that the
# program needs no DLL beyond those every Windows has, and reports sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for arch in x64 x86; do
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" --target lowpane
done
scripts/check-release.sh
