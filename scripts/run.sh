#!/usr/bin/env bash
# Builds Lowpane and runs it under Wine in a Wine desktop window.
# With a usable display it shows there until you quit Lowpane from its tray
# menu (終了). Without one it runs the headless demo (scripts/demo.sh): on
# a private Xvfb screen a sample window is pinned through the tray menu,
# and a screenshot of the open menu with that window's entry is saved;
# then Lowpane ends and gives the window back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset x64 >/dev/null
cmake --build --preset x64 --target lowpane lowpane_demo

build=build/x64
windows_path() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; echo "Z:${p//\//\\}"; }

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Lowpane is starting in a Wine desktop window; quit it from its tray icon (右クリック → 終了)."
    LOWPANE_WINE_LANE=run LOWPANE_USE_DISPLAY=1 "$build/wine-run.sh" explorer /desktop=Lowpane,1280x800 "$(windows_path "$build/bin/lowpane.exe")"
    exit 0
fi

exec scripts/demo.sh "$build"
