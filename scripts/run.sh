#!/usr/bin/env bash
# Installs what is missing, builds the updater in Release and starts it,
# passing on its arguments. Without a display it runs under Xvfb when it is to
# show a window; a run that shows none (an update with --no-window or
# --autoupdate, which updates without a window where no display opens, or an
# option that only prints: --list-outputs, --version, --help, --check, -V,
# -h) starts as it is.
#
# A tool as the program is: what the set-up and the build say goes to
# standard error, so that standard output is the program's alone
# (scripts/run.sh --list-outputs --json | jq), and the program starts in the
# caller's folder, where a relative --file or --log path is read.
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"

(
    cd "$project"
    # Only what building and running need: no test, cross-build or VM packages.
    scripts/install-deps.sh
    # The "program" preset: the program alone, in build/program, with no tests
    # (so no GoogleTest to find). The test command's builds have presets and
    # folders of their own, so neither command changes the other's options.
    export CCACHE_BASEDIR="$PWD"
    cmake --preset program
    cmake --build --preset program -j"$(nproc)"
) >&2
program="$project/build/program/Veltrava"

# Read as the program reads them: the long options in any case, the short
# ones as they stand, and only those before --file (the rest is its path),
# but for --autoupdate, which the program takes anywhere on the line.
window=true
before_file=true
for argument in "$@"; do
    [ "${argument,,}" = --file ] && before_file=false
    [ "${argument,,}" = --autoupdate ] && window=false
    $before_file || continue
    case "$argument" in
        -V | -h) window=false ;;
    esac
    case "${argument,,}" in
        --no-window | --list-outputs | --version | --help | --check) window=false ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && $window; then
    echo "No display found: starting the updater under Xvfb (a virtual display)." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
