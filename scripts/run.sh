#!/usr/bin/env bash
# Builds Lowpane and runs it under Wine in a Wine desktop window.
# With a usable display it shows there until you quit Lowpane from its tray
# menu (終了). Without one it runs on a private Xvfb screen, saves a
# screenshot that shows it running, and ends it again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset x64 >/dev/null
cmake --build --preset x64 --target lowpane

build=build/x64
exe="$(cd "$build/bin" && pwd)/lowpane.exe"
exe_windows="Z:${exe//\//\\}"
export LOWPANE_WINE_LANE=run

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Lowpane is starting in a Wine desktop window; quit it from its tray icon (右クリック → 終了)."
    LOWPANE_USE_DISPLAY=1 "$build/wine-run.sh" explorer /desktop=Lowpane,1280x800 "$exe_windows"
    exit 0
fi

mkdir -p "$build/screenshots"
shot="$build/screenshots/lowpane-running.png"
"$build/wine-run.sh" explorer /desktop=Lowpane,1024x768 "$exe_windows" >/dev/null 2>&1 &
runner=$!
display=""
for _ in $(seq 1 100); do
    display="$(cat "$build/wine/display-run" 2>/dev/null || true)"
    if [ -n "$display" ] && pgrep -f 'lowpane.exe' >/dev/null; then break; fi
    sleep 0.2
done
sleep 3
if ! pgrep -f 'bin\\lowpane.exe|bin/lowpane.exe' >/dev/null; then
    echo "Lowpane did not start." >&2
    exit 1
fi
DISPLAY="$display" import -window root "$shot"
echo "Lowpane started and is running in a Wine desktop on the private display $display."
echo "Screenshot: $shot"
WINEPREFIX="$(cd "$build/wine" && pwd)/prefix-win7-run" wineserver -k || true
wait "$runner" 2>/dev/null || true
