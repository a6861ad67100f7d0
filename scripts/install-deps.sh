#!/usr/bin/env bash
# Installs what building, running and testing the updater needs on Debian 12.
# Does nothing when everything is there already.
set -euo pipefail

packages=(
    juce-modules-source libasound2-dev
    g++ cmake make pkg-config ccache
    libgtest-dev
    xvfb xauth xdotool imagemagick x11-apps
    dpkg-dev file lintian desktop-file-utils
    qemu-system-x86 debootstrap busybox-static cpio tesseract-ocr
    clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
    googletest wine wine64 nsis
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# The Windows build takes libpng and libjpeg-turbo from Debian's source
# packages (scripts/windows-deps.sh): apt needs a deb-src entry for them.
src_list=/etc/apt/sources.list.d/veltrava-deb-src.sources
need_update=0
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror="$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | awk '{ print $2; exit }')"
    [ -n "$mirror" ] || mirror="$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/ && $i !~ /security/) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null)"
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
    echo "Adding apt's source entry for $mirror (bookworm) in $src_list"
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$mirror" | $sudo tee "$src_list" >/dev/null
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -eq 0 ]; then
    [ "$need_update" -eq 0 ] || $sudo apt-get update
    exit 0
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
