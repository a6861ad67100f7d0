#!/usr/bin/env bash
# The run command's start: under Xvfb only where the program will show a
# window, and with no word of a display for a run that shows none; what it
# says while it installs and builds on standard error, so that standard
# output is the program's; and the program in the caller's folder, where it
# reads a relative --file or --log. The run command is copied beside
# stand-ins for what it calls (the package check, apt-get, CMake, xvfb-run
# and the program), so that it installs and builds nothing here; the options
# are read as the program reads them.
#
#   run_command_test.sh SOURCE_DIR
set -u
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/project/scripts" "$scratch/project/build/program" "$scratch/bin" "$scratch/caller/sub dir"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/install-deps.sh" "$scratch/project/scripts/"
# The program: its arguments, then what it read of the file --file names (the
# rest of the line) and of the --log it appends to, each where the program
# would find it from its folder.
cat > "$scratch/project/build/program/Veltrava" <<'PROGRAM'
#!/bin/sh
echo "program ran: $*"
all=" $* "
case "$all" in *" --file "*) path=${all#* --file }; path=${path% }; [ -r "$path" ] && echo "file: $(cat "$path")" ;; esac
while [ $# -gt 0 ]; do
    [ "$1" = --log ] && [ $# -gt 1 ] && echo record >> "$2" && echo "log: $(head -n 1 "$2")"
    shift
done
exit 0
PROGRAM
# A package missing, so that the package check installs it, and what apt-get,
# sudo, CMake and xvfb-run say: all of it is set-up, for standard error.
printf '#!/bin/sh\n[ "$3" = xauth ] && echo "deinstall ok config-files" || echo "install ok installed"\n' > "$scratch/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*"\n' > "$scratch/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$scratch/bin/sudo"
printf '#!/bin/sh\necho "cmake $*"\n' > "$scratch/bin/cmake"
printf '#!/bin/sh\necho "under xvfb-run" >&2\nwhile [ "${1#-}" != "$1" ]; do [ "$1" = -s ] && shift; shift; done\nexec "$@"\n' \
    > "$scratch/bin/xvfb-run"
chmod +x "$scratch/project/build/program/Veltrava" "$scratch/bin/"*
# The caller's files, and others of the same names in the project's folder.
for f in image.syx "sub dir/an image.syx" bench.jsonl; do
    echo "the caller's $f" > "$scratch/caller/$f"
done
echo "the project's image.syx" > "$scratch/project/image.syx"
echo "the project's bench.jsonl" > "$scratch/project/bench.jsonl"

# Each case: whether the program is to show a window (under Xvfb, as there
# is no display); its arguments; and a line it must print besides its first,
# having read a relative --file or --log from the caller's folder.
failures=0
while IFS='|' read -r window args reads; do
    # shellcheck disable=SC2086
    out=$(cd "$scratch/caller" && env -u DISPLAY PATH="$scratch/bin:$PATH" bash "$scratch/project/scripts/run.sh" $args 2> "$scratch/err")
    status=$?
    err=$(cat "$scratch/err")
    if [ $status != 0 ] || ! grep -qxF "program ran: $args" <<< "$out"; then
        echo "FAIL: run.sh $args: status $status, printed: $out; on stderr: $err"; failures=$((failures + 1)); continue
    fi
    # Standard output is the program's alone; the set-up's words are on stderr.
    if grep -qv '^program ran: \|^file: \|^log: ' <<< "$out" \
        || ! grep -q '^Installing: xauth' <<< "$err" || ! grep -q '^apt-get install' <<< "$err" \
        || ! grep -q '^cmake --preset program' <<< "$err" || ! grep -q '^cmake --build --preset program' <<< "$err"; then
        echo "FAIL: run.sh $args: the set-up is not on stderr alone: stdout [$out], stderr [$err]"; failures=$((failures + 1))
    fi
    if [ -n "$reads" ] && ! grep -qxF "$reads" <<< "$out"; then
        echo "FAIL: run.sh $args: the program did not print [$reads] but [$out]"; failures=$((failures + 1))
    fi
    if [ "$window" = yes ]; then
        grep -q '^No display found' <<< "$err" && grep -qx 'under xvfb-run' <<< "$err" \
            || { echo "FAIL: run.sh $args shows a window, but not under Xvfb: $err"; failures=$((failures + 1)); }
    else
        grep -q 'display\|xvfb' <<< "$out$err" \
            && { echo "FAIL: run.sh $args shows no window, yet: $out $err"; failures=$((failures + 1)); }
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
no|--check --file /absent/a.syx
no|--no-window --output pedal --wait 5
no|--json --no-window
no|--check --file image.syx|file: the caller's image.syx
no|--check --json --file sub dir/an image.syx|file: the caller's sub dir/an image.syx
no|--no-window --output pedal --log bench.jsonl|log: the caller's bench.jsonl
no|--autoupdate --outputid 2
no|--AUTOUPDATE --file image.syx|file: the caller's image.syx
no|--file /absent/a --autoupdate
yes|
yes|-v
yes|-H
yes|--file /absent/--help
yes|--file image.syx|file: the caller's image.syx
no|--autoupdate --file /absent/a --no-window b.syx
CASES

[ $failures = 0 ] || exit 1
echo "PASS: run-command"
