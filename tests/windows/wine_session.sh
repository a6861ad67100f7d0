#!/usr/bin/env bash
# Runs a test command with a Wine prefix of its own, then ends that prefix's
# wineserver, and with it every Windows program still running there:
#
#   wine_session.sh [--fresh] PREFIX COMMAND [ARGS...]
#
# The prefix is made when it is missing (the time that takes is printed);
# --fresh makes a new one and removes it afterwards (about 700 MB). COMMAND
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

end_session() {
    # -k ends the programs and the server; -w returns once the server is gone.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    [ $fresh = 1 ] && rm -rf "$WINEPREFIX"
}
trap end_session EXIT
trap "exit 143" TERM INT HUP

if [ $fresh = 1 ]; then
    wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$SECONDS
    # The registry reaches system.reg when the wineserver saves it: at the
    # latest when the session ends.
    /usr/bin/wine wineboot -i > /dev/null 2>&1
    if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
        echo "FAIL: wineboot made no prefix in $WINEPREFIX"
        exit 1
    fi
    echo "Wine prefix made in $((SECONDS - start)) s: $WINEPREFIX"
fi

# Xvfb has no window manager. Wine would wait for one for 2 s whenever it
# hides a window it leaves to the manager, so that closing the updater (its
# window and the four edges of its shadow) took 10 s: Wine manages its
# windows itself instead. This also starts the wineserver for COMMAND.
/usr/bin/wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1 \
    || { echo "FAIL: could not set up Wine's X11 driver"; exit 1; }

"$@"
status=$?
trap - EXIT
end_session
exit $status
