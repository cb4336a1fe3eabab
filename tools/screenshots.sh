#!/bin/bash
# Screenshots of the tray menu, the dialogs and a message box, as a Japanese
# user sees them, at display scales of 100 % (96 dpi) and 150 % (144 dpi).
# Builds nothing: give it a finished build folder (default build/x64) that
# holds the tests' programs too (cmake --build --preset x64 makes
# screenshot_driver.exe beside lowpane.exe).
# Runs lowpane.exe in a Wine virtual desktop on its own Xvfb display and
# drives it with screenshot_driver.exe; the PNGs land in <build>/screenshots/,
# named <picture>-96dpi.png and <picture>-144dpi.png. With a second
# argument (docs) the tray menu at 100 % is also copied there as
# tray-menu.png, the picture README.md shows.
set -eu

build="$(cd "${1:-build/x64}" && pwd)"
docs="${2:-}"
bin="$build/bin"
out="$build/screenshots"
for file in lowpane.exe Readme.txt screenshot_driver.exe; do
    [ -f "$bin/$file" ] || { echo "screenshots: $bin/$file is missing; build first (cmake --build --preset x64)" >&2; exit 1; }
done
for tool in Xvfb wine wineserver import xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed" >&2; exit 1; }
done
fc-list | grep -q 'ipag.ttf' || echo "screenshots: fonts-ipafont-gothic is missing; Japanese text will show as boxes" >&2

export WINEDEBUG=-all
export WINEPREFIX="$build/wine/prefix-screenshots"
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$out" "$build/wine"

display=""
for n in $(seq 150 250); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "screenshots: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The prefix notes which Wine made it: one made before Wine's 32-bit part
# was installed cannot start programs afterwards.
setup="$(stat -L -c '%n %s %Y' "$(command -v wine)" /usr/lib/wine/wine /usr/lib/wine/wine64 \
    /usr/lib/i386-linux-gnu/wine/i386-windows/ntdll.dll /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/ntdll.dll \
    2>/dev/null || true)"
if [ "$(cat "$WINEPREFIX/.lowpane-screenshots" 2>/dev/null)" != "$setup" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    echo "$setup" >"$WINEPREFIX/.lowpane-screenshots"
fi
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
# Japanese text through the font link, instead of boxes.
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v 'MS Shell Dlg 2' /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# Every program of the prefix in one virtual desktop (with its taskbar),
# so the driver sees the program's windows.
reg 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
wineserver -k >/dev/null 2>&1 || true
wineserver -w || true

# The program in a folder of its own, with a few named keyword sets
# (a settings file in UTF-16LE keeps Japanese names).
app="$out/app"
rm -rf "$app"
mkdir -p "$app"
cp "$bin/lowpane.exe" "$bin/Readme.txt" "$app/"
user="$(wine cmd /c 'echo %USERNAME%' </dev/null 2>/dev/null | tr -d '\r\n')"
write_settings() {
    printf '[OPTION]\r\nNO_TITLE=0\r\nAPPLY_AT_STARTUP=0\r\nVIRTUAL_DESKTOP=0\r\nMULTIPLE_STARTUP=1\r\n[KEYWORD_SET]\r\nCURRENT=1\r\nNAME_0=仕事\r\nNAME_1=資料とメモ\r\nNAME_2=ゲーム\r\n' |
        iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$app/${user}_lowpane.ini"
}

driver() { wine "$bin/screenshot_driver.exe" "$@" </dev/null >/dev/null 2>&1; }
shot() { sleep 0.7; import -window root "$out/$1-${dpi}dpi.png"; echo "$out/$1-${dpi}dpi.png"; }

for dpi in 96 144; do
    # The scale is read when a program starts; the server is restarted so
    # that every program of the desktop starts anew at it.
    reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
    rm -rf "${app:?}/${user}_lowpane.ini"
    write_settings

    wine "$app/lowpane.exe" </dev/null >/dev/null 2>&1 &
    sleep 2

    # The whole menu, opened into "キーワード(&K)" and the keyword-set submenu.
    driver menu down down down down right down right
    shot menu-keywords
    driver escape
    # "設定(&O)".
    driver menu down down down down down down right
    shot menu-settings
    driver escape
    # "ヘルプ(&H)".
    driver menu up up right
    shot menu-help
    driver escape

    driver command 1003
    shot about
    driver press 1

    driver command 1015
    driver type "資料とメモ（2026年）"
    shot rename
    driver press 2

    # The help file as the text viewer shows it; the viewer's window is then
    # a candidate in "ウィンドウ登録(&W)".
    wine notepad.exe "$(wine winepath -w "$app/Readme.txt" 2>/dev/null)" </dev/null >/dev/null 2>&1 &
    sleep 3
    shot readme
    driver menu down right
    shot menu-register
    driver escape

    # A message box: the settings file cannot be written while a folder
    # stands in its place, so changing an option reports the failure.
    rm -f "${app:?}/${user}_lowpane.ini"
    mkdir "$app/${user}_lowpane.ini"
    driver command 1006
    sleep 1
    shot message-box
    driver press 1

    driver command 1001
    sleep 1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
done

if [ -n "$docs" ]; then
    mkdir -p "$docs"
    cp "$out/menu-register-96dpi.png" "$docs/tray-menu.png"
    echo "$docs/tray-menu.png"
fi
