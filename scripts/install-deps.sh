#!/usr/bin/env bash
# Installs what building and testing Lowpane on Debian or Ubuntu needs.
# Installs only what is missing, so it is quick once everything is there.
set -euo pipefail

packages=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    googletest
    wine wine64 xvfb x11-utils
    imagemagick fonts-ipafont-gothic
    zip python3 procps
    clang libclang-rt-14-dev
)
# The 32-bit program's tests run under Wine's 32-bit part, which comes
# from the i386 architecture.
packages+=(wine32:i386)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
native=()
with_recommends=()
for package in "${missing[@]}"; do
    case "$package" in
        # Wine's 32-bit part loads the X libraries it draws with (Xrender,
        # Xrandr, Xi, GL …) at run time; they come only as its recommends.
        *:i386) with_recommends+=("$package") ;;
        *) native+=("$package") ;;
    esac
done
if [ ${#native[@]} -ne 0 ]; then
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${native[@]}"
fi
if [ ${#with_recommends[@]} -ne 0 ]; then
    "${sudo_cmd[@]}" apt-get install -y -qq "${with_recommends[@]}"
fi
