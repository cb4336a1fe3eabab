#!/usr/bin/env bash
# Packs already built programs into the release archives and checks them.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every Windows has these; anything else (libstdc++, libgcc,
# libwinpthread, ...) would be missing on a clean machine.
system_dlls='^(kernel32|user32|gdi32|shell32|shlwapi|ole32|oleaut32|advapi32|psapi|msvcrt|comctl32)\.dll$'

for arch in x64 x86; do
    build="build/$arch"
    case "$arch" in x64) triplet=x86_64-w64-mingw32 ;; x86) triplet=i686-w64-mingw32 ;; esac
    exe="$build/bin/lowpane.exe"
    unexpected=$("$triplet-objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | grep -Ev "$system_dlls" || true)
    if [ -n "$unexpected" ]; then
        echo "release: $exe needs DLLs a clean Windows lacks: $unexpected" >&2
        exit 1
    fi
    (cd "$build" && cpack -G ZIP >/dev/null)
    archive=$(ls "$build"/package/lowpane-*-win*.zip)
    # The archive holds a stripped copy: its size is the one that ships.
    shipped=$(python3 -c 'import sys, zipfile
print(next(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.filename.endswith("/lowpane.exe")))' "$archive")
    echo "release: $archive ($(stat -c %s "$archive") bytes; lowpane.exe $shipped bytes as shipped, stripped)"
    python3 -m zipfile -l "$archive" | sed "s|^|    |"
done
