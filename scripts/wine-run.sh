#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit) with a prefix of its own:
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The prefix is made on first use, without the Mono and Gecko installers that
# Wine would otherwise offer. Wine's own messages are silenced (WINEDEBUG), and
# the program's exit status is passed on.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...]" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX="$(cd "$1" && pwd)"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/bin/wine wineboot -i >/dev/null 2>&1 || true
fi
exec /usr/bin/wine "$@"
