#!/usr/bin/env bash
# The Windows program's screenshots, as scripts/screenshots.sh takes the Linux
# program's: the Windows build (the windows preset) started under Wine on
# Xvfb, its main window, then the help window after a click on Help. The
# title bars are the ones JUCE draws.
#
#   scripts/screenshots-windows.sh [OUTPUT-FOLDER]      (default: docs)
#
# Writes windows-main-window.png and windows-help-window.png. Wine runs with a
# fresh prefix, build/windows/screenshot-prefix (about 10 s to make, 700 MB),
# removed afterwards with everything that ran in it.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs}"
build=build/windows

if [ -z "${VELTRAVA_SCREENSHOT_INNER:-}" ]; then
    scripts/install-deps.sh --tests
    export CCACHE_BASEDIR="$PWD"
    cmake --preset windows > /dev/null
    cmake --build --preset windows --target Veltrava -j"$(nproc)"
    mkdir -p "$out"
    # Everything below runs on a display of its own, in the Wine prefix.
    export VELTRAVA_SCREENSHOT_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" \
        bash tests/windows/wine_session.sh --fresh "$build/screenshot-prefix" "$0" "$out"
fi

tmp="$(mktemp -d)"
wine "$build/Veltrava.exe" > /dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

# shot WINDOW FILE: the window's own area of the screen once it is painted:
# more than one colour, and two captures in a row alike (at most 20 s). Under
# Wine the first paint of a window can take over a second. ImageMagick's
# import, not xwd: under Wine, xwd reads the help window's area as one flat
# colour, every time.
shot() {
    local end=$((SECONDS + 20)) previous="" current X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    while [ $SECONDS -lt $end ]; do
        # A capture fails (an X error) when a window changes under it: the
        # next one counts.
        current=""
        if import -window root "$tmp/screen.png" 2>/dev/null; then
            /usr/bin/convert "$tmp/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$tmp/shot.png"
            current="$(/usr/bin/convert "$tmp/shot.png" rgb:- | md5sum)"
        fi
        if [ -n "$current" ] && [ "$current" = "$previous" ] \
           && [ "$(identify -format %k "$tmp/shot.png")" -gt 1 ]; then
            cp "$tmp/shot.png" "$2"
            echo "Wrote $2"
            return 0
        fi
        previous="$current"
        sleep 0.2
    done
    echo "The window was not painted within 20 s" >&2
    return 1
}

main=$(timeout 60 xdotool search --sync --onlyvisible --name "^Veltrava version")
xdotool mousemove 5 5    # keep the pointer off the controls
shot "$main" "$out/windows-main-window.png"

eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH - 57)) $((Y + 26 + 85)) click 1     # the Help button
help=$(timeout 60 xdotool search --sync --onlyvisible --name "^Firmware Update Help$")
xdotool mousemove 5 5
shot "$help" "$out/windows-help-window.png"
