#!/usr/bin/env bash
# Installs what is missing, builds the updater in Release and starts it,
# passing on its arguments. Without a display it runs under Xvfb, unless it is
# to update without a window (--no-window).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The test command's Release build, configured with the same preset (so that
# neither changes the other's options); only the program is built.
cmake --preset release >/dev/null
cmake --build --preset release --target Veltrava -j"$(nproc)"

no_window=false
for argument in "$@"; do
    [ "${argument,,}" = --no-window ] && no_window=true
done

if [ -z "${DISPLAY:-}" ] && ! $no_window; then
    echo "No display found: starting the updater under Xvfb (a virtual display)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/release/Veltrava "$@"
fi
exec build/release/Veltrava "$@"
