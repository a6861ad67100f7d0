#!/usr/bin/env bash
# Starts the updater under Xvfb and takes screenshots of what a user sees:
# the main window, then the help window after a click on Help. Under a bare
# Xvfb there is no window manager: the title bars are the ones JUCE draws.
#
#   scripts/screenshots.sh [OUTPUT-FOLDER]      (default: docs)
#
# BUILD_DIR picks the build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs}"
build="${BUILD_DIR:-build/release}"

scripts/install-deps.sh --tests
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRAVA_SANITIZER= -DVELTRAVA_FUZZ=OFF >/dev/null
cmake --build "$build" --target Veltrava -j"$(nproc)"
mkdir -p "$out"

# Everything below runs on a display of its own.
if [ -z "${VELTRAVA_SCREENSHOT_INNER:-}" ]; then
    export VELTRAVA_SCREENSHOT_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

tmp="$(mktemp -d)"
"$build/Veltrava" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

# shot WINDOW FILE: the window's own area of the screen.
shot() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xwd -root -silent -out "$tmp/screen.xwd"
    /usr/bin/convert "xwd:$tmp/screen.xwd" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
    echo "Wrote $2"
}

main=$(xdotool search --sync --onlyvisible --name "^Veltrava version")
xdotool mousemove 5 5    # keep the pointer off the controls
sleep 1                  # let the first paint settle before the picture
shot "$main" "$out/main-window.png"

eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH - 57)) $((Y + 26 + 85)) click 1     # the Help button
help=$(xdotool search --sync --onlyvisible --name "^Firmware Update Help$")
xdotool mousemove 5 5
sleep 1
shot "$help" "$out/help-window.png"
