# The cases, run inside the VM (sourced by boot.sh after lib.sh). Each leaves
# its observations in guest.log (FACT and FAIL lines) and its recordings in
# /tmp/rec; the host checks the recordings against the images.

main_title='^Veltrava version 1\.0\.01 - R473$'

run_case() {
    case "$1" in
        autoupdate-builtin|file-output2|damaged-file|port-gone|disconnected-pick|amidi-anchor) ;;
        *) fail "unknown case '$1'" ;;
    esac
    start_x
    setup_alsa
    "case_${1//-/_}"
    note "case $1 done"
}

record_outputs() {
    list_outputs | while read -r port name; do fact output "$port" "$name"; done
}

# --autoupdate: the built-in image at full speed to output 1, Midi Through.
case_autoupdate_builtin() {
    start_recorders
    record_outputs
    [ "$(list_outputs | head -n 1)" = "14:0 Midi Through Port-0" ] || fail "output 1 is not Midi Through"
    start_program --autoupdate
    wait_program_exit 120 || fail "the program did not end within 120 s"
    mark 02 || fail "the recorders did not see the closing mark"
}

# --autoupdate --outputid 2 --file: the test's image at the normal pace to
# output 2, VirMIDI 0-0, whose raw side amidi records.
case_file_output2() {
    start_recorders
    record_outputs
    [ "$(list_outputs | sed -n 2p)" = "16:0 VirMIDI 0-0" ] || fail "output 2 is not VirMIDI 0-0"
    start_program --autoupdate --outputid 2 --file /mnt/in/pattern.syx
    wait_program_exit 120 || fail "the program did not end within 120 s"
    mark 02 || fail "the recorders did not see the closing mark"
}

# A file that breaks the image byte format: nothing is sent, the program stays
# open and says why; the test closes it with its close button.
case_damaged_file() {
    local win line
    start_recorders
    start_program --autoupdate --file /mnt/in/damaged.syx
    win=$(wait_window '^damaged version $' 60) || fail "no main window titled 'damaged version '"
    line=$(wait_status "$win" 'Update failed' 90)
    fact status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update failed' || fail "the status line does not say that the update failed"
    program_running || fail "the program ended by itself"
    close_window "$win" || fail "the close button did not end the program"
    wait_program_exit 5 || fail "no exit status"
    mark 02 || fail "the recorders did not see the closing mark"
}

victim_listed() { list_outputs | grep -q ' aseqdump$'; }
victim_has() { [ "$(count_sysex /tmp/rec/victim.log)" -ge "$1" ]; }

# The receiving port goes away half way through a transfer: the output is an
# aseqdump of its own, ended once it has received half of the built-in image.
case_port_gone() {
    local victim position win line end received outcome
    stdbuf -oL aseqdump > /tmp/rec/victim.log 2>&1 &
    victim=$!
    wait_until 20 victim_listed || fail "the aseqdump port is not listed as an output"
    record_outputs
    position=$(list_outputs | grep -n ' aseqdump$' | cut -d: -f1)
    fact victim_output_number "$position"

    start_program --autoupdate --outputid "$position"
    wait_until 120 victim_has 248 || fail "the aseqdump port did not receive half of the image"
    kill "$victim"
    wait "$victim"
    fact victim_ended_uptime "$(uptime_s)"
    received=$(count_sysex /tmp/rec/victim.log)
    fact victim_received "$received"
    victim_listed && fail "the aseqdump port is still listed after its client ended"

    # What the window shows once the port has gone, while the program runs.
    win=$(find_window "$main_title")
    if [ -n "$win" ] && program_running; then
        line=$(status_line "$win")
        program_running && fact status_after_port_gone "$line"
    fi

    # Either the program ends by itself (the transfer ran on to its end), or it
    # stays open and says that the update failed. It must do one of the two.
    end=$(( $(now_cs) + 9000 ))
    outcome=""
    while [ -z "$outcome" ] && [ "$(now_cs)" -lt "$end" ]; do
        if wait_until 1 program_ended; then
            outcome=ended
        elif [ $(( $(now_cs) - program_start_cs )) -gt 2000 ] && [ -n "$win" ]; then
            line=$(status_line "$win")
            case "$line" in *"Update failed"*) outcome=failed ;; esac
        fi
    done
    case "$outcome" in
        ended)
            wait_program_exit 1
            fact outcome "the program ended by itself with status $program_status"
            [ "$program_status" = 0 ] || fail "the program ended with status $program_status"
            ;;
        failed)
            fact outcome "the program stayed open: $line"
            fact status_line "$line"
            close_window "$win" || fail "the close button did not end the program"
            wait_program_exit 5 || fail "no exit status"
            ;;
        *)
            fail "the program neither ended nor reported a failure within 90 s (last status line: '$line')"
            ;;
    esac
}

popup_shown() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$(cat /tmp/rec/program.pid)" 2>/dev/null); do
        [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}
seq_has() { [ "$(count_sysex /tmp/rec/aseqdump.log)" -ge "$1" ]; }

# The user picks "(Disconnected)" while the built-in image is being sent.
# First as a user would: a click on the output list, then on its first item.
# The list is greyed out while the transfer runs, so the click opens nothing;
# the program's pick hook (SIGUSR1) then makes the same selection.
case_disconnected_pick() {
    local win popup line at_pick X Y WIDTH HEIGHT SCREEN WINDOW
    program_bin=/mnt/in/veltrava_pick_hook
    start_recorders
    start_program --autoupdate
    win=$(wait_window "$main_title" 60) || fail "no main window"
    wait_until 60 seq_has 100 || fail "fewer than 100 messages arrived"

    click_in "$win" 325 170
    if wait_until 1 popup_shown "$win"; then
        popup=$(popup_shown "$win")
        eval "$(geometry "$popup")"
        at_pick=$(count_sysex /tmp/rec/aseqdump.log)
        xdotool mousemove $((X + WIDTH / 2)) $((Y + 16)) click 1
        fact pick "a click on the list's first item (the list opened, ${WIDTH}x${HEIGHT})"
    else
        at_pick=$(count_sysex /tmp/rec/aseqdump.log)
        kill -USR1 "$(cat /tmp/rec/program.pid)"
        fact pick "the pick hook (a click on the list opened nothing)"
    fi
    fact picked_uptime "$(uptime_s)"
    fact picked_after_messages "$((at_pick - 1))"

    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update failed' || fail "the status line does not say that the update failed"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    program_running || fail "the program ended by itself"
    mark 02 || fail "the recorders did not see the mark"
    line=$(status_line "$win")
    fact status_line_at_close "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    grep -h 'pick hook' /tmp/rec/program.log | sed 's/^/FACT hook_said /'
    close_window "$win" || fail "the close button did not end the program"
    wait_program_exit 5 || fail "no exit status"
}

# The program and, side by side, amidi sending the same image with the same
# pause to the same port; both recorded by the same recorder. Three rounds,
# each between its own marks: program 01-02, amidi 02-03, program 03-04, ...
case_amidi_anchor() {
    local round t0 at
    start_recorders
    for round in 1 2 3; do
        at=$(( round * 2 - 1 ))
        start_program --autoupdate
        wait_program_exit 120 || fail "round $round: the program did not end within 120 s"
        [ "$program_status" = 0 ] || fail "round $round: the program ended with status $program_status"
        mark "0$((at + 1))" || fail "round $round: the recorders did not see the mark after the program"
        t0=$(now_cs)
        amidi -p hw:0,1 -s /mnt/in/builtin.syx -i 15 || fail "round $round: amidi -s failed"
        fact "anchor_run_cs_$round" $(( $(now_cs) - t0 ))
        mark "0$((at + 2))" || fail "round $round: the recorders did not see the mark after amidi"
    done
}
