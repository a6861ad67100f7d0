#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit) with a prefix of its own:
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The prefix is made on first use, without the Mono and Gecko installers that
# Wine would otherwise offer, and with its windows left unmanaged: on a display
# without a window manager (Xvfb) Wine otherwise waits 5 s for one each time a
# window is hidden or destroyed. Wine's own messages are silenced (WINEDEBUG),
# and the program's exit status is passed on.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...]" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX="$(cd "$1" && pwd)"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
# A prefix counts as made only once wineboot has ended well and Wine's core is
# in it: a wineboot cut short leaves a prefix in which every program fails at
# once. Such a prefix is removed and made again (at most 3 tries); the first
# of several tests that start at once makes it, the others wait (flock).
make_prefix() {
    local attempt
    for attempt in 1 2 3; do
        if /usr/bin/wine wineboot -i >/dev/null 2>&1 \
           && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] \
           && /usr/bin/wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1; then
            touch "$WINEPREFIX/.veltrava-ready"
            return 0
        fi
        echo "wine-run.sh: making the Wine prefix failed (attempt $attempt)" >&2
        /usr/bin/wineserver -k 2>/dev/null || true
        timeout --foreground 60 /usr/bin/wineserver -w 2>/dev/null || true
        find "$WINEPREFIX" -mindepth 1 -delete
    done
    return 1
}
if [ ! -f "$WINEPREFIX/.veltrava-ready" ]; then
    exec 9>"$WINEPREFIX.lock"
    flock 9
    [ -f "$WINEPREFIX/.veltrava-ready" ] || make_prefix || { echo "wine-run.sh: no Wine prefix in $WINEPREFIX" >&2; exit 1; }
    flock -u 9
    exec 9>&-
fi
# Wine's server and its background programs (services, the desktop) outlive
# the program and would hold on to its output: whoever reads that (ctest) would
# wait for them. So they are started here, detached from it, when none run;
# the server stays for 10 s after its last program (not 3), so that a run of
# many short programs does not start them again each time.
if /usr/bin/wineserver -p10 </dev/null >/dev/null 2>&1; then
    /usr/bin/wine wineboot </dev/null >/dev/null 2>&1 || true
fi
exec /usr/bin/wine "$@"
