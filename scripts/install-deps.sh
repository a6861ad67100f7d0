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
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
