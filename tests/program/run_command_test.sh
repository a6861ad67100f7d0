#!/usr/bin/env bash
# The run command's start: under Xvfb only where the program will show a
# window, and with no word of a display for an option that shows none. The
# run command is copied beside stand-ins for what it calls (the package
# check, CMake, xvfb-run and the program), so that it installs and builds
# nothing here; the options are read as the program reads them.
#
#   run_command_test.sh SOURCE_DIR
set -u
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/project/scripts" "$scratch/project/build/program" "$scratch/bin"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/install-deps.sh" "$scratch/project/scripts/"
printf '#!/bin/sh\necho "program ran: $*"\n' > "$scratch/project/build/program/Veltrava"
printf '#!/bin/sh\necho "install ok installed"\n' > "$scratch/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/cmake"
printf '#!/bin/sh\necho "under xvfb-run"\nwhile [ "${1#-}" != "$1" ]; do [ "$1" = -s ] && shift; shift; done\nexec "$@"\n' \
    > "$scratch/bin/xvfb-run"
chmod +x "$scratch/project/build/program/Veltrava" "$scratch/bin/"*

failures=0
while IFS='|' read -r window args; do
    # shellcheck disable=SC2086
    out=$(env -u DISPLAY PATH="$scratch/bin:$PATH" bash "$scratch/project/scripts/run.sh" $args 2>&1)
    status=$?
    if [ $status != 0 ] || ! grep -qxF "program ran: $args" <<< "$out"; then
        echo "FAIL: run.sh $args: status $status, printed: $out"; failures=$((failures + 1)); continue
    fi
    if [ "$window" = yes ]; then
        grep -q '^No display found' <<< "$out" && grep -qx 'under xvfb-run' <<< "$out" \
            || { echo "FAIL: run.sh $args shows a window, but not under Xvfb: $out"; failures=$((failures + 1)); }
    else
        grep -q 'display\|xvfb' <<< "$out" \
            && { echo "FAIL: run.sh $args shows no window, yet: $out"; failures=$((failures + 1)); }
    fi
done <<'CASES'
no|--list-outputs
no|--list-outputs --json
no|--LIST-OUTPUTS
no|--version
no|-V
no|--help
no|-h
no|--check
no|--check --file /tmp/a.syx
no|--no-window --output pedal --wait 5
no|--json --no-window
yes|
yes|--autoupdate --outputid 2
yes|-v
yes|-H
yes|--file /tmp/--help
yes|--autoupdate --file /tmp/a --no-window b.syx
CASES

[ $failures = 0 ] || exit 1
echo "PASS: run-command"
