#!/usr/bin/env bash
# The real program under the display that ctest runs under (Xvfb), driven as a
# user would drive it: windows found by their titles, boxes answered with the
# mouse, the window closed with its own close button.
#
#   program_test.sh BINARY CASE
#
# Waits are bounded polls on what the display shows, never fixed sleeps.
set -u
bin="$1"
case_name="$2"
scratch="$(mktemp -d)"
pids=()
outs=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT
# GNU timeout would put itself in a process group of its own, where ending the
# test's group (a stopped run) would not reach it or the copy it runs.
timeout() { command timeout --foreground "$@"; }

# shellcheck source=../support/window_helpers.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/window_helpers.sh"

main_title="Veltrava version 1.0.01 - R473"
# A failure shows what each copy that the case started printed, and whether it
# still runs: a copy that ended by itself (a sanitizer's report, a crash) says
# why there.
fail() {
    local i
    echo "FAIL: $*"
    for i in "${!pids[@]}"; do
        if kill -0 "${pids[$i]}" 2>/dev/null; then
            echo "-- copy ${pids[$i]} still runs; it printed:"
        else
            wait "${pids[$i]}" 2>/dev/null
            echo "-- copy ${pids[$i]} ended with status $?; it printed:"
        fi
        tail -n 60 "${outs[$i]}"
    done
    exit 1
}

# wait_for_window NAME-REGEX: prints the id of a visible window (at most 20 s).
wait_for_window() { wait_window "$1" 20; }

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# The name the program gives itself: its file's, which under Wine is the
# Windows program's (bin is then a script that starts it).
program_name=$(basename "$bin")
[ -z "${VELTRAVA_PROGRAM_UNDER_WINE:-}" ] || program_name=Veltrava.exe

# program_err FILE: what a copy wrote on standard error, without carriage
# returns. Under Wine, Wine's own ALSA driver (on the host's side) writes
# alsa-lib's lines there too: no user of the Windows program sees them, and the
# program cannot silence them, so they are dropped. The Linux program's own
# are never dropped (no_alsa_lines).
program_err() {
    if [ -n "${VELTRAVA_PROGRAM_UNDER_WINE:-}" ]; then
        tr -d '\r' < "$1" | grep -v '^ALSA lib'
    else
        tr -d '\r' < "$1"
    fi
}

# no_alsa_lines WHAT TEXT: fails when alsa-lib's own lines are in TEXT.
no_alsa_lines() {
    grep -q '^ALSA lib' <<< "$2" && fail "$1: alsa-lib's own lines reached standard error: $2"
    return 0
}

# close_window WINDOW PID: closes the program's window with its close button
# until the program has ended (at most 15 s).
close_window() { click_close "$1" 15 process_ended "$2"; }

# answer_box WINDOW: clicks the single button of a message box (centred near
# its bottom) until the box has gone; a click that lands before the box takes
# input is repeated.
answer_box() {
    local deadline=$((SECONDS + 15)) wait_until
    while [ $SECONDS -lt $deadline ]; do
        eval "$(geometry "$1" 2>/dev/null)" || return 0
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 25)) click 1
        wait_until=$((SECONDS + 2))
        while [ $SECONDS -lt $wait_until ]; do
            xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -qx "$1" || return 0
            sleep 0.1
        done
    done
    fail "the box did not go away"
}

start() {
    "$bin" "$@" > "$scratch/started.${#pids[@]}" 2>&1 &
    pid=$!
    pids+=("$pid")
    outs+=("$scratch/started.$((${#pids[@]} - 1))")
}

case "$case_name" in
    startup)
        start
        win=$(wait_for_window "^${main_title}\$") || fail "no main window titled '$main_title'"
        # The window may be mapped a moment before it takes its size (seen under
        # Wine on a loaded machine: 128x128 at first).
        sized() { eval "$(geometry "$win")"; [ "$WIDTH" = 650 ] && [ "$HEIGHT" = 400 ]; }
        wait_until 10 sized || fail "main window is ${WIDTH}x${HEIGHT}, not 650x400"

        # A drag on the window's bottom-right corner leaves it at its size.
        xdotool mousemove $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) mousedown 1 \
                mousemove $((X + WIDTH + 120)) $((Y + HEIGHT + 90)) mouseup 1
        eval "$(geometry "$win")"
        [ "$WIDTH" = 650 ] && [ "$HEIGHT" = 400 ] || fail "a border drag resized the window to ${WIDTH}x${HEIGHT}"

        # A second start ends at once and leaves the first alone: with status 0,
        # or 4 when it was to update unattended (it sent nothing).
        for second in "0" "4 --autoupdate" "4 --autoupdate --outputid 2"; do
            read -r expected args <<< "$second"
            t0=$SECONDS
            # shellcheck disable=SC2086
            timeout 20 "$bin" $args; status=$?
            [ $status = "$expected" ] || fail "second start${args:+ with $args} ended with status $status, not $expected"
            [ $((SECONDS - t0)) -le 10 ] || fail "second start took $((SECONDS - t0)) s"
        done
        [ "$(xdotool search --onlyvisible --name "^${main_title}\$" | wc -l)" = 1 ] || fail "a second main window appeared"
        kill -0 "$pid" || fail "the first copy ended"

        close_window "$win" "$pid" || fail "the close button did not end the program"
        wait "$pid"; status=$?
        [ $status = 0 ] || fail "program ended with status $status"
        ;;

    missing-file)
        start --file /nonexistent/firmware.syx
        box=$(wait_for_window "^File /nonexistent/firmware.syx not found\$") || fail "no 'not found' box"
        if xdotool search --onlyvisible --name "^${main_title}\$" >/dev/null 2>&1; then
            fail "the main window was on screen before the box was answered"
        fi
        answer_box "$box"
        win=$(wait_for_window "^${main_title}\$") || fail "no main window with the built-in image's title"
        close_window "$win" "$pid" || fail "did not end after close"
        ;;

    file-title)
        printf '\xf0\x01\xf7' > "$scratch/My Pedal.v2.syx"
        start --file "$scratch/My Pedal.v2.syx"
        win=$(wait_for_window "^My Pedal\.v2 version \$") || fail "no main window titled after the file"
        close_window "$win" "$pid" || fail "did not end after close"
        ;;

    autoupdate-no-output)
        start --autoupdate
        # No MIDI outputs here: the warning box (no title) comes up and the program stays.
        deadline=$((SECONDS + 20)); box=""
        while [ $SECONDS -lt $deadline ] && [ -z "$box" ]; do
            # Under Wine, the four strips of a window's shadow are nameless
            # windows too, 12 pixels across.
            for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
                [ -z "$(xdotool getwindowname "$w")" ] || continue
                eval "$(geometry "$w" 2>/dev/null)" || continue
                [ "$WIDTH" -gt 12 ] && [ "$HEIGHT" -gt 12 ] && box=$w
            done
            [ -z "$box" ] && sleep 0.1
        done
        [ -n "$box" ] || fail "no warning box"
        answer_box "$box"
        win=$(wait_for_window "^${main_title}\$") || fail "no main window after the warning"
        kill -0 "$pid" || fail "the program ended"
        close_window "$win" "$pid" || fail "did not end after close"
        # Unattended, and no transfer ran: a script must not read success.
        wait "$pid"; status=$?
        [ $status = 3 ] || fail "program ended with status $status, not 3 (no transfer)"
        ;;

    tools)
        # --help, --version, --list-outputs and --check answer at once, with no
        # window: also while a copy runs (they are not handed to it) and with no
        # display at all. What they say is on standard output; what went wrong
        # on standard error, in the program's words (never alsa-lib's own).
        start
        win=$(wait_for_window "^${main_title}\$") || fail "no main window"
        printf '\xf0\x01\x02\xf7\xf0\x03\x04\x05\xf7' > "$scratch/good.syx"
        printf '\xf0\x01\x02' > "$scratch/cut.syx"
        good_sum=$(sha256sum "$scratch/good.syx" | cut -d' ' -f1)
        for run in "" no-display; do
            while IFS='|' read -r expected option; do
                if [ "$run" = no-display ]; then
                    # shellcheck disable=SC2086
                    timeout 20 env -u DISPLAY "$bin" $option > "$scratch/out" 2> "$scratch/err"; status=$?
                else
                    # shellcheck disable=SC2086
                    timeout 20 "$bin" $option > "$scratch/out" 2> "$scratch/err"; status=$?
                fi
                out=$(tr -d '\r' < "$scratch/out"); err=$(program_err "$scratch/err")
                what="$option${run:+ ($run)}"
                no_alsa_lines "$what" "$err"
                # No outputs (as a rule here) is said once: 0 with "There is no
                # MIDI output.", 1 with the system's reason why there can be none.
                no_outputs_said() {
                    case "$status:$err" in
                        "0:There is no MIDI output.") ;;
                        "1:There is no MIDI output: "*) ;;
                        *) fail "$what ended with $status and said: $err" ;;
                    esac
                    [ "$(wc -l <<< "$err")" = 1 ] || fail "$what did not say it once: $err"
                }
                case $option in
                    --list-outputs)
                        if [ -z "$out" ]; then
                            no_outputs_said
                        else
                            [ $status = 0 ] && ! grep -qvP '^[0-9]+\t[^\t]+\t[^\t]+\t(hardware|software)$' <<< "$out" \
                                || fail "$what ended with $status and printed: $out"
                        fi
                        continue ;;
                    "--list-outputs --json")
                        if grep -qx '{"format": "veltrava-updater", "format_version": 1, "updater_version": "[0-9.]*", "outputs": \[\]}' <<< "$out"; then
                            no_outputs_said
                        else
                            [ $status = 0 ] && grep -qx '{"format": .*, "outputs": \[{"number": 1, .*}\]}' <<< "$out" \
                                || fail "$what ended with $status and printed: $out"
                        fi
                        continue ;;
                esac
                [ $status = "$expected" ] || fail "$what ended with status $status, not $expected; standard error: $err"
                case $option in
                    --help|-h)
                        grep -q "^Usage: $program_name \\[--autoupdate" <<< "$out" || fail "$what printed: $out"
                        wide=$(awk 'length > 79' <<< "$out")
                        [ -z "$wide" ] || fail "$what printed lines wider than an 80-column terminal takes: $wide" ;;
                    --version|-V) grep -q '^Veltrava firmware updater [0-9]' <<< "$out" || fail "$what printed: $out" ;;
                    --check)
                        grep -qx 'Messages: 495' <<< "$out" && grep -qx 'SHA-256: [0-9a-f]\{64\}' <<< "$out" \
                            && grep -qx 'Time at the fast pace: [0-9]*:[0-9][0-9] .*' <<< "$out" || fail "$what printed: $out" ;;
                    "--check --file $scratch/good.syx")
                        grep -qx "SHA-256: $good_sum" <<< "$out" && grep -qx 'Messages: 2' <<< "$out" \
                            && grep -qx 'Largest message: 5 bytes' <<< "$out" || fail "$what printed: $out" ;;
                    "--check --json --file $scratch/good.syx")
                        [ "$(wc -l <<< "$out")" = 1 ] && grep -q '^{"format": "veltrava-updater", "format_version": 1, .*"valid": true, "image": {' <<< "$out" \
                            && grep -qF "\"sha256\": \"$good_sum\"" <<< "$out" \
                            && grep -qF '"messages": 2, "bytes": 9' <<< "$out" || fail "$what printed: $out" ;;
                    "--check --file $scratch/cut.syx")
                        [ -z "$out" ] && grep -qF 'cut.syx' <<< "$err" || fail "$what printed: $out; said: $err" ;;
                    "--check --file /no/such/file.syx")
                        [ -z "$out" ] && grep -qF 'File /no/such/file.syx not found' <<< "$err" || fail "$what said: $err" ;;
                esac
            done <<CASES
0|--help
0|-h
0|--version
0|-V
0|--list-outputs
0|--list-outputs --json
0|--check
0|--check --file $scratch/good.syx
0|--check --json --file $scratch/good.syx
3|--check --file $scratch/cut.syx
3|--check --file /no/such/file.syx
CASES
        done
        [ "$(xdotool search --onlyvisible --name "^${main_title}\$" | wc -l)" = 1 ] || fail "another main window appeared"
        kill -0 "$pid" || fail "the first copy ended"
        close_window "$win" "$pid" || fail "did not end after close"
        ;;

    quit-on-failure)
        # Unattended, told to end on a failure: with no output to open it ends
        # by itself with 3, no box and no person needed.
        t0=$SECONDS
        timeout 60 "$bin" --autoupdate --quit-on-failure > "$scratch/out" 2>&1; status=$?
        [ $status = 3 ] || fail "ended with status $status, not 3 (no transfer)"
        [ $((SECONDS - t0)) -le 30 ] || fail "took $((SECONDS - t0)) s to end"
        ;;

    script-file)
        # A script's --file with --quit-on-failure: that file's image or
        # nothing. A file that cannot be sent shows no box (nobody would answer
        # it: the run would hang), says why on standard error, sends nothing in
        # its place and ends by itself with 3 (no update ran).
        : > "$scratch/empty.syx"
        printf 'not a firmware image\n' > "$scratch/text.syx"
        truncate -s 17M "$scratch/huge.syx"
        for f in /no/such/file.syx "$scratch" "$scratch/huge.syx" "$scratch/empty.syx" "$scratch/text.syx"; do
            t0=$SECONDS
            timeout 60 "$bin" --autoupdate --quit-on-failure --file "$f" > "$scratch/out" 2> "$scratch/err"; status=$?
            err=$(program_err "$scratch/err")
            [ $status = 3 ] || fail "--file $f ended with status $status, not 3 (no update); standard error: $err"
            [ $((SECONDS - t0)) -le 30 ] || fail "--file $f took $((SECONDS - t0)) s to end"
            grep -Eq "^File $f (not found|is too large|is not a firmware image)\$" <<< "$err" \
                || fail "--file $f: standard error does not name the file and its fault: $err"
            grep -qx 'Nothing was sent.' <<< "$err" || fail "--file $f: standard error does not say that nothing was sent: $err"
        done
        ;;

    no-window)
        # An update without a window: it never waits for a person, names what
        # stops it on standard error and ends with its status, beside a window
        # copy that runs (it is not handed to that copy).
        start
        win=$(wait_for_window "^${main_title}\$") || fail "no main window"
        # Where the system's MIDI cannot be reached (no sound devices here, as
        # a rule), that is the one reason of a run that looks for an output.
        no_midi=$(timeout 20 "$bin" --list-outputs 2>&1 >/dev/null | grep '^There is no MIDI output: ')
        while IFS='|' read -r expected says args; do
            [ "${says:0:1}" = "@" ] && says=${no_midi:-${says:1}}
            for json in "" --json; do
                t0=$SECONDS
                # shellcheck disable=SC2086
                timeout 60 "$bin" --no-window $json $args > "$scratch/out" 2> "$scratch/err"; status=$?
                err=$(program_err "$scratch/err")
                what="--no-window${json:+ $json}${args:+ $args}"
                [ $status = "$expected" ] || fail "$what ended with status $status, not $expected; standard error: $err"
                [ $((SECONDS - t0)) -le 30 ] || fail "$what took $((SECONDS - t0)) s to end"
                grep -qF -- "$says" <<< "$err" || fail "$what: standard error does not say '$says': $err"
                grep -q 'Nothing was sent' <<< "$err" || fail "$what: standard error does not say that nothing was sent: $err"
                [ "$(grep -cF -- "$says" <<< "$err")" = 1 ] || fail "$what: said it more than once: $err"
                grep -qF '.. ' <<< "$err" && fail "$what: a sentence ends twice: $err"
                no_alsa_lines "$what" "$err"
                if [ -n "$json" ]; then
                    # One line on standard output, the end, with its status and outcome.
                    out=$(tr -d '\r' < "$scratch/out")
                    [ "$(wc -l < "$scratch/out")" = 1 ] && grep -q '^{"event": "end", "time": "[0-9T:.-]*Z", ' <<< "$out" \
                        && grep -qF "\"exit_status\": $expected, " <<< "$out" && grep -qF '"sent": 0, ' <<< "$out" \
                        || fail "$what printed on standard output: $out"
                    grep -qF '"event"' <<< "$err" && fail "$what: JSON on standard error: $err"
                else
                    [ -s "$scratch/out" ] && fail "$what printed on standard output: $(cat "$scratch/out")"
                fi
            done
        done <<'CASES'
3|@No MIDI output is a device's own port|
3|@There is no MIDI output number 7.|--outputid 7
3|@No MIDI output matches "pedal".|--output pedal
5|unknown option --bogus|--bogus
5|--output needs a value, and none follows it|--output
5|--wait needs a value, but --output follows it|--wait --output pedal
3|File /no/such/file.syx not found|--file /no/such/file.syx
5|the log "/no/such/folder/log.jsonl" cannot be written: |--log /no/such/folder/log.jsonl
CASES
        # Standard error a pipe whose reader has gone: a write there raises
        # SIGPIPE, which must not end the run (a FIFO opened for reading and
        # writing, then for writing, then closed for reading).
        mkfifo "$scratch/gone"
        exec 4<> "$scratch/gone" 5> "$scratch/gone" 4>&-
        timeout 60 "$bin" --no-window --outputid 7 > "$scratch/out" 2>&5; status=$?
        exec 5>&-
        [ $status = 3 ] || fail "--no-window with standard error a pipe nobody reads ended with status $status, not 3"
        [ "$(xdotool search --onlyvisible --name "^${main_title}\$" | wc -l)" = 1 ] || fail "another main window appeared"
        kill -0 "$pid" || fail "the window copy ended"
        close_window "$win" "$pid" || fail "did not end after close"
        ;;

    records)
        # What the JSON and the log hold is JSON that a strict reader (python's)
        # takes, of this format, whatever bytes an argument holds: control
        # characters escaped, bytes that are not UTF-8 each longest piece one
        # U+FFFD, as python reads them. No MIDI here as a rule: the runs send
        # nothing, and their records say so.
        json_lines() {  # WHAT FILE [EXPECTED-SOURCE]: each line of FILE, and the last one's image
            python3 - "$2" "${3:-}" <<'PY' || fail "$1: not lines of JSON of the format: $(cat -v "$2")"
import json, os, sys
lines = open(sys.argv[1], 'rb').read().decode('ascii').splitlines()
assert lines
for line in lines:
    o = json.loads(line)
    assert o['format'] == 'veltrava-updater' and o['format_version'] == 1 and o['updater_version'], line
if sys.argv[2]:
    last = json.loads(lines[-1])
    image = last['image']
    assert image['source'] == os.fsencode(sys.argv[2]).decode('utf-8', 'replace'), image['source']
PY
        }
        path=$'/no/such/\a\t\x80\xe9\x1b[2J\xc3.syx'
        timeout 20 "$bin" --check --json --file "$path" > "$scratch/out" 2> "$scratch/err"; status=$?
        [ $status = 3 ] || fail "--check --json of a path that is not UTF-8 ended with $status, not 3"
        json_lines "--check --json of a path that is not UTF-8" "$scratch/out" "$path"
        timeout 20 "$bin" --list-outputs --json > "$scratch/out" 2> /dev/null
        json_lines "--list-outputs --json" "$scratch/out"

        # A log whose last line was cut short: the record comes on a line of
        # its own, and is the last JSON line.
        printf '{"before": 1}\n{"cut' > "$scratch/torn.jsonl"
        timeout 60 "$bin" --no-window --json --log "$scratch/torn.jsonl" --file "$path" > "$scratch/out" 2> "$scratch/err"; status=$?
        [ $status = 3 ] || fail "--no-window with a --file that is not UTF-8 ended with $status, not 3: $(program_err "$scratch/err")"
        json_lines "--no-window --json with a --file that is not UTF-8" "$scratch/out" "$path"
        [ "$(sed -n 1p "$scratch/torn.jsonl")" = '{"before": 1}' ] && [ "$(sed -n 2p "$scratch/torn.jsonl")" = '{"cut' ] \
            && [ "$(sed -n 3p "$scratch/torn.jsonl")" = "$(tail -n 1 "$scratch/out")" ] \
            && [ "$(wc -l < "$scratch/torn.jsonl")" = 3 ] || fail "the torn log holds: $(cat -v "$scratch/torn.jsonl")"

        # A log that is no file takes the record as any; one that refuses it ends the run with 5.
        for log in /dev/null /dev/full; do
            timeout 60 "$bin" --no-window --json --log "$log" > "$scratch/out" 2> "$scratch/err"; status=$?
            err=$(program_err "$scratch/err")
            json_lines "--no-window --json --log $log" "$scratch/out" built-in
            if [ "$log" = /dev/null ]; then
                [ $status = 3 ] && ! grep -qF 'the log' <<< "$err" || fail "--log /dev/null ended with $status, and said: $err"
            else
                [ $status = 5 ] && grep -qx 'The record of the update could not be written to the log "/dev/full": No space left on device.' <<< "$err" \
                    && grep -qF '"exit_status": 5, ' "$scratch/out" || fail "--log /dev/full ended with $status, and said: $err"
            fi
        done
        ;;

    no-display)
        # Where no display opens, a start that needs the window says so, why,
        # and how to update without one, and ends with 5; --autoupdate updates
        # without a window. Without DISPLAY that is decided at once. A display
        # named that no server holds (:7399; xvfb-run -a gives the tests' own
        # display a number from :99 up) is tried for a few seconds first, and
        # the run names it and what its tries met. No start ends with a signal.
        no_midi=$(timeout 20 env -u DISPLAY "$bin" --list-outputs 2>&1 >/dev/null | grep '^There is no MIDI output: ')
        while IFS='|' read -r display expected says args; do
            [ "${says:0:1}" = "@" ] && says=${no_midi:-${says:1}}
            says=${says//PROGRAM/$program_name}
            t0=$(date +%s%N)
            if [ "$display" = - ]; then
                # shellcheck disable=SC2086
                timeout 60 env -u DISPLAY "$bin" $args > "$scratch/out" 2> "$scratch/err"; status=$?
            else
                # shellcheck disable=SC2086
                DISPLAY=$display timeout 60 "$bin" $args > "$scratch/out" 2> "$scratch/err"; status=$?
            fi
            ms=$(( ($(date +%s%N) - t0) / 1000000 ))
            err=$(program_err "$scratch/err")
            run="'$args' with DISPLAY ${display/#-/unset}"
            [ $status = "$expected" ] || fail "$run ended with status $status, not $expected; standard error: $err"
            grep -qF -- "$says" <<< "$err" || fail "$run: standard error does not say '$says': $err"
            if [ "$display" = - ]; then
                grep -q "$program_name: display\\|updating without a window" <<< "$err" && fail "$run: standard error speaks of a display that was not named: $err"
            else
                [ "$ms" -ge 5000 ] || fail "$run gave up on the display after $ms ms, not after at least 5 s"
                grep -qF "$program_name: display \"$display\", tries 1-" <<< "$err" || fail "$run: standard error does not list the refused tries: $err"
            fi
        done <<'CASES'
-|5|there is no display to show the window on: DISPLAY is not set. Nothing was sent.|
-|5|    PROGRAM --no-window --output Veltrava|--file /no/such/file.syx
-|5|unknown option --bogus|--bogus
-|3|@No MIDI output is a device's own port|--autoupdate
-|3|@No MIDI output is a device's own port|--autoupdate --quit-on-failure
-|3|File /no/such/file.syx not found|--autoupdate --file /no/such/file.syx
:7399|5|there is no display to show the window on: the display ":7399" refused |
:7399|3|PROGRAM: updating without a window: the display ":7399" refused |--autoupdate --quit-on-failure
CASES
        ;;

    stops)
        # A run stopped by a signal says so, then ends by that signal, so that
        # the shell sees 130 for Ctrl-C (SIGINT), 143 for SIGTERM and 129 for
        # SIGHUP; a hang-up sent twice, a moment apart (a closed terminal
        # window), is one stop. No MIDI output comes here: each run waits for
        # one when the signal comes.
        waiting() { grep -q '^Waiting up to' "$1"; }
        while IFS='|' read -r signals expected; do
            env -u DISPLAY "$bin" --no-window --wait 60 --output pedal > "$scratch/out" 2> "$scratch/err" &
            pid=$!
            pids+=("$pid")
            outs+=("$scratch/err")
            wait_until 20 waiting "$scratch/err" || fail "SIG$signals: the run did not say that it waits"
            for signal in $signals; do
                kill "-$signal" "$pid"
                sleep 0.05
            done
            wait_until 20 process_ended "$pid" || fail "SIG$signals: the run did not end within 20 s"
            wait "$pid"
            status=$?
            [ "$status" = "$expected" ] || fail "'$signals': the run ended with status $status, not $expected; it said: $(program_err "$scratch/err")"
            grep -qx 'Stopped while waiting for the MIDI output. Nothing was sent.' "$scratch/err" \
                || fail "'$signals': the run does not say that it stopped: $(program_err "$scratch/err")"
        done <<'CASES'
INT|130
TERM|143
HUP|129
HUP HUP|129
CASES

        # Ctrl-C in a terminal reaches the shell too (the foreground process
        # group): the shell loop around the updater ends with it, and the
        # second run never starts.
        set -m
        bash -c 'for run in 1 2; do echo "run $run" >> "$2"; "$1" --no-window --wait 60 --output pedal 2>> "$3"; done; echo "loop ended" >> "$2"' \
            loop "$bin" "$scratch/loop.log" "$scratch/loop.err" < /dev/null > /dev/null 2>&1 &
        pid=$!
        set +m
        pids+=("$pid")
        outs+=("$scratch/loop.err")
        wait_until 20 waiting "$scratch/loop.err" || fail "loop: the run did not say that it waits"
        kill -INT -- "-$pid"
        wait_until 20 process_ended "$pid" || fail "loop: the shell did not end within 20 s of Ctrl-C"
        wait "$pid"
        status=$?
        [ "$(cat "$scratch/loop.log")" = "run 1" ] || fail "loop: the loop went on after Ctrl-C: $(tr '\n' '|' < "$scratch/loop.log")"
        [ "$status" = 130 ] || fail "loop: the shell ended with status $status, not 130"
        ;;

    *)
        fail "unknown case $case_name"
        ;;
esac

echo "PASS: $case_name"
