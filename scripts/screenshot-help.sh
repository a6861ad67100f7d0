#!/usr/bin/env bash
# Takes a screenshot of the help window under Xvfb and writes it as a PNG
# (by default build/screenshots/help-window.png). Under a bare Xvfb there is
# no window manager: the title bar is the one JUCE draws.
#
#   scripts/screenshot-help.sh [OUTPUT.png]
#
# BUILD_DIR picks the build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/screenshots/help-window.png}"
build="${BUILD_DIR:-build/release}"

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target help_window_preview -j"$(nproc)"

mkdir -p "$(dirname "$out")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The window is 550 x 400, centred on an 800 x 600 screen.
xvfb-run -a -s "-screen 0 800x600x24" \
    "$build/help_window_preview" xwd -root -silent -out "$tmp/screen.xwd"
/usr/bin/convert "xwd:$tmp/screen.xwd" -crop 550x400+125+100 +repage "$out"
echo "Wrote $out"
