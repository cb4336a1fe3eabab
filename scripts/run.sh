#!/usr/bin/env bash
# Builds Lowpane and runs it under Wine in a Wine desktop window.
# With a usable display it shows there until you quit Lowpane from its tray
# menu (終了). Without one it runs on a private Xvfb screen with a small
# demo: a sample window is pinned through the tray menu, and a screenshot
# of the open menu with that window's entry is saved; then Lowpane ends
# and gives the window back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset x64 >/dev/null
cmake --build --preset x64 --target lowpane lowpane_demo

build=build/x64
windows_path() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; echo "Z:${p//\//\\}"; }
export LOWPANE_WINE_LANE=run

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Lowpane is starting in a Wine desktop window; quit it from its tray icon (右クリック → 終了)."
    LOWPANE_USE_DISPLAY=1 "$build/wine-run.sh" explorer /desktop=Lowpane,1280x800 "$(windows_path "$build/bin/lowpane.exe")"
    exit 0
fi

fc-list 2>/dev/null | grep -q 'ipag.ttf' || echo "run: fonts-ipafont-gothic is missing; Japanese text will show as boxes" >&2

# The demo and the program in a folder of their own, so no settings file
# lands beside the build.
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo" "$build/screenshots"
cp "$build/bin/lowpane.exe" "$build/bin/Readme.txt" "$build/bin/lowpane_demo.exe" "$demo/"
shot="$build/screenshots/lowpane-menu.png"
rm -f "$shot"

"$build/wine-run.sh" explorer /desktop=Lowpane,1024x768 "$(windows_path "$demo/lowpane_demo.exe")" >"$demo/demo.log" 2>&1 &
runner=$!
for _ in $(seq 1 300); do
    [ -f "$demo/menu-open.flag" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
status=0
if [ -f "$demo/menu-open.flag" ]; then
    display="$(cat "$build/wine/display-run")"
    # The Wine desktop is the top-left 1024x768 of the private screen.
    DISPLAY="$display" import -window root -crop 1024x768+0+0 +repage "$shot"
    echo "Screenshot of the open tray menu: $shot"
else
    echo "run: the demo did not get the menu open (see $demo/demo.log)" >&2
    status=1
fi
touch "$demo/shot-done.flag"
for _ in $(seq 1 150); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
result="$(tr -d '\r\n' <"$demo/demo-result.txt" 2>/dev/null || echo "no result")"
if [ "$result" != ok ]; then
    echo "run: demo: $result" >&2
    status=1
else
    echo "The demo pinned its sample window through the menu, and Lowpane gave it back at exit."
fi
WINEPREFIX="$(cd "$build/wine" && pwd)/prefix-win7-run" wineserver -k || true
wait "$runner" 2>/dev/null || true
exit "$status"
