#!/usr/bin/env bash
# The Windows installer under Wine, used as a user would: a silent
# installation for all users or for the current one, the program started from
# its Start-menu entry and closed with its close button, then the silent
# uninstallation that Installed apps runs (the registry's QuietUninstallString).
# Runs inside wine_session.sh, which gives it a fresh prefix.
#
#   installer_test.sh INSTALLER PROGRAM MODE DISPLAY_NAME VERSION
#
# PROGRAM is the stripped program that the installer carries; MODE is AllUsers
# or CurrentUser; DISPLAY_NAME names the Start-menu entry and the uninstall
# entry, which shows VERSION.
# Waits are bounded polls on what the display or the prefix shows.
set -u
installer="$1"
program="$2"
mode="$3"
display_name="$4"
version="$5"
title="Veltrava version 1.0.01 - R473"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrava'

# shellcheck source=../support/window_helpers.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/window_helpers.sh"

fail() { echo "FAIL: $*"; exit 1; }
# GNU timeout would put itself in a process group of its own, where ending the
# test's group (a stopped run) would not reach it or the program it runs.
timeout() { command timeout --foreground "$@"; }
drive_c="$WINEPREFIX/drive_c"
user_dir="$drive_c/users/$(id -un)"

case "$mode" in
    AllUsers)
        hive=HKLM; other_hive=HKCU; reg_file="$WINEPREFIX/system.reg"
        folder='C:\Program Files\Veltrava'
        folder_unix="$drive_c/Program Files/Veltrava"
        programs_unix="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" ;;
    CurrentUser)
        hive=HKCU; other_hive=HKLM; reg_file="$WINEPREFIX/user.reg"
        folder="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Veltrava"
        folder_unix="$user_dir/AppData/Local/Programs/Veltrava"
        programs_unix="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" ;;
    *) fail "unknown mode $mode" ;;
esac
shortcut="$programs_unix/$display_name.lnk"

# reg_value NAME: the uninstall entry's value NAME in this mode's hive.
reg_value() {
    wine reg query "$hive\\$key" /v "$1" 2>/dev/null | tr -d '\r' \
        | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}

t0=$SECONDS
timeout 120 wine "$installer" /S "/$mode"; status=$?
[ $status = 0 ] || fail "the installer ended with status $status"
echo "installed in $((SECONDS - t0)) s"

cmp -s "$folder_unix/Veltrava.exe" "$program" || fail "no copy of the program in $folder_unix"
for f in LICENSE.txt Uninstall.exe; do
    [ -s "$folder_unix/$f" ] || fail "$folder_unix lacks $f"
done
[ -s "$shortcut" ] || fail "no Start-menu entry $shortcut"

[ "$(reg_value DisplayName)" = "$display_name" ] || fail "uninstall entry: DisplayName is '$(reg_value DisplayName)'"
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "uninstall entry: DisplayVersion is '$(reg_value DisplayVersion)'"
[ "$(reg_value InstallLocation)" = "$folder" ] || fail "uninstall entry: InstallLocation is '$(reg_value InstallLocation)'"
if wine reg query "$other_hive\\$key" > /dev/null 2>&1; then
    fail "an uninstall entry in $other_hive as well"
fi
quiet_uninstall="$(reg_value QuietUninstallString)"

# The Start-menu entry starts the installed program.
wine start /unix "$shortcut" > /dev/null 2>&1 || fail "the Start-menu entry did not start"
win=$(wait_window "^${title}\$" 30) || fail "no window titled '$title' from the Start-menu entry"
pid=$(xdotool getwindowpid "$win")
started="$(tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null | head -n 1)"
[ "$started" = "$folder\Veltrava.exe" ] || fail "the Start-menu entry started '$started'"

# While it runs, the uninstaller declines (status 2) and leaves it in place.
# "_?=" (the last argument, unquoted) runs the uninstaller where it is, so
# that its status is its own: Wine quotes an argument that holds a space, and
# NSIS would not see "_?=" then, hence one argument per word.
read -ra in_place <<< "_?=$folder"
timeout 60 wine "$folder\\Uninstall.exe" /S "${in_place[@]}"; status=$?
[ $status = 2 ] || fail "the uninstaller ended with status $status while the program ran"
cmp -s "$folder_unix/Veltrava.exe" "$program" || fail "the uninstaller removed the running program"

process_ended() { ! kill -0 "$1" 2>/dev/null; }
t0=$SECONDS
click_close "$win" 30 process_ended "$pid" || fail "the close button did not end the program within 30 s"
echo "the close button ended the program in $((SECONDS - t0)) s"

# The uninstallation as Installed apps runs it: the uninstaller copies itself
# to the temporary folder, starts that copy and returns; the copy does the
# work. Once the wineserver is gone, no program of the prefix runs and the
# registry is saved in its files.
[[ "$quiet_uninstall" =~ ^\"([^\"]+)\"\ (.*)$ ]] || fail "QuietUninstallString is '$quiet_uninstall'"
read -ra uninstall_args <<< "${BASH_REMATCH[2]}"
timeout 60 wine "${BASH_REMATCH[1]}" "${uninstall_args[@]}"; status=$?
[ $status = 0 ] || fail "'$quiet_uninstall' ended with status $status"
timeout 60 wineserver -w || fail "the uninstallation did not end within 60 s"

[ ! -e "$folder_unix" ] || fail "the uninstaller left $folder_unix: $(ls -A "$folder_unix")"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
! grep -qiF "[${key//\\/\\\\}]" "$reg_file" || fail "the uninstaller left its registry entry"

echo "PASS: $mode"
