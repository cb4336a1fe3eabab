#!/usr/bin/env bash
# The headless demo, as scripts/run.sh shows it without a display and
# scripts/test.sh checks it: on a private Xvfb screen, lowpane_demo.exe pins
# a sample window through Lowpane's real tray menu, a screenshot of the
# open menu listing it is saved, and Lowpane ends and gives the window back.
# Builds nothing: give it a finished build folder (default build/x64).
# Exit code 0 when every step worked; the last line says how it went.
#   LOWPANE_WINE_LANE  the wrapper's lane (default: demo, a prefix and
#                      display of its own)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/x64}"
for file in bin/lowpane.exe bin/Readme.txt bin/lowpane_demo.exe bin/window_host.exe wine-run.sh; do
    [ -f "$build/$file" ] || { echo "demo: $build/$file is missing; build first" >&2; exit 1; }
done
export LOWPANE_WINE_LANE="${LOWPANE_WINE_LANE:-demo}"
windows_path() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; echo "Z:${p//\//\\}"; }
# grep reads all of fc-list's output: with -q it could leave early and
# pipefail would take fc-list's broken pipe for a missing font.
if ! fc-list 2>/dev/null | grep 'ipag.ttf' >/dev/null; then
    echo "demo: fonts-ipafont-gothic is missing; Japanese text will show as boxes" >&2
fi

# Two demos of one build (run.sh beside test.sh) would share the folder.
exec 5>"$build/demo.lock"
flock 5

# The demo and its helpers in a folder of their own; Lowpane itself runs
# from a scratch folder of the prefix, so no settings file lands beside
# the build.
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo" "$build/screenshots"
cp "$build/bin/lowpane.exe" "$build/bin/Readme.txt" "$build/bin/lowpane_demo.exe" "$build/bin/window_host.exe" "$demo/"
shot="$build/screenshots/lowpane-menu.png"
rm -f "$shot"

start=$SECONDS
"$build/wine-run.sh" explorer /desktop=Lowpane,1024x768 "$(windows_path "$demo/lowpane_demo.exe")" \
    </dev/null >"$demo/demo.log" 2>&1 5>&- &
runner=$!
# A fresh clone makes its prefix first, several seconds more on a busy machine.
while [ $((SECONDS - start)) -lt 240 ]; do
    [ -f "$demo/menu-open.flag" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
status=0
if [ -f "$demo/menu-open.flag" ]; then
    display="$(cat "$build/wine/display-$LOWPANE_WINE_LANE")"
    # The Wine desktop is the top-left 1024x768 of the private screen.
    if DISPLAY="$display" import -window root -crop 1024x768+0+0 +repage "$shot"; then
        echo "demo: screenshot of the open tray menu: $shot"
    else
        echo "demo: the screenshot could not be taken" >&2
        status=1
    fi
else
    echo "demo: the demo did not get the menu open (see $demo/demo.log)" >&2
    status=1
fi
touch "$demo/shot-done.flag"
# Giving the window back and ending take a few seconds, more when busy.
ending=$SECONDS
while [ $((SECONDS - ending)) -lt 120 ]; do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$runner" 2>/dev/null; then
    echo "demo: the demo did not end; its Wine processes are ended" >&2
    WINEPREFIX="$(cd "$build/wine" && pwd)/prefix-win7-$LOWPANE_WINE_LANE" wineserver -k || true
    status=1
fi
# The wrapper ends its display and Wine server once its program is over.
wait "$runner" 2>/dev/null || true
result="no result"
if [ -f "$demo/demo-result.txt" ]; then result="$(tr -d '\r\n' <"$demo/demo-result.txt")"; fi
if [ "$result" = ok ] && [ "$status" = 0 ]; then
    echo "demo: ok: the sample window was pinned through the tray menu and given back at exit ($((SECONDS - start)) s)"
else
    [ "$result" = ok ] || echo "demo: lowpane_demo: $result" >&2
    echo "demo: FAILED after $((SECONDS - start)) s (log: $demo/demo.log)"
    status=1
fi
exit "$status"
