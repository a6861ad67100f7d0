#!/usr/bin/env bash
# Runs a test command with a Wine prefix of its own, then ends that prefix's
# wineserver, and with it every Windows program still running there:
#
#   wine_session.sh [--fresh] PREFIX COMMAND [ARGS...]
#
# The prefix is made unless this script has made it before (the time that
# takes is printed); --fresh makes a new one and removes it afterwards (about
# 700 MB). COMMAND
# gets WINEPREFIX and Wine's quiet settings: no debug output, no Mono or Gecko
# installers, and no winemenubuilder, which would copy the Start-menu entries
# and file types that a Windows installer makes into this machine's own menus.
# The status is COMMAND's.
set -u
fresh=0
[ "${1:-}" = --fresh ] && { fresh=1; shift; }
[ $# -ge 2 ] || { echo "usage: wine_session.sh [--fresh] PREFIX COMMAND [ARGS...]" >&2; exit 2; }

mkdir -p "$1"
WINEPREFIX="$(cd "$1" && pwd)"
export WINEPREFIX
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

# stop_server: ends the prefix's wineserver and every program of the prefix,
# and waits until the server is gone (-k alone may return while it still goes
# down; -w returns once it has).
stop_server() {
    wineserver -k 2>/dev/null
    timeout --foreground 60 wineserver -w 2>/dev/null
}

end_session() {
    stop_server
    [ $fresh = 1 ] && rm -rf "$WINEPREFIX"
}
trap end_session EXIT
trap "exit 143" TERM INT HUP

# setup_step WHAT FUNCTION: runs a step of the setup until it succeeds, at
# most three times, each time on a prefix whose server has ended beforehand;
# a failed attempt's status and Wine's last words are printed.
setup_step() {
    local what="$1" step="$2" try status log
    log="$(mktemp)"
    for try in 1 2 3; do
        "$step" > "$log" 2>&1 && { rm -f "$log"; return 0; }
        status=$?
        echo "$what: attempt $try failed (status $status); Wine said:"
        tail -n 5 "$log" | sed 's/^/    /'
        stop_server
    done
    rm -f "$log"
    return 1
}

# make_prefix: makes the prefix anew, with no server of it running. A prefix
# is made once wineboot has ended well: Wine makes drive_c/windows/system32
# at once and writes the prefix's .update-timestamp before it installs
# anything, so a wineboot cut short leaves a prefix that looks made, that a
# later wineboot takes as up to date, and where every program fails at once
# ("could not load kernel32.dll"). Hence a new prefix on each attempt, and a
# mark of our own once one is made.
# shellcheck disable=SC2317  # run through setup_step
make_prefix() {
    stop_server
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" || return 1
    /usr/bin/wine wineboot -i && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]
}

# Xvfb has no window manager. Wine would wait for one for 2 s whenever it
# hides a window it leaves to the manager, so that closing the updater (its
# window and the four edges of its shadow) took 10 s: Wine manages its
# windows itself instead. This also starts the wineserver for COMMAND.
# shellcheck disable=SC2317  # run through setup_step
set_unmanaged() {
    /usr/bin/wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
}

made=0
if [ $fresh = 1 ] || [ ! -f "$WINEPREFIX/.wine-session-made" ]; then
    start=$SECONDS
    setup_step "making the Wine prefix" make_prefix \
        || { echo "FAIL: wineboot made no prefix in $WINEPREFIX"; exit 1; }
    touch "$WINEPREFIX/.wine-session-made"
    echo "Wine prefix made in $((SECONDS - start)) s: $WINEPREFIX"
    made=1
fi
setup_step "setting up Wine's X11 driver" set_unmanaged \
    || { echo "FAIL: could not set up Wine's X11 driver"; exit 1; }
# What wineboot left running in a new prefix (its desktop among them) read
# the X11 driver's settings before they were set, and would wait for a window
# manager at each window hidden: it goes, and COMMAND starts afresh.
[ $made = 0 ] || stop_server

"$@"
status=$?
trap - EXIT
end_session
exit $status
