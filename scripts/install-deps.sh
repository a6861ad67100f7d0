#!/usr/bin/env bash
# Installs what is missing on Debian 12, and does nothing when everything is
# there already.
#
#   scripts/install-deps.sh           what building and running the updater
#                                     needs (scripts/run.sh)
#   scripts/install-deps.sh --tests   that, and what the tests and the other
#                                     builds need: GoogleTest, the Windows cross
#                                     build and Wine, the VM of the system
#                                     tests, clang for the fuzzers, the package
#                                     checks (scripts/test.sh)
set -euo pipefail

usage() { echo "Usage: $0 [--tests]" >&2; exit 2; }

tests=false
case "$#:${1:-}" in
    0:) ;;
    1:--tests) tests=true ;;
    *) usage ;;
esac

# The compiler and the build tools, JUCE (whose package brings the headers of
# what JUCE's Linux build links: X11, freetype, ALSA, libpng, libjpeg, ...),
# and Xvfb for run.sh's start without a display.
packages=(
    g++ cmake make pkg-config ccache
    juce-modules-source libasound2-dev
    xvfb xauth
)
if $tests; then
    packages+=(
        libgtest-dev googletest
        xdotool imagemagick x11-apps python3
        dpkg-dev file lintian desktop-file-utils appstream bash-completion zsh fish tmux
        qemu-system-x86 debootstrap busybox-static cpio tesseract-ocr
        clang libclang-rt-14-dev
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
        wine wine64 nsis
    )
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

need_update=0
# The Windows build takes libpng and libjpeg-turbo from Debian's source
# packages (scripts/windows-deps.sh): apt needs a deb-src entry for them.
if $tests && ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    src_list=/etc/apt/sources.list.d/veltrava-deb-src.sources
    # The mirror of the first binary entry, in either format; a machine may
    # have only one of the two files, or neither.
    mirror="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -E '^URIs:' | grep -v security | awk '{ print $2; exit }')" || true
    [ -n "$mirror" ] || mirror="$(cat /etc/apt/sources.list 2>/dev/null | awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/ && $i !~ /security/) { print $i; exit } }')" || true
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
