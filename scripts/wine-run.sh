#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit) with a prefix of its own:
#
#   wine-run.sh [--desktop HOLDER] PREFIX PROGRAM [ARGS...]
#
# The prefix is made on first use, without the Mono and Gecko installers that
# Wine would otherwise offer, and with its windows left unmanaged: on a display
# without a window manager (Xvfb) Wine otherwise waits 5 s for one each time a
# window is hidden or destroyed. Wine's own messages are silenced (WINEDEBUG),
# and the program's exit status is passed on.
#
# HOLDER is the build's WineDesktop.exe (tests/windows/WineDesktop.c): started
# here, detached, when it does not run, it holds Wine's desktop up for the
# prefix's programs, so that none of them starts it (the desktop would keep
# the program's output open, and whoever reads it waiting, until it ends).
# It ends by itself 2 minutes after the last program started here.
#
# A program that ends within a second, having failed and printed nothing, is
# started once more, with Wine's error messages shown.
set -euo pipefail
holder=""
if [ "${1:-}" = --desktop ]; then
    holder="$2"
    shift 2
fi
[ $# -ge 2 ] || { echo "usage: wine-run.sh [--desktop HOLDER] PREFIX PROGRAM [ARGS...]" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX="$(cd "$1" && pwd)"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
# A prefix counts as made only once wineboot has ended well and Wine's core is
# in it: a wineboot cut short leaves a prefix in which every program fails at
# once. Such a prefix is removed and made again (at most 3 tries). The first
# of several programs that start at once makes it, and starts the server and
# the desktop's holder, the others wait (flock); what starts here does not
# get the lock's file, or it would hold the lock for its life.
make_prefix() {
    local attempt
    for attempt in 1 2 3; do
        if /usr/bin/wine wineboot -i >/dev/null 2>&1 9>&- \
           && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] \
           && /usr/bin/wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 9>&-; then
            # What wineboot left running (the desktop among them) read the
            # settings before the line above: it goes, so that the desktop
            # the programs meet leaves windows unmanaged too.
            /usr/bin/wineserver -k 2>/dev/null || true
            timeout --foreground 60 /usr/bin/wineserver -w 2>/dev/null || true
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
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.veltrava-ready" ]; then
    make_prefix || { echo "wine-run.sh: no Wine prefix in $WINEPREFIX" >&2; exit 1; }
fi
# Wine's server and its background programs (services, the desktop) outlive
# the program and would hold on to its output: whoever reads that (ctest) would
# wait for them. So they are started here, detached from it, when none run;
# the server stays for 10 s after its last program (not 3), so that a run of
# many short programs does not start them again each time.
if /usr/bin/wineserver -p10 </dev/null >/dev/null 2>&1 9>&-; then
    /usr/bin/wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi
# The desktop's holder: its pid, and the files it reads and writes.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# It runs on the display it was started on, and ends with it.
holder_runs() {
    local pid display
    read -r pid display 2>/dev/null < "$WINEPREFIX/.desktop.pid" || return 1
    [ "$display" = "${DISPLAY:-}" ] || return 1
    tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q 'WineDesktop\.exe'
}
holder_ready() { [ -f "$WINEPREFIX/.desktop.ready" ]; }
if [ -n "$holder" ] && [ -f "$holder" ]; then
    touch "$WINEPREFIX/.desktop.stamp"
    if ! holder_runs; then
        rm -f "$WINEPREFIX/.desktop.ready"
        setsid /usr/bin/wine "$holder" "$(windows_path "$WINEPREFIX/.desktop.stamp")" 120 \
            "$(windows_path "$WINEPREFIX/.desktop.ready")" </dev/null >/dev/null 2>&1 9>&- &
        echo "$! ${DISPLAY:-}" > "$WINEPREFIX/.desktop.pid"
        for _ in $(seq 600); do
            holder_ready && break
            holder_runs || break
            sleep 0.1
        done
        holder_ready || echo "wine-run.sh: Wine's desktop holder did not start; the program starts the desktop" >&2
    fi
fi
flock -u 9
exec 9>&-

# run: the program, its output passed on and kept; sets status, and quiet_fail
# when it failed within a second and printed nothing.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
run() {
    local t0
    t0=$(date +%s%N)
    status=0
    /usr/bin/wine "$@" | tee "$out" || status=${PIPESTATUS[0]}
    quiet_fail=0
    if [ "$status" != 0 ] && [ ! -s "$out" ] && [ $(( $(date +%s%N) - t0 )) -lt 1000000000 ]; then
        quiet_fail=1
    fi
}
run "$@"
if [ "$quiet_fail" = 1 ]; then
    echo "wine-run.sh: $1 ended with status $status within a second, having printed nothing;" \
         "starting it once more, with Wine's error messages" >&2
    WINEDEBUG=fixme-all run "$@"
fi
exit "$status"
