#!/usr/bin/env bash
# Installs what is missing, builds the updater in Release and starts it,
# passing on its arguments. Without a display it runs under Xvfb when it is to
# show a window; a run that shows none (an update with --no-window, or an
# option that only prints: --list-outputs, --version, --help, --check, -V, -h)
# starts as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what building and running need: no test, cross-build or VM packages.
scripts/install-deps.sh
# The "program" preset: the program alone, in build/program, with no tests
# (so no GoogleTest to find). The test command's builds have presets and
# folders of their own, so neither command changes the other's options.
export CCACHE_BASEDIR="$PWD"
cmake --preset program >/dev/null
cmake --build --preset program -j"$(nproc)"

# Read as the program reads them: the long options in any case, the short
# ones as they stand, and only those before --file (the rest is its path).
window=true
for argument in "$@"; do
    [ "${argument,,}" = --file ] && break
    case "$argument" in
        -V | -h) window=false ;;
    esac
    case "${argument,,}" in
        --no-window | --list-outputs | --version | --help | --check) window=false ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && $window; then
    echo "No display found: starting the updater under Xvfb (a virtual display)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/program/Veltrava "$@"
fi
exec build/program/Veltrava "$@"
