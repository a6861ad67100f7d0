# The cases, run inside the VM (sourced by boot.sh after lib.sh). Each leaves
# its observations in guest.log (FACT and FAIL lines) and its recordings in
# /tmp/rec; the host checks the recordings against the images.

main_title='^Veltrava version 1\.0\.01 - R473$'

# The cases are listed once, in CMakeLists.txt; each is the function case_NAME
# here (dashes as underscores).
run_case() {
    declare -F "case_${1//-/_}" > /dev/null || fail "unknown case '$1'"
    start_x
    setup_alsa
    # The kernel's complaints are counted however a pedal case ends.
    case "$1" in pedal-*) trap kernel_midi_facts EXIT ;; esac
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
# output 2, VirMIDI 0-0, whose raw side rawmidi_recorder records.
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
    win=$(wait_main_window '^damaged version $' 60) || fail "no main window titled 'damaged version ' at 650 x 400, centred"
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

    # The transfer fails and says so; the program stays open, never completed.
    win=$(find_window "$main_title")
    [ -n "$win" ] || fail "no main window after the port went"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact status_line "$line"
    fact status_after_port_gone "$line"
    printf '%s\n' "$line" | grep -q 'Update failed' || fail "the status line does not say that the update failed"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    program_running || fail "the program ended by itself"
    [ "$(count_sysex /tmp/rec/victim.log)" -lt 495 ] || fail "all 495 messages arrived"
    line=$(status_line "$win")
    fact status_line_at_close "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    program_running || fail "the program ended by itself"
    fact outcome "the program stayed open: $line"
    close_window "$win" || { program_threads; fail "the close button did not end the program"; }
    wait_program_exit 5 || fail "no exit status"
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
# the program's pick hook (SIGUSR1) then makes the same selection. The image
# is the built-in one's bytes read from a file, so it goes at the normal pace
# (about 104 s): the pick, after message 100, lands in the middle of the
# transfer however slow the machine. (At full speed the whole image takes
# 7.4 s, and on a busy host the guest's steps once took longer than that.)
case_disconnected_pick() {
    local win popup line at_pick X Y WIDTH HEIGHT SCREEN WINDOW
    program_bin=/mnt/in/veltrava_pick_hook
    start_recorders
    start_program --autoupdate --file /mnt/in/builtin.syx
    win=$(wait_main_window '^builtin version $' 60) || fail "no main window titled 'builtin version ' at 650 x 400, centred"
    wait_until 120 seq_has 100 || fail "fewer than 100 messages arrived"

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

#------------------------------------------------------------------------------
# Devices that come and go while the program runs. The receiving ports are
# aseqdump clients of their own ("aseqdump", in client order); the program sends
# the test's image at the normal pace once its update button is clicked.

file_title='^pattern version'
aseqdump_ports() { list_outputs | grep -c ' aseqdump$'; }
aseqdump_count_is() { [ "$(aseqdump_ports)" -eq "$1" ]; }

# until_cs T: returns at uptime T (hundredths); the bound of a "within" check.
until_cs() { while [ "$(now_cs)" -lt "$1" ]; do sleep 0.05; done; }

# pick_last_entry WINDOW: a click on the output list (repeated while it opens
# nothing: the first click may land before the window takes input), then on
# its last entry. What OCR reads in the opened list goes to /tmp/rec/list.txt;
# the list is shot as it opens and read after the pick, which so follows the
# opening as soon as a hand would.
pick_last_entry() {
    local popup="" try shot picked=1 X Y WIDTH HEIGHT SCREEN WINDOW
    for try in 1 2 3; do
        click_in "$1" 325 170
        if wait_until 10 popup_shown "$1" > /dev/null; then
            popup=$(popup_shown "$1")
            break
        fi
    done
    [ -n "$popup" ] || return 1
    fact list_opened_after_clicks "$try"
    shot=$(ocr_later "$popup")
    eval "$(geometry "$popup")"
    # JUCE's menu follows the pointer and its button on a timer: the button
    # is held down for 0.2 s, as a hand would, so that a tick sees it.
    for try in 1 2 3; do
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 14))
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) mousedown 1 sleep 0.2 mouseup 1
        if wait_until 10 popup_gone "$1"; then picked=0; break; fi
    done
    ocr_result "$shot" | tr '\n' '|' > /tmp/rec/list.txt
    return $picked
}
popup_gone() { ! popup_shown "$1" > /dev/null; }

# On a failed close: what the program's threads are doing.
program_threads() {
    local t pid
    pid=$(cat /tmp/rec/program.pid)
    for t in /proc/"$pid"/task/*; do
        fact thread "$(cat "$t/comm" 2>/dev/null) state $(awk '{ print $3 }' "$t/stat" 2>/dev/null) wchan $(cat "$t/wchan" 2>/dev/null)"
    done
}

# The update button: content (546..640, 215..245), below JUCE's 26-pixel title
# bar and 1-pixel border. It is clicked once it shows ready (enabled and
# green), as a user waits for it after picking an output: the program opens
# the output picked on the list's change message, after the pick itself, and
# enables the button then (on the emulated CPU, an open just after an unplug
# took 1.2 s). A button not ready within 10 s fails the case; it is clicked
# all the same, so the rest of the case still tells what happened.
click_update() {
    wait_until 10 update_ready "$1" || check_failed "the update button was not ready within 10 s"
    click_in "$1" 594 257
}
update_ready() { local rgb; rgb=$(button_pixel "$1") && is_green $rgb; }
button_x=555
button_y=250

# button_pixel WINDOW: "R G B" of a point inside the update button, off its text.
button_pixel() {
    next_ocr_seq
    echo "$button_x $button_y" > "/mnt/ocr/$ocr_seq.pixel"
    xwd -silent -id "$1" > "/mnt/ocr/$ocr_seq.part" || return 1
    mv "/mnt/ocr/$ocr_seq.part" "/mnt/ocr/$ocr_seq.xwd"
    wait_until 60 ocr_answered "$ocr_seq" || return 1
    cat "/mnt/ocr/$ocr_seq.txt"
}
# The panel's light red and light green; JUCE draws a disabled button at half
# alpha over the grey background: enabled red reads about 255 140 140,
# disabled red about 247 191 191, enabled green about 132 191 132.
is_red_disabled() { awk -v r="$1" -v g="$2" 'BEGIN { exit !(r > 230 && r - g > 30 && g > 170) }'; }
is_green() { awk -v r="$1" -v g="$2" 'BEGIN { exit !(g - r > 40) }'; }

# The program with the test image, then a new aseqdump port; 2 s after the
# port started, the list's last entry is picked. Sets the caller's win, victim
# and t0.
start_then_pick_new_port() {
    start_program --file /mnt/in/pattern.syx
    win=$(wait_main_window "$file_title" 60) || fail "no main window at 650 x 400, centred"
    stdbuf -oL aseqdump > /tmp/rec/victim.log 2>&1 &
    victim=$!
    wait_until 20 victim_listed || fail "the aseqdump port did not start"
    t0=$(now_cs)
    until_cs $((t0 + 200))
    pick_last_entry "$win" || fail "could not pick the last entry of the output list"
}

# (b) A port that starts after the program is listed within 2 s; a click picks
# it, and the whole image reaches it.
case_plugged_pick() {
    local win victim t0 seen line
    start_then_pick_new_port
    seen=$(cat /tmp/rec/list.txt)
    fact list_2s_after_port_started "$seen"
    printf '%s\n' "$seen" | grep -qi 'aseqdump' || fail "the new port is not listed 2 s after it started"
    line=$(ocr_window "$win" | tr '\n' '|')
    fact window_after_pick "$line"
    printf '%s\n' "$line" | grep -qi 'aseqdump' || fail "the list does not show the port picked"
    click_update "$win"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' || fail "the update did not complete"
    kill "$victim"; wait "$victim"
    close_window "$win" || fail "the close button did not end the program"
    wait_program_exit 5 || fail "no exit status"
}

# aseqdump_client LOG: the client number of the aseqdump that writes LOG, as it
# printed it ("Waiting for data at port N:0"); empty until then. Numbers need
# not follow the order of the starts: aconnect's own short-lived client, for
# one, may hold the lowest free number for a moment.
aseqdump_client() { sed -n 's/^Waiting for data at port \([0-9]*\):.*/\1/p' "$1" 2>/dev/null | head -n 1; }
client_known() { [ -n "$(aseqdump_client "$1")" ]; }

# (c) A port that starts before the chosen one, in the system's order, while
# the program runs: the chosen entry still sends there, nothing to the newcomer.
# Ports are aseqdump clients; the sequencer gives a new client the lowest free
# number, so the newcomer takes the number of a first client that ended after
# the program started, before the chosen one's. Where the program sends shows
# in its own client's connections too.
case_newcomer_before() {
    local filler victim newcomer victim_client filler_client newcomer_client win t0 line links try
    # Two ports; the later in the list (the higher number) is the one picked,
    # the other (the filler) ends, and its number goes to the newcomer.
    stdbuf -oL aseqdump > /tmp/rec/aseqdump-1.log 2>&1 &
    filler=$!
    stdbuf -oL aseqdump > /tmp/rec/aseqdump-2.log 2>&1 &
    victim=$!
    wait_until 20 client_known /tmp/rec/aseqdump-1.log || fail "the first aseqdump did not start"
    wait_until 20 client_known /tmp/rec/aseqdump-2.log || fail "the second aseqdump did not start"
    filler_client=$(aseqdump_client /tmp/rec/aseqdump-1.log)
    victim_client=$(aseqdump_client /tmp/rec/aseqdump-2.log)
    if [ "$victim_client" -lt "$filler_client" ]; then
        mv /tmp/rec/aseqdump-1.log /tmp/rec/victim.log
        mv /tmp/rec/aseqdump-2.log /tmp/rec/filler.log
        try=$filler; filler=$victim; victim=$try
        try=$filler_client; filler_client=$victim_client; victim_client=$try
    else
        mv /tmp/rec/aseqdump-2.log /tmp/rec/victim.log
        mv /tmp/rec/aseqdump-1.log /tmp/rec/filler.log
    fi
    fact chosen_client "$victim_client (the other: $filler_client)"

    start_program --file /mnt/in/pattern.syx
    win=$(wait_main_window "$file_title" 60) || fail "no main window at 650 x 400, centred"
    kill "$filler"; wait "$filler"
    wait_until 20 aseqdump_count_is 1 || fail "the first aseqdump did not end"
    # The program's own short-lived clients (JUCE opens one for each device
    # list) may take the free number first: then the newcomer starts again.
    for try in 1 2 3 4 5; do
        stdbuf -oL aseqdump > /tmp/rec/newcomer.log 2>&1 &
        newcomer=$!
        wait_until 20 client_known /tmp/rec/newcomer.log || fail "the newcomer did not start"
        newcomer_client=$(aseqdump_client /tmp/rec/newcomer.log)
        [ "$newcomer_client" -lt "$victim_client" ] && break
        kill "$newcomer"; wait "$newcomer"
        wait_until 20 aseqdump_count_is 1 || fail "the newcomer did not end"
    done
    wait_until 20 aseqdump_count_is 2 || fail "the newcomer's port is not listed"
    t0=$(now_cs)
    record_outputs
    fact newcomer_client "$newcomer_client (start $try)"
    [ "$newcomer_client" -lt "$victim_client" ] || fail "the newcomer is not before the chosen port"
    until_cs $((t0 + 200))
    pick_last_entry "$win" || fail "could not pick the last entry of the output list"
    fact list_when_picked "$(cat /tmp/rec/list.txt)"
    click_update "$win"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' || fail "the update did not complete"
    links=$(aconnect -l | awk '/^client/ { own = /Veltrava updater/ } own && /Connect/' | tr -s ' \t' ' ')
    fact updater_connections "$links"
    [ "$links" = " Connecting To: $victim_client:0" ] || fail "the updater is connected to '$links', not to $victim_client:0 alone"
    fact newcomer_received "$(count_sysex /tmp/rec/newcomer.log)"
    [ "$(count_sysex /tmp/rec/newcomer.log)" -eq 0 ] || fail "the newcomer received messages"
    kill "$victim" "$newcomer"; wait "$victim" "$newcomer"
    close_window "$win" || fail "the close button did not end the program"
    wait_program_exit 5 || fail "no exit status"
}

# (d) The open output goes while no transfer runs: the update button turns red
# and disabled within 2 s. Screenshots every 0.1 s from the port's exit, read
# afterwards.
case_idle_gone() {
    local win victim t0 rgb n f at first_red=""
    start_then_pick_new_port
    fact list_when_picked "$(cat /tmp/rec/list.txt)"
    wait_until 10 update_ready "$win"
    rgb=$(button_pixel "$win")
    fact button_after_pick "$rgb"
    is_green $rgb || fail "the update button is not green within 10 s of the pick ($rgb)"

    mkdir -p /tmp/caps
    kill "$victim"
    t0=$(now_cs)
    while [ "$(now_cs)" -lt $((t0 + 250)) ]; do
        xwd -silent -id "$win" > "/tmp/caps/$(( $(now_cs) - t0 )).xwd"
        sleep 0.1
    done
    wait "$victim"
    for f in $(ls /tmp/caps | sort -n); do
        at=${f%.xwd}
        next_ocr_seq
        echo "$button_x $button_y" > "/mnt/ocr/$ocr_seq.pixel"
        cp "/tmp/caps/$f" "/mnt/ocr/$ocr_seq.part" && mv "/mnt/ocr/$ocr_seq.part" "/mnt/ocr/$ocr_seq.xwd"
        wait_until 60 ocr_answered "$ocr_seq" || fail "no pixel read"
        rgb=$(cat "/mnt/ocr/$ocr_seq.txt")
        if is_red_disabled $rgb; then
            [ -n "$first_red" ] || first_red=$at
        elif [ -n "$first_red" ]; then
            fail "the button was red at $first_red cs, then not at $at cs ($rgb)"
        fi
    done
    fact button_red_after_cs "${first_red:-never}"
    fact button_at_end "$rgb"
    [ -n "$first_red" ] && [ "$first_red" -le 200 ] || fail "the button did not turn red and disabled within 2 s"
    fact window_after "$(ocr_window "$win" | tr '\n' '|')"
    close_window "$win" || fail "the close button did not end the program"
    wait_program_exit 5 || fail "no exit status"
}

# (e) The receiving client stops reading (SIGSTOP) during an unattended
# transfer of the built-in image at full speed, so its input pool fills and
# the sequencer refuses messages (-EAGAIN). A program's port that overflows
# drops the messages it had queued when it next reads, so whether it was
# stopped for 1 s or for 3 s (longer than the engine's 2 s for a driver's
# port), the transfer cannot be counted on: "Update failed", never
# "completed", the program stays open, and what arrived is a whole prefix.
start_stall_victim() {
    stdbuf -oL aseqdump > /tmp/rec/victim.log 2>&1 &
    victim=$!
    wait_until 20 victim_listed || fail "the aseqdump port is not listed as an output"
    position=$(list_outputs | grep -n ' aseqdump$' | cut -d: -f1)
    start_program --autoupdate --outputid "$position"
    wait_until 120 victim_has 100 || fail "the aseqdump port did not receive 100 messages"
}

# stall_for CS: the receiver stopped for CS centiseconds, then let go on.
stall_for() {
    local victim position t0 win line
    start_stall_victim
    kill -STOP "$victim"
    t0=$(now_cs)
    fact stopped_after "$(count_sysex /tmp/rec/victim.log)"
    until_cs $((t0 + $1))       # the stimulus
    kill -CONT "$victim"
    win=$(find_window "$main_title")
    [ -n "$win" ] || fail "no main window after the stop"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update failed' || fail "the status line does not say that the update failed"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    program_running || fail "the program ended by itself"
    fact victim_received "$(count_sysex /tmp/rec/victim.log)"
    line=$(status_line "$win")
    fact status_line_at_close "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' && fail "the status line says 'Update completed'"
    kill "$victim"; wait "$victim"
    close_window "$win" || { program_threads; fail "the close button did not end the program"; }
    wait_program_exit 5 || fail "no exit status"
}

case_stall_short() { stall_for 100; }
case_stall_long() { stall_for 300; }

# The device layer's figures on this sequencer (not judged beyond running).
# The raw MIDI send is measured on the emulated pedal's own raw device, next
# to a send through the sequencer's bridge to the same pedal.
case_device_bench() {
    pedal_setup
    pedal_start bench
    /mnt/in/sequencer_bench 20 "hw:$pedal_card,0,0" "$(pedal_port | cut -d' ' -f1 | tr : -)" \
        | sed 's/^/FACT bench /' || fail "the benchmark failed"
    pedal_stop
}

#------------------------------------------------------------------------------
# The Windows program under Wine, on the same sequencer, then the Linux program
# in the same boot, for comparison. Each run lies between two marks.
#
# Wine's ALSA driver lists first the ports of applications (without the
# sequencer's "port" type), then those of devices, each in client order: with
# aseqdump running, Wine's output 1 is aseqdump's own port, and output 2 is
# Midi Through. So the first run (Wine's session cold) sends to output 1, the
# program's default, where aseqdump alone sees it; the measured run (warm)
# sends to output 2, where both recorders see it as they see the Linux
# program's output 1.
#
# Wine's exit status is not the program's: Wine's MIDI thread may fault while
# the process ends (139) after everything went out. It is noted, not judged;
# that the program ended is judged by its process and its window going.

windows_bin=/tmp/Veltrava.exe
linux_bin=/mnt/in/Veltrava

sysex_count_above() { [ "$(count_sysex /tmp/rec/aseqdump.log)" -gt "$1" ]; }
main_window_or_end() { window_shown "$main_title" || program_ended; }
# Any window so named, shown or not.
main_window_exists() { [ -n "$(xdotool search --name "$main_title" 2>/dev/null | head -n 1)" ]; }

# run_to_end LABEL MARK ARGS...: the program with ARGS until it ends by itself
# (at most 120 s), then the mark. Notes LABEL_start, LABEL_exit, LABEL_status.
run_to_end() {
    local label="$1" after="$2" t0 before
    shift 2
    t0=$(now_cs)
    before=$(count_sysex /tmp/rec/aseqdump.log)
    start_program "$@"
    fact "${label}_start" "$(uptime_s)"
    # Wine's cold start: aseqdump, which has no time stamps, is polled until
    # the first message, then for the main window, which must go with the
    # process. (The measured run is left alone: xdotool is slow here.)
    if [ "$label" = windows_first ]; then
        wait_until 120 sysex_count_above "$before" && fact "${label}_message" "$(uptime_s)"
        wait_until 60 main_window_or_end
        window_shown "$main_title" && fact "${label}_window" "$(uptime_s)"
    fi
    wait_program_exit 120 || fail "$label: the program did not end within 120 s"
    fact "${label}_exit" "$program_exit_uptime"
    fact "${label}_status" "$program_status"
    fact "${label}_run_cs" $(( $(now_cs) - t0 ))
    ! main_window_exists || fail "$label: the program's window is still there after its process ended"
    mark "$after" || fail "$label: the recorders did not see the mark after it"
}

# windows_then_linux TRACE WINDOWS-ARGS... -- LINUX-ARGS...: the first run (to
# mark 02; with TRACE "trace", Wine's midi trace shows the outputs it lists),
# the measured run (to 03), the Linux program (to 04). The ARGS follow
# --autoupdate [--outputid 2]: --file takes the rest of the command line.
windows_then_linux() {
    local trace="$1" windows_args=()
    shift
    while [ "$1" != -- ]; do windows_args+=("$1"); shift; done
    shift
    program_runner=wine program_bin=$windows_bin
    wineserver -p || fail "wineserver did not start"
    # (The trace reads 3 bytes before the end of each SysEx buffer: with it,
    # Wine 8 faults on a message shorter than 3 bytes and never finishes it.)
    [ "$trace" = trace ] && WINEDEBUG=-all,trace+midi
    run_to_end windows_first 02 --autoupdate "${windows_args[@]}"
    WINEDEBUG=-all
    wine_outputs /tmp/rec/program.log | while read -r n name; do fact wine_output "$((n + 1))" "$name"; done
    run_to_end windows 03 --autoupdate --outputid 2 "${windows_args[@]}"
    wine_stop
    program_runner="" program_bin=$linux_bin
    run_to_end linux 04 --autoupdate "$@"
}

# The built-in image at full speed.
case_wine_autoupdate() {
    wine_setup
    start_recorders
    record_outputs
    windows_then_linux trace --
}

# The test's image from a file at the normal pace; the Windows program gets
# it by its Windows name.
case_wine_file() {
    wine_setup
    start_recorders
    record_outputs
    windows_then_linux - --file 'Z:\mnt\in\pattern.syx' -- --file /mnt/in/pattern.syx
}

# The Windows program without a window, under Wine, to Midi Through named by
# --output: the built-in image with the progress on standard error (01-02),
# then with --json (02-03); "virmidi" names two outputs (VirMIDI's two
# ports): status 3, nothing sent (03-04). Then the Linux program the same way
# as the first run, for comparison (04-05). Each run: LABEL_status (Wine's
# exit status for the Windows program), LABEL_run_cs, LABEL_exit, and what it
# printed, a FACT LABEL_err or LABEL_json line each (the shell's word on a
# process that a signal ended goes to LABEL.job instead).
nowindow_run() {
    local label="$1" after="$2" t0
    shift 2
    t0=$(now_cs)
    fact "${label}_start" "$(uptime_s)"
    run_bg "$label" sh -c 'out="$1"; shift; exec "$@" > "$out.out" 2> "$out.err" < /dev/null' - "/tmp/rec/$label" "$@" \
        2> "/tmp/rec/$label.job"
    wait_bg "$label" 120
    fact "${label}_run_cs" $(( $(now_cs) - t0 ))
    fact "${label}_exit" "$(cut -d' ' -f2 "/tmp/rec/$label.exit")"
    tr '\r' '\n' < "/tmp/rec/$label.err" | grep -v '^$' | sed "s/^/FACT ${label}_err /"
    sed "s/^/FACT ${label}_json /" "/tmp/rec/$label.out"
    mark "$after" || fail "$label: the recorders did not see the mark after it"
}
case_wine_nowindow() {
    wine_setup
    start_recorders
    record_outputs
    wineserver -p || fail "wineserver did not start"
    ( cd /tmp && wine "$windows_bin" --list-outputs ) > /tmp/rec/wine-list.out 2> /tmp/rec/wine-list.err < /dev/null
    sed 's/^/FACT wine_list /' /tmp/rec/wine-list.out
    nowindow_run windows 02 wine "$windows_bin" --no-window --output "midi through"
    nowindow_run windows_json 03 wine "$windows_bin" --no-window --json --output "midi through"
    nowindow_run windows_two 04 wine "$windows_bin" --no-window --output virmidi
    wine_stop
    nowindow_run linux 05 "$linux_bin" --no-window --output "midi through"
}

#------------------------------------------------------------------------------
# The emulated pedal (guest/lib.sh, pedal_start): what reaches a USB MIDI
# device, judged on the device's own log. A check that fails here says FAIL
# and the case goes on to its next run, so that one boot reports them all.

check_failed() { echo "FAIL: $*"; click_report; }

# pedal_run LABEL ARGS...: the program unattended to the pedal until it ends
# by itself (at most 120 s).
pedal_run() {
    local label="$1" t0
    shift
    t0=$(now_cs)
    start_program --autoupdate --outputid "$pedal_output" "$@"
    wait_program_exit 120 || fail "$label: the program did not end within 120 s"
    fact "${label}_status" "$program_status"
    fact "${label}_run_cs" $(( $(now_cs) - t0 ))
}

# Everything reaches a pedal that takes everything: the built-in image at full
# speed, the test's image at the normal pace, an image with a message larger
# than the raw MIDI buffer; then amidi -s with the same images, for the
# figures side by side. Each run lies between two marks in the pedal's log.
case_pedal_whole() {
    local t0
    pedal_setup
    pedal_start whole
    record_outputs
    pedal_mark 01
    pedal_run full
    pedal_mark 02
    pedal_run normal --file /mnt/in/pattern.syx
    pedal_mark 03
    pedal_run large --file /mnt/in/large.syx
    pedal_mark 04
    t0=$(now_cs)
    amidi -p "hw:$pedal_card,0" -s /mnt/in/builtin.syx -i 15 || check_failed "amidi -s -i 15 failed"
    fact amidi_i15_run_cs $(( $(now_cs) - t0 ))
    pedal_mark 05
    t0=$(now_cs)
    amidi -p "hw:$pedal_card,0" -s /mnt/in/pattern.syx || check_failed "amidi -s failed"
    fact amidi_run_cs $(( $(now_cs) - t0 ))
    pedal_mark 06
    pedal_stop
}

# A pedal that stops reading (busy erasing or writing its flash) during an
# unattended transfer of the built-in image at full speed, each with a pedal of
# its own:
#   stop1s    for 1 s after message 10: the update completes
#   stop5s    for 5 s after message 10 (a long flash erase): during the stop
#             the status line says that the updater waits for the pedal; the
#             update completes
#   slow25ms  25 ms for each message, more than the 15 ms pause: it completes;
#             then amidi -s -i 15 sends the same image to the same pedal
#   stop12s   for 12 s after message 10, longer than the program waits for a
#             pedal that takes nothing (10 s): the update fails and says why,
#             the program stays open, and nothing arrives cut
# The program quits by itself once an unattended update completes, mostly
# before a screenshot can show it: its exit status 0 is that outcome.
case_pedal_stall() {
    local run label win line t0 t_stop notice
    program_bin=/mnt/in/veltrava_pick_hook
    pedal_setup
    for run in "stop1s --stop-after 10 --stop-ms 1000" "stop5s --stop-after 10 --stop-ms 5000" \
               "slow25ms --per-message-ms 25" "stop12s --stop-after 10 --stop-ms 12000"; do
        set -- $run
        label=$1
        shift
        pedal_start "$label" "$@"
        pedal_mark 01
        t0=$(now_cs)
        start_program --autoupdate --outputid "$pedal_output"
        win=$(wait_main_window "$main_title" 60) || fail "$label: no main window at 650 x 400, centred"
        case "$label" in
            stop5s|stop12s)
                # The notice comes a second after the pedal's buffers (the raw
                # device's and the USB driver's) stopped taking data. The
                # program is the pick hook's, which prints the status line's
                # text at each change: a screenshot read by the host comes as
                # late as the host's load makes it, and the buffers may take
                # data for seconds of a 5 s stop.
                wait_until 60 pedal_said 'resumed reading' || fail "$label: the pedal did not stop and resume reading"
                ;;
        esac
        line=$(wait_status "$win" 'Update (failed|completed)' 120)
        fact "${label}_status_line" "$line"
        case "$label" in
            stop5s|stop12s)
                # The first notice, and when the pedal stopped and resumed.
                t_stop=$(grep -m 1 'stopped reading' "$pedal_err" | awk '{ print $2 }')
                notice=$(grep -m 1 'status at uptime .*Waiting for the pedal' /tmp/rec/program.log)
                fact "${label}_waiting_notice" "${notice:-none} (the pedal stopped at $t_stop, resumed at $(grep -m 1 'resumed reading' "$pedal_err" | awk '{ print $2 }'))"
                awk -v t="$t_stop" -v line="$notice" 'BEGIN { split(line, f, /[ :]+/); exit !(line != "" && f[4] + 0 > t + 0) }' \
                    || check_failed "$label: during the stop, the status line never said that the updater waits for the pedal"
                ;;
        esac
        if [ "$label" = stop12s ]; then
            printf '%s\n' "$line" | grep -q -i 'stopped accepting' \
                || check_failed "$label: the status line does not say that the pedal stopped accepting data"
            if program_running; then
                line=$(status_line "$win")
                fact "${label}_status_line_at_close" "$line"
                printf '%s\n' "$line" | grep -q 'Update completed' && check_failed "$label: the status line says 'Update completed'"
                close_window "$win" || { program_threads; fail "$label: the close button did not end the program"; }
            else
                check_failed "$label: the program ended by itself"
            fi
        else
            printf '%s\n' "$line" | grep -q 'Update failed' && check_failed "$label: the status line says the update failed"
        fi
        wait_program_exit 120 || fail "$label: the program did not end"
        fact "${label}_status" "$program_status"
        fact "${label}_run_cs" $(( $(now_cs) - t0 ))
        pedal_mark 02
        if [ "$label" = slow25ms ]; then
            t0=$(now_cs)
            amidi -p "hw:$pedal_card,0" -s /mnt/in/builtin.syx -i 15 || check_failed "amidi -s -i 15 failed"
            fact amidi_i15_slow_run_cs $(( $(now_cs) - t0 ))
            pedal_mark 03
        fi
        pedal_stop
    done
    program_bin=/mnt/in/Veltrava
}

# ocr_later WINDOW: a screenshot of the window now, for the host to read;
# prints the number that ocr_result takes.
ocr_later() {
    next_ocr_seq
    xwd -silent -id "$1" > "/mnt/ocr/$ocr_seq.part" || return 1
    mv "/mnt/ocr/$ocr_seq.part" "/mnt/ocr/$ocr_seq.xwd"
    echo "$ocr_seq"
}
ocr_result() { wait_until 60 ocr_answered "$1" && cat "/mnt/ocr/$1.txt"; }

help_title='^Firmware Update Help$'
help_shown() { window_shown "$help_title"; }
help_gone() { ! help_shown; }

# click_help_after_unplug LABEL WINDOW: as soon as the pedal has unplugged, a
# click on Help; the help window must show within 2 s (a message thread that
# waits on the unplugged device would miss that by far). Then the help window
# goes again with its close button.
click_help_after_unplug() {
    local label="$1" win="$2" t_seen t_click t_help
    wait_until 120 pedal_said 'unplugged after' || fail "$label: the pedal did not unplug"
    t_seen=$(now_cs)
    t_unplug_seen=$t_seen
    click_in "$win" 594 112
    t_click=$(now_cs)
    if wait_until 20 help_shown; then
        t_help=$(now_cs)
        fact "${label}_help_after_click_cs" $((t_help - t_click))
        fact "${label}_help_uptime" "$(uptime_s)"
        fact "${label}_unplug_seen_to_help_cs" $((t_help - t_seen))
        [ $((t_help - t_click)) -le 200 ] || check_failed "$label: the help window took $((t_help - t_click)) cs to show after the click"
        click_close "$(find_window "$help_title")" 20 help_gone || check_failed "$label: the help window did not close"
    else
        check_failed "$label: no help window within 20 s of the click"
    fi
    fact "${label}_unplug" "$(grep -m 1 'unplugged after' "$pedal_err")"
}

# close_measured LABEL WINDOW [BOUND_CS]: one click on the close button; the
# window must go within BOUND_CS. After an unplug, closing the output waits
# up to 10 s in the kernel for data that will never leave: a message thread
# doing that misses 5 s, where a close takes about 2 s under emulation. How
# long the program takes to end is noted. Should the click not take, the
# button is clicked again.
window_gone() { ! xdotool search --onlyvisible --name "$main_title" 2>/dev/null | grep -qx "$1"; }
close_measured() {
    local label="$1" win="$2" bound="${3:-}" t0 gone X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(geometry "$win")"
    t0=$(now_cs)
    xdotool mousemove $((X + WIDTH - 14)) $((Y + 12)) click 1
    t_window_gone=""
    if wait_until 20 window_gone "$win"; then
        t_window_gone=$(now_cs)
        gone=$((t_window_gone - t0))
        fact "${label}_window_gone_cs" "$gone"
        [ -z "$bound" ] || [ "$gone" -le "$bound" ] || check_failed "$label: the window went $gone cs after the click on its close button"
    else
        check_failed "$label: the window was still there 20 s after the click on its close button"
    fi
    wait_until 20 program_ended || close_window "$win" || { program_threads; fail "$label: the close button did not end the program"; }
    fact "${label}_close_to_exit_cs" $(( $(now_cs) - t0 ))
}

# unplug_during_transfer LABEL MESSAGES: the pedal unplugs after that many
# messages of the built-in image (full speed, unattended); the window still
# answers at once, the update fails and says so, the program ends with 1. The
# program is the pick hook's, which prints what JUCE believes of the pointer
# and the windows whenever that changes, and every press and release that
# reaches a component: should a click be lost, those lines tell whether it
# reached the program and where JUCE had the pointer.
unplug_during_transfer() {
    local label="$1" win line shot
    program_bin=/mnt/in/veltrava_pick_hook
    pedal_start "$label" --unplug-after "$2"
    fact "${label}_unplug_after" "$2"
    start_program --autoupdate --outputid "$pedal_output"
    win=$(wait_main_window "$main_title" 60) || fail "$label: no main window at 650 x 400, centred"
    click_help_after_unplug "$label" "$win"
    # The status line is read from a screenshot taken now, and the window is
    # closed at once: a close that waits for the kernel's drain lasts until
    # 10 s after the unplug.
    program_running || fail "$label: the program ended by itself"
    shot=$(ocr_later "$win")
    fact "${label}_status_shot_after_unplug_cs" $(( $(now_cs) - t_unplug_seen ))
    close_measured "$label" "$win" 500
    fact "${label}_unplug_seen_to_window_gone_cs" $(( t_window_gone - t_unplug_seen ))
    line=$(ocr_result "$shot" | tr -s ' ' | grep -i -m 1 'update progress')
    fact "${label}_status_line" "$line"
    printf '%s\n' "$line" | grep -q -i 'went away' || check_failed "$label: the status line does not say that the output went away"
    wait_program_exit 10 || fail "$label: no exit status"
    fact "${label}_status" "$program_status"
    grep -E '^(mouse |X )' /tmp/rec/program.log | head -n 80 | sed "s/^/FACT ${label}_/"
    program_bin=/mnt/in/Veltrava
    pedal_stop
}

# The pedal unplugs itself, then comes back:
#   transfer  it unplugs after message 100 of the built-in image (full speed):
#             the window still answers at once, the update fails and says so
#   restart   an update (picked and clicked, the test's image) completes; the
#             pedal unplugs while the output is open and idle (the window
#             still answers; the list shows "(Disconnected)"), comes back,
#             and the test picks it again: the second update reaches it whole
case_pedal_unplug() {
    local win line t0
    pedal_setup

    unplug_during_transfer transfer 100

    pedal_start restart
    start_program --file /mnt/in/pattern.syx
    win=$(wait_main_window "$file_title" 60) || fail "restart: no main window at 650 x 400, centred"
    pick_last_entry "$win" || fail "restart: could not pick the last entry of the output list"
    fact restart_list_first "$(cat /tmp/rec/list.txt)"
    click_update "$win"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact restart_first_status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' || check_failed "restart: the first update did not complete"
    kill -USR1 "$pedal_pid"
    click_help_after_unplug idle "$win"
    wait_until 30 pedal_gone || fail "restart: the pedal's port is still listed after the unplug"
    line=$(ocr_window "$win" | tr '\n' '|')
    fact restart_window_after_unplug "$line"
    printf '%s\n' "$line" | grep -q -i 'disconnected' || check_failed "restart: the list does not show (Disconnected) after the unplug"
    kill -USR2 "$pedal_pid"
    wait_until 60 pedal_listed || fail "restart: the pedal's port was not listed again within 60 s"
    t0=$(now_cs)
    pedal_find
    fact restart_replugged "card $pedal_card, output $pedal_output '$(pedal_port)'"
    line=$(ocr_window "$win" | tr '\n' '|')
    fact restart_window_after_replug "$line"
    printf '%s\n' "$line" | grep -q -i 'disconnected' || check_failed "restart: the list does not show (Disconnected) after the pedal came back"
    # The list follows a new port within 2 s.
    until_cs $((t0 + 200))
    pick_last_entry "$win" || fail "restart: could not pick the pedal again"
    fact restart_list_second "$(cat /tmp/rec/list.txt)"
    grep -q 'Pedal' /tmp/rec/list.txt || check_failed "restart: the list does not show the pedal when picked again"
    click_update "$win"
    line=$(wait_status "$win" 'Update (failed|completed)' 60)
    fact restart_second_status_line "$line"
    printf '%s\n' "$line" | grep -q 'Update completed' || check_failed "restart: the second update did not complete"
    # The same click with the pedal there, for comparison (not judged).
    close_measured restart "$win"
    wait_program_exit 10 || fail "restart: no exit status"
    fact restart_status "$program_status"
    pedal_stop
}

# The pedal unplugs during an unattended transfer (after message 100), is
# plugged in again at once, and is picked again at once (the list's last
# entry, as a user would), and the update button clicked. Closing the dead
# output waits in the kernel for up to 10 s, and the new pick asks the kernel
# about the new device meanwhile: the window must answer throughout (the
# program is the pick hook's, which prints each stretch of more than 100 ms in
# which its message thread made no timer call; none may reach 1 s), and the second update, the
# built-in image at full speed, reaches the pedal whole (the program then
# quits by itself, with 0).
case_pedal_replug() {
    local win line t_unplug t_unplug_cs t_start gaps longest frozen
    program_bin=/mnt/in/veltrava_pick_hook
    pedal_setup
    # It stops reading for 1 s before its last message, so that the kernel
    # still holds bytes for it when it goes: the close of the dead device then
    # waits out the kernel's drain (10 s), and the pedal comes back under the
    # same card meanwhile.
    pedal_start replug --stop-after 99 --stop-ms 1000 --unplug-after 100
    start_program --autoupdate --outputid "$pedal_output"
    win=$(wait_main_window "$main_title" 60) || fail "no main window at 650 x 400, centred"
    wait_until 120 pedal_said 'unplugged after' || fail "the pedal did not unplug"
    t_unplug=$(uptime_s)
    t_unplug_cs=$(now_cs)
    fact unplug_uptime "$t_unplug"
    kill -USR2 "$pedal_pid"
    wait_until 60 pedal_listed || fail "the pedal's port was not listed again within 60 s"
    pedal_find
    fact replugged "card $pedal_card, output $pedal_output '$(pedal_port)', listed $(( $(now_cs) - t_unplug_cs )) cs after the unplug"
    pick_last_entry "$win" || fail "could not pick the pedal again"
    fact list_when_picked "$(cat /tmp/rec/list.txt)"
    click_update "$win"
    t_start=$(uptime_s)
    fact second_click_uptime "$t_start"
    wait_program_exit 120 || { line=$(status_line "$win"); fail "the second update did not end the program within 120 s (status: $line)"; }
    fact program_said "$(grep -c 'message thread: [0-9]* ms without' /tmp/rec/program.log) gaps over 100 ms"
    grep 'message thread:' /tmp/rec/program.log | sed 's/^/FACT gap /'
    # The stretches that ended after the unplug, until the program ended. On
    # the emulated CPU opening the list or a device alone takes up to about
    # 130 ms (seen: 124 ms at the pick); a wait on the kernel's drain of the
    # dead device would last seconds (up to 10 s). Judged: none reaches 1 s.
    awk -v from="$t_unplug" '/ms without a call, until uptime/ && $NF + 0 >= from + 0 { n++; if ($3 + 0 > m) m = $3 + 0; if ($3 + 0 >= 1000) k++ }
                             END { print n + 0, m + 0, k + 0 }' /tmp/rec/program.log > /tmp/rec/gaps.txt
    read -r gaps longest frozen < /tmp/rec/gaps.txt
    fact gaps_after_unplug "$gaps over 100 ms, the longest $longest ms"
    [ "$frozen" -eq 0 ] || check_failed "the message thread went $longest ms without a call after the unplug: the window froze"
    pedal_mark 02
    pedal_stop
}

# Another program holds the pedal's raw MIDI port: the unattended update says
# so in a box and sends nothing; the program stays open and, its window
# closed, ends with status 3 (no transfer).
holder_has_port() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "/dev/snd/midiC${pedal_card}D0"; }
# A visible window of the program's with a title of its own: the box (the
# program may show it before its main window).
box_shown() {
    local w name
    for w in $(xdotool search --onlyvisible --pid "$(cat /tmp/rec/program.pid)" 2>/dev/null); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        [ -n "$name" ] || continue
        printf '%s\n' "$name" | grep -E -q "$main_title|$help_title" && continue
        echo "$w"
        return 0
    done
    return 1
}
box_gone() { ! box_shown > /dev/null; }
case_pedal_busy() {
    local holder win box text
    pedal_setup
    pedal_start busy
    pedal_mark 01
    sleep 1000 > "/dev/snd/midiC${pedal_card}D0" &
    holder=$!
    wait_until 10 holder_has_port "$holder" || fail "the port holder did not open the pedal's port"
    start_program --autoupdate --outputid "$pedal_output"
    if wait_until 60 box_shown > /dev/null; then
        box=$(box_shown)
        fact box_title "$(xdotool getwindowname "$box")"
        text=$(ocr_window "$box" | tr '\n' ' ' | tr -s ' ')
        fact box_text "$text"
        printf '%s\n' "$text" | grep -q -i 'in use by' || check_failed "the box does not say that the port is in use by another program"
        xdotool key --window "$box" Return
        wait_until 10 box_gone || click_close "$box" 20 box_gone || check_failed "the box did not close"
    else
        check_failed "no box within 60 s"
    fi
    if win=$(wait_main_window "$main_title" 30); then
        fact status_line "$(status_line "$win")"
        if program_running; then
            close_window "$win" || { program_threads; fail "the close button did not end the program"; }
        else
            check_failed "the program ended by itself"
        fi
    else
        check_failed "no main window"
        fact windows "$(for w in $(xdotool search --pid "$(cat /tmp/rec/program.pid)" 2>/dev/null); do printf '%s ' "$w:$(xdotool getwindowname "$w" 2>/dev/null)"; done)"
        program_threads
        kill "$(cat /tmp/rec/program.pid)"
    fi
    wait_program_exit 10 || fail "no exit status"
    # What the display check met: each refused try (its errno, what the X
    # library said), and whether the run went on without a window.
    fact display_check "$(grep '^Veltrava: \(display \|updating without a window\)' /tmp/rec/program.log | tr '\n' ' ')"
    if grep -q '^Veltrava: updating without a window' /tmp/rec/program.log; then
        check_failed "the program went on without a window: $(grep '^Veltrava: updating without a window' /tmp/rec/program.log)"
    fi
    kill "$holder"
    wait "$holder"
    pedal_mark 02
    pedal_stop
}

# The update without a window, with no display in its environment:
#   full    the built-in image at full speed, the pedal named with --output;
#           while it runs a second copy names the same pedal and is refused
#           as in use (3), the first going on untouched; then amidi -s -i 15
#           sends the same image to the same pedal, for the figures
#   sigint  Ctrl-C (SIGINT, twice) once 100 messages have arrived: it ends
#           with 2, what arrived whole but the last message, which the
#           second Ctrl-C may cut
#   window  the same update with the window (--autoupdate, the pedal named
#           with --output), for the figures: GNU time measures the full run,
#           amidi and this one
#   tmux    the full run in a terminal (tmux), read as a person sees it, mid-
#           transfer and at the end
#   plain   a start that needs the window: 5, and it says so
#   wait    --wait 60 with the pedal unplugged; the pedal is plugged in 3 s
#           after the start, and the update runs: every message whole, 0
pedal_messages() { grep -o ' F0' "$pedal_log" | wc -l; }
pedal_has_messages() { [ "$(pedal_messages)" -ge "$1" ]; }
# The program with no DISPLAY in its environment; run in the background, its
# process is the job's own, so that a signal to the job reaches it.
no_display=(env -u DISPLAY /mnt/in/Veltrava)
# GNU time's figures: seconds, user and system CPU seconds, peak resident KiB.
time_format=%e,%U,%S,%M
# An update without a window ends with its outcome, then, where a transfer
# began, a line of what the link was like ("495 messages in 8.0 s (...").
link_pattern='^[0-9]* \(of [0-9]* \)\?messages\? in [0-9.]* s'
outcome_line() { grep -v "$link_pattern" "$1" | tail -n 1; }
link_line() { tail -n 1 "$1" | grep "$link_pattern"; }
tmux_shows() { tmux capture-pane -p -t nowindow | grep -q -- "$1"; }
case_pedal_nowindow() {
    local t0 pid status before
    pedal_setup
    pedal_start nowindow
    pedal_mark 01
    before=$(pedal_messages)
    t0=$(now_cs)
    /usr/bin/time -f "$time_format" -o /tmp/rec/full.time \
        "${no_display[@]}" --no-window --output pedal > /tmp/rec/full.out 2> /tmp/rec/full.err &
    pid=$!
    wait_until 60 pedal_has_messages $((before + 20)) || fail "full: 20 messages did not arrive within 60 s"
    "${no_display[@]}" --no-window --output pedal > /tmp/rec/second.out 2> /tmp/rec/second.err
    fact second_status $?
    fact second_says "$(tr '\n' ' ' < /tmp/rec/second.err)"
    wait "$pid"
    fact full_status $?
    fact full_run_cs $(( $(now_cs) - t0 ))
    fact full_first_line "$(head -n 1 /tmp/rec/full.err)"
    fact full_lines "$(wc -l < /tmp/rec/full.err)"
    fact full_last_line "$(outcome_line /tmp/rec/full.err)"
    fact full_link_line "$(link_line /tmp/rec/full.err)"
    pedal_mark 02
    t0=$(now_cs)
    /usr/bin/time -f "$time_format" -o /tmp/rec/amidi.time \
        amidi -p "hw:$pedal_card,0" -s /mnt/in/builtin.syx -i 15 || check_failed "amidi -s -i 15 failed"
    fact amidi_i15_run_cs $(( $(now_cs) - t0 ))
    pedal_mark 03
    before=$(pedal_messages)
    "${no_display[@]}" --no-window --outputid "$pedal_output" > /tmp/rec/sigint.out 2> /tmp/rec/sigint.err &
    pid=$!
    wait_until 60 pedal_has_messages $((before + 100)) || fail "sigint: 100 messages did not arrive within 60 s"
    kill -INT "$pid"
    kill -INT "$pid"
    wait "$pid"
    fact sigint_status $?
    fact sigint_last_line "$(outcome_line /tmp/rec/sigint.err)"
    fact sigint_link_line "$(link_line /tmp/rec/sigint.err)"
    pedal_mark 04
    # The same update with the window, the pedal named as without one, for
    # the figures side by side.
    program_runner="/usr/bin/time -f $time_format -o /tmp/rec/window.time"
    t0=$(now_cs)
    start_program --autoupdate --output pedal
    wait_program_exit 120 || fail "window: the program did not end within 120 s"
    program_runner=""
    fact window_status "$program_status"
    fact window_run_cs $(( $(now_cs) - t0 ))
    pedal_mark 05
    # In a real terminal, as a person sees it: one line redrawn in place.
    pts_mounted
    tmux new-session -d -s nowindow -x 100 -y 12 \
        "env -u DISPLAY /mnt/in/Veltrava --no-window --output pedal; echo \"EXIT \$?\"; sleep 600" \
        || fail "tmux did not start"
    wait_until 60 tmux_shows ' messages .* left' || fail "tmux: no progress line within 60 s"
    tmux capture-pane -p -t nowindow > /tmp/rec/tmux-mid.txt
    wait_until 120 tmux_shows '^EXIT ' || fail "tmux: the update did not end within 120 s"
    tmux capture-pane -p -t nowindow > /tmp/rec/tmux-end.txt
    tmux kill-server
    fact tmux_mid "$(grep -v '^$' /tmp/rec/tmux-mid.txt | paste -sd '|')"
    fact tmux_end "$(grep -v '^$' /tmp/rec/tmux-end.txt | paste -sd '|')"
    pedal_mark 06
    "${no_display[@]}" > /tmp/rec/plain.out 2> /tmp/rec/plain.err
    fact plain_status $?
    fact plain_says "$(tr '\n' ' ' < /tmp/rec/plain.err)"
    pedal_stop
    "${no_display[@]}" --no-window --wait 60 --output pedal > /tmp/rec/wait.out 2> /tmp/rec/wait.err &
    pid=$!
    # The user plugs the pedal in a moment after starting the command.
    sleep 3
    pedal_start wait
    wait "$pid"
    fact wait_status $?
    fact wait_first_line "$(head -n 1 /tmp/rec/wait.err)"
    fact wait_last_line "$(outcome_line /tmp/rec/wait.err)"
    fact wait_link_line "$(link_line /tmp/rec/wait.err)"
    pedal_stop
}


# A port that any program may make, whose name holds what a terminal would
# obey (clear the screen and go home, set the title, return to the line's
# start, conceal what follows) and a byte that is not UTF-8. Made with perl on
# the sequencer's device (the VM has no compiler): the client's number, then
# SNDRV_SEQ_IOCTL_CREATE_PORT with a struct snd_seq_port_info (168 bytes) of a
# port that can be written and subscribed to, MIDI generic and an
# application's. The port lives while the process does; run it in the
# background, where it takes the place of its subshell.
names_port_name=$'Synth\e[2J\e[H\e]2;owned\a\rGone\xff\e[8m'
names_port_shown=$'Synth\\x1b[2J\\x1b[H\\x1b]2;owned\\x07\\x0dGone\xef\xbf\xbd\\x1b[8m'
names_port() {
    PORT_NAME="$names_port_name" exec perl -e '
        $| = 1;
        open (my $seq, "+<", "/dev/snd/seq") or die "open /dev/snd/seq: $!\n";
        my $id = pack ("i", 0);
        ioctl ($seq, 0x80045301, $id) or die "SNDRV_SEQ_IOCTL_CLIENT_ID: $!\n";
        my $info = pack ("C C a64 x2 I I i i i i i Q I C x59", unpack ("i", $id), 0, $ENV{PORT_NAME},
                         0x42, 0x100002, 16, 0, 0, 0, 0, 0, 0, 0);
        ioctl ($seq, 0xc0a85320, $info) or die "SNDRV_SEQ_IOCTL_CREATE_PORT: $!\n";
        print "ready\n";
        sleep;'
}
names_port_ready() { grep -q '^ready$' /tmp/rec/names-port.out; }
case_pedal_names() {
    local port_pid list_lines title
    pedal_setup
    pedal_start names
    names_port > /tmp/rec/names-port.out 2>&1 &
    port_pid=$!
    wait_until 20 names_port_ready || fail "the port was not made: $(cat /tmp/rec/names-port.out)"
    fact names_port "$(list_outputs | grep -a Synth | cat -v)"
    # The list as the program writes it: the name's characters, its bad byte
    # replaced, and no control byte but the tabs between the columns.
    env -u DISPLAY /mnt/in/Veltrava --list-outputs > /tmp/rec/names-list.txt 2> /tmp/rec/names-list.err
    fact names_list_status $?
    fact names_list "$(cat -v /tmp/rec/names-list.txt | paste -sd '|')"
    grep -qF -- "$names_port_shown" /tmp/rec/names-list.txt || check_failed "the list does not show the name's characters"
    tr -d '\t\n' < /tmp/rec/names-list.txt | LC_ALL=C grep -q '[[:cntrl:]]' && check_failed "a control byte is in the list"
    list_lines=$(wc -l < /tmp/rec/names-list.txt)
    pedal_mark 01
    # The list and an update of the pedal in a real terminal.
    pts_mounted
    tmux new-session -d -s nowindow -x 200 -y 40 \
        "env -u DISPLAY /mnt/in/Veltrava --list-outputs; echo \"LIST \$?\"; env -u DISPLAY /mnt/in/Veltrava --no-window --output pedal; echo \"EXIT \$?\"; sleep 600" \
        || fail "tmux did not start"
    wait_until 120 tmux_shows '^EXIT ' || fail "tmux: the update did not end within 120 s"
    tmux capture-pane -p -t nowindow > /tmp/rec/names-screen.txt
    title=$(tmux display-message -p -t nowindow '#{pane_title}')
    fact names_title "$title"
    tmux kill-server
    pedal_mark 02
    kill "$port_pid"
    fact names_screen "$(grep -v '^$' /tmp/rec/names-screen.txt | cat -v | paste -sd '|')"
    # Nothing on the screen moved: the list from its first line as written
    # (its tabs as the terminal sets them: the replacement character, one
    # column of three bytes, as one byte), then the update's lines.
    head -n "$list_lines" /tmp/rec/names-screen.txt | LC_ALL=C sed 's/\xef\xbf\xbd/?/g; s/ *$//' > /tmp/rec/names-screen-list.txt
    LC_ALL=C sed 's/\xef\xbf\xbd/?/g' /tmp/rec/names-list.txt | expand | sed 's/ *$//' | cmp -s - /tmp/rec/names-screen-list.txt \
        || check_failed "the screen's first lines are not the list"
    sed -n "$((list_lines + 1))p" /tmp/rec/names-screen.txt | grep -q '^LIST 0$' || check_failed "the list's status is not the line after it"
    sed -n "$((list_lines + 2))p" /tmp/rec/names-screen.txt | grep -q '^Updating the pedal on the MIDI output "Pedal' \
        || check_failed "the update's first line does not follow"
    grep -q '^Update completed$' /tmp/rec/names-screen.txt || check_failed "the screen does not say that the update completed"
    grep -q '^EXIT 0$' /tmp/rec/names-screen.txt || check_failed "the update's status is not 0"
    [ "$title" != owned ] || check_failed "the name set the terminal's title"
    pedal_stop
}


# Two pedals on one computer, each updated by its own copy without a window at
# the same time: the emulated pedal (gadgetfs) and a second one, the kernel's
# MIDI gadget (bench_start), each named by its own --output text.
case_pedal_pair() {
    local pid_a pid_b t0
    modprobe dummy_hcd num=2 || fail "modprobe dummy_hcd num=2"
    # The second pedal first, on the second controller: gadgetfs then serves
    # the first one.
    bench_start
    pedal_setup
    pedal_start pair
    record_outputs
    pedal_mark 01
    bench_mark 01
    t0=$(now_cs)
    "${no_display[@]}" --no-window --output pedal > /tmp/rec/a.out 2> /tmp/rec/a.err &
    pid_a=$!
    "${no_display[@]}" --no-window --output "bench unit" > /tmp/rec/b.out 2> /tmp/rec/b.err &
    pid_b=$!
    wait "$pid_a"
    fact a_status $?
    fact a_run_cs $(( $(now_cs) - t0 ))
    wait "$pid_b"
    fact b_status $?
    fact b_run_cs $(( $(now_cs) - t0 ))
    fact a_said "$(head -n 1 /tmp/rec/a.err) ... $(tail -n 1 /tmp/rec/a.err)"
    fact b_said "$(head -n 1 /tmp/rec/b.err) ... $(tail -n 1 /tmp/rec/b.err)"
    pedal_mark 02
    bench_mark 02
    pedal_stop
}

#------------------------------------------------------------------------------
# The update without a window as people run it from a terminal:
#   user    a desktop user (not root, in group audio) runs --wait 60 --output
#           pedal and plugs the pedal in once the program says that it waits.
#           The pedal's device nodes are root's (0600) for half a second after
#           they appear, while its sequencer port is already listed, until
#           the udev stand-in (below) gives them to the audio group: the
#           update must wait that out and then send every message whole, 0
#   sigint  Ctrl-C (SIGINT, once) just as the pedal stops reading for 2 s
#           after message 30 (the kernel then holds messages for it): it ends
#           with 2, and the count its last progress line shows is what
#           reached the pedal, every message whole and in order
#   sighup  the same with SIGHUP (the terminal's session closed)
#   noname  no output named, the pedal being the one hardware output (the
#           VirMIDI card is unloaded first): every message whole, 0
# The stops run on a terminal (script), whose redrawn line always shows the
# count at the end.

user_name=veltrava-user
user_home=/tmp/home-user

# A user of the desktop: a passwd and a group file of the case's own, bound
# over the read-only root's.
make_user() {
    cp /etc/passwd /tmp/passwd && cp /etc/group /tmp/group || fail "cannot copy passwd and group"
    echo "$user_name:x:1000:1000:Desktop user:$user_home:/bin/bash" >> /tmp/passwd
    echo "$user_name:x:1000:" >> /tmp/group
    sed -i "s/^\(audio:x:[0-9]*:\)\(.\+\)$/\1\2,$user_name/; s/^\(audio:x:[0-9]*:\)$/\1$user_name/" /tmp/group
    mount --bind /tmp/passwd /etc/passwd && mount --bind /tmp/group /etc/group || fail "cannot bind passwd and group"
    mkdir -p "$user_home" && chown 1000:1000 "$user_home"
    as_user=(setpriv --reuid="$user_name" --regid=audio --init-groups env HOME="$user_home" USER="$user_name")
    fact user "$("${as_user[@]}" id)"
}

# The udev stand-in. The kernel makes each node under /dev/snd root:root 0600;
# on a desktop udev then gives it to the audio group. Here a node still in
# root's group goes to group audio, mode 0660, half a second after this loop
# first saw it; those there when it starts (the sequencer's among them) at
# once, as at boot. Each change is logged: when the node was first seen and
# given, its mode before, and whether the pedal's sequencer port was listed
# then (a program could see the port but not open it).
udev_log=/tmp/rec/udev.log
udev_stand_in() {
    local -A seen
    local f up now mode listed at_boot=1
    while :; do
        read -r up _ < /proc/uptime
        now=$(( 10#${up%.*} * 100 + 10#${up#*.} ))
        for f in /dev/snd/*; do
            [ -c "$f" ] && [ -G "$f" ] || continue
            [ -n "${seen[$f]:-}" ] || seen[$f]=$now
            [ "$at_boot" = 1 ] || [ $(( now - seen[$f] )) -ge 50 ] || continue
            mode=$(stat -c %a "$f")
            listed=no
            grep -q '"Pedal' /proc/asound/seq/clients && listed=yes
            chgrp audio "$f" && chmod 0660 "$f"
            echo "${f#/dev/snd/} appeared_cs=${seen[$f]} given_cs=$now mode_before=$mode pedal_port_listed=$listed$([ "$at_boot" = 1 ] && echo ' at_boot')" >> "$udev_log"
            unset "seen[$f]"
        done
        at_boot=0
        sleep 0.1
    done
}
udev_gave() { grep -q "^$1 " "$udev_log" 2>/dev/null; }

# run_bg LABEL COMMAND...: runs COMMAND in the background; its pid goes to
# /tmp/rec/LABEL.pid, its exit status and the uptime of its end to
# /tmp/rec/LABEL.exit.
run_bg() {
    local label="$1"
    shift
    rm -f "/tmp/rec/$label.exit"
    # The exit file appears whole (renamed into place): bg_ended may look
    # between the shell's making a file and its writing to it.
    ( "$@" &
      echo $! > "/tmp/rec/$label.pid"
      wait $!
      echo "$? $(uptime_s)" > "/tmp/rec/$label.exit.new"
      mv "/tmp/rec/$label.exit.new" "/tmp/rec/$label.exit" ) &
}
bg_ended() { [ -f "/tmp/rec/$1.exit" ]; }
# wait_bg LABEL SECONDS: notes LABEL_status once it ended, or kills it and
# fails.
wait_bg() {
    if ! wait_until "$2" bg_ended "$1"; then
        [ -f "/tmp/rec/$1.pid" ] && kill -KILL "$(cat "/tmp/rec/$1.pid")"
        fail "$1: the program did not end within $2 s"
    fi
    read -r bg_status _ < "/tmp/rec/$1.exit"
    fact "$1_status" "$bg_status"
}

# The lines a run printed on a terminal, each redrawing of the progress line
# as a line of its own: the carriage returns as line ends, the erasing
# escapes and script's own opening and closing lines gone.
terminal_lines() { tr '\r' '\n' < "$1" | sed 's/\x1b\[K//g' | grep -v -e '^$' -e '^Script started on ' -e '^Script done on '; }

# stop_run LABEL SIGNAL [TIMES]: the built-in image to a pedal that stops
# reading for 2 s after message 30 (the mark before the run is its first), on
# a terminal; the signal once the pedal has stopped, TIMES times (1 unless
# given) 0.2 s apart, as a closed terminal window sends SIGHUP twice.
stop_run() {
    local label="$1" signal="$2" times="${3:-1}" t0 landed signalled resumed
    pedal_start "$label" --stop-after 31 --stop-ms 2000
    pedal_mark 01
    t0=$(now_cs)
    run_bg "$label" script -qefc "echo \$\$ > /tmp/rec/$label.program; exec env -u DISPLAY /mnt/in/Veltrava --no-window --output pedal" \
        "/tmp/rec/$label.tty" < /dev/null > /dev/null 2> "/tmp/rec/$label.script-err"
    wait_until 60 pedal_said 'stopped reading' || fail "$label: the pedal did not stop reading within 60 s"
    kill "-$signal" "$(cat "/tmp/rec/$label.program")"
    read -r signalled _ < /proc/uptime
    while [ "$times" -gt 1 ]; do
        sleep 0.2
        kill "-$signal" "$(cat "/tmp/rec/$label.program")" 2>/dev/null
        times=$((times - 1))
    done
    wait_bg "$label" 60
    fact "${label}_run_cs" $(( $(now_cs) - t0 ))
    # Whether the signal came before the pedal read again, on the pedal's
    # clock (CLOCK_MONOTONIC; the uptime is the same clock here, no suspend),
    # and how many of the program's messages it had taken by then.
    resumed=$(grep -m 1 'resumed reading' "$pedal_err" | awk '{ print $2 }')
    landed=$(awk -v s="$signalled" -v r="$resumed" 'BEGIN { print (r != "" && s + 0 < r + 0) ? "yes" : "no" }')
    fact "${label}_in_pause" "$landed"
    fact "${label}_signalled" "at uptime $signalled, the pedal stopped at $(grep -m 1 'stopped reading' "$pedal_err" | awk '{ print $2 }') and resumed at $resumed"
    fact "${label}_at_pedal_when_signalled" "$(awk -v s="$signalled" '$1 + 0 < s + 0 && / F0/' "$pedal_log" | grep -v -c 'F0 7D 7F 01 F7')"
    terminal_lines "/tmp/rec/$label.tty" > "/tmp/rec/$label.lines"
    fact "${label}_progress" "$(grep '/[0-9]* messages' "/tmp/rec/$label.lines" | tail -n 1)"
    fact "${label}_count" "$(grep -o '[0-9]*/[0-9]* messages' "/tmp/rec/$label.lines" | tail -n 1 | cut -d/ -f1)"
    grep -v '/[0-9]* messages' "/tmp/rec/$label.lines" | sed "s/^/FACT ${label}_said /"
    fact "${label}_last_line" "$(tail -n 1 "/tmp/rec/$label.lines")"
    pedal_mark 02
}

case_pedal_user() {
    local t0 udev_pid node
    pedal_setup
    # VirMIDI's ports are a card's too: without it the pedal is the one
    # hardware output.
    aconnect -x
    rmmod snd_virmidi || fail "cannot unload snd-virmidi"
    make_user
    # The stops below run in script's terminals.
    pts_mounted
    udev_stand_in &
    udev_pid=$!
    wait_until 10 udev_gave seq || fail "the udev stand-in did not give /dev/snd/seq to the audio group"

    t0=$(now_cs)
    run_bg user "${as_user[@]}" /mnt/in/Veltrava --no-window --wait 60 --output pedal \
        > /tmp/rec/user.out 2> /tmp/rec/user.err < /dev/null
    wait_until 30 grep -q '^Waiting up to' /tmp/rec/user.err || fail "user: the program did not say that it waits"
    pedal_start user
    node="midiC${pedal_card}D0"
    # Its work done once the pedal's raw MIDI device and its card's control
    # device (which opening the raw device needs too) are given: it does not
    # run beside the transfer.
    wait_until 10 udev_gave "$node" || check_failed "user: the udev stand-in did not give $node"
    wait_until 10 udev_gave "controlC${pedal_card}" || check_failed "user: the udev stand-in did not give controlC${pedal_card}"
    kill "$udev_pid"
    wait "$udev_pid"
    wait_bg user 120
    fact user_run_cs $(( $(now_cs) - t0 ))
    fact user_node "$node"
    sed 's/^/FACT udev /' "$udev_log"
    # alsa-lib's own complaints while the device was refused, for the record.
    fact user_alsa_lines "$(grep -c '^ALSA lib' /tmp/rec/user.err)"
    fact user_first_line "$(head -n 1 /tmp/rec/user.err)"
    fact user_last_line "$(tail -n 1 /tmp/rec/user.err)"
    pedal_stop

    stop_run sigint INT
    pedal_stop
    stop_run sighup HUP

    fact hardware_outputs "$(aconnect -l | grep -c 'type=kernel,card=')"
    record_outputs
    t0=$(now_cs)
    run_bg noname env -u DISPLAY /mnt/in/Veltrava --no-window --json > /tmp/rec/noname.out 2> /tmp/rec/noname.err < /dev/null
    wait_bg noname 120
    fact noname_run_cs $(( $(now_cs) - t0 ))
    fact noname_first_line "$(head -n 1 /tmp/rec/noname.err)"
    fact noname_last_line "$(tail -n 1 /tmp/rec/noname.err)"
    fact noname_outcome_line "$(grep -x 'Update completed' /tmp/rec/noname.err)"
    # What --json wrote on standard output, a line each.
    fact noname_json_lines "$(wc -l < /tmp/rec/noname.out)"
    sed 's/^/FACT noname_json /' /tmp/rec/noname.out
    pedal_mark 03
    pedal_stop
}

# A repair bench: one run of --repeat 3 for three pedal sessions, one after
# another, each plugged in while the run waits for it:
#   bench1  takes everything; it stays plugged in for 10 s after its update,
#           which must not start a second one
#   bench2  stops reading for 3 s after message 200: the update waits, then
#           completes
#   bench3  unplugs itself after message 100: the update fails
# then a run of --repeat 0 stopped with Ctrl-C while it waits, with nothing
# plugged in. The runs keep a log (--log) and write JSON (--json).
bench_said() { grep -q -- "$1" /tmp/rec/repeat.err; }
bench_said_times() { [ "$(grep -c -- "$1" /tmp/rec/repeat.err)" -ge "$2" ]; }
case_pedal_bench() {
    local t0 before
    pedal_setup
    rm -f /tmp/rec/repeat.jsonl
    t0=$(now_cs)
    run_bg repeat env -u DISPLAY /mnt/in/Veltrava --no-window --repeat 3 --output pedal \
        --log /tmp/rec/repeat.jsonl --json > /tmp/rec/repeat.out 2> /tmp/rec/repeat.err < /dev/null
    wait_until 30 bench_said 'Pedal 1 of 3: waiting' || fail "bench: the run did not say that it waits for pedal 1"

    pedal_start bench1
    wait_until 120 bench_said 'to go (unplugged' || fail "bench: pedal 1's update did not end within 120 s"
    fact bench1_taken "$(pedal_messages)"
    # Left plugged in: no second update within 10 s.
    before=$(pedal_messages)
    if wait_until 10 bench_said 'Pedal 2: updating'; then
        check_failed "bench: pedal 1, still plugged in, was updated again"
    fi
    fact bench1_taken_10s_later "$(pedal_messages) (before: $before)"
    pedal_stop

    wait_until 30 bench_said 'Pedal 2 of 3: waiting' || fail "bench: the run did not wait for pedal 2 once pedal 1 had gone"
    pedal_start bench2 --stop-after 200 --stop-ms 3000
    wait_until 120 bench_said_times 'to go (unplugged' 2 || fail "bench: pedal 2's update did not end within 120 s"
    pedal_stop

    wait_until 30 bench_said 'Pedal 3 of 3: waiting' || fail "bench: the run did not wait for pedal 3 once pedal 2 had gone"
    # Plugged in without waiting for it to be listed: the waiting run sends
    # its 100 messages, and the pedal is gone again, before a look at the
    # lists would find it.
    pedal_plug bench3 --unplug-after 100
    wait_bg repeat 120
    fact bench_run_cs $(( $(now_cs) - t0 ))
    pedal_stop

    sed 's/^/FACT bench_said /' /tmp/rec/repeat.err | grep -v '/[0-9]* messages'
    sed 's/^/FACT bench_log /' /tmp/rec/repeat.jsonl
    fact bench_log_lines "$(wc -l < /tmp/rec/repeat.jsonl)"
    fact bench_json_lines "$(wc -l < /tmp/rec/repeat.out)"
    fact bench_json_ends "$(grep -c '^{"event": "end", ' /tmp/rec/repeat.out)"

    # Ctrl-C while waiting: it ends at once, with nothing sent.
    run_bg benchstop env -u DISPLAY /mnt/in/Veltrava --no-window --repeat 0 --output pedal \
        > /tmp/rec/benchstop.out 2> /tmp/rec/benchstop.err < /dev/null
    wait_until 30 grep -q 'Pedal 1: waiting' /tmp/rec/benchstop.err || fail "benchstop: the run did not say that it waits"
    t0=$(now_cs)
    kill -INT "$(cat /tmp/rec/benchstop.pid)"
    wait_bg benchstop 30
    fact benchstop_end_cs $(( $(now_cs) - t0 ))
    fact benchstop_last_line "$(tail -n 1 /tmp/rec/benchstop.err)"
}


#------------------------------------------------------------------------------
# The pedal among other USB MIDI devices, as a production line's bench meets
# it. The other device is the kernel's MIDI gadget ("Bench Unit", on the
# second USB controller), which takes whatever comes; the pedal is on the
# first.
#   none    the other device plugged in before a --no-window --wait 5 run that
#           names no output: never taken: nothing sent, 3, and the words name
#           it as there before the start
#   other   the same with --wait 60, the pedal plugged in after the start: the
#           pedal gets every message whole, the other device nothing, 0
#   list    --list-outputs, text and JSON: each device's USB port
#   socket  a bench (--repeat 1) that names the pedal's socket (--output
#           usb:PORT), both plugged in: the pedal updated, the other device
#           nothing, 0; then the other device's socket: it gets the image,
#           the pedal nothing
# listed_usb TEXT: the USB port that --list-outputs gives the output whose
# listed name holds TEXT.
listed_usb() { /mnt/in/Veltrava --list-outputs 2>/dev/null | awk -F'\t' -v t="$1" 'index($2, t) && $5 ~ /^usb:/ { print substr($5, 5); exit }'; }
case_pedal_sockets() {
    local pedal_usb other_usb
    modprobe dummy_hcd num=2 || fail "modprobe dummy_hcd num=2"
    bench_start
    pedal_setup
    record_outputs
    bench_mark 01
    run_bg none "${no_display[@]}" --no-window --wait 5 > /tmp/rec/none.out 2> /tmp/rec/none.err < /dev/null
    wait_bg none 60
    fact none_said "$(paste -sd '|' /tmp/rec/none.err)"

    run_bg other "${no_display[@]}" --no-window --wait 60 > /tmp/rec/other.out 2> /tmp/rec/other.err < /dev/null
    wait_until 30 grep -q '^Waiting up to' /tmp/rec/other.err || fail "other: the program did not say that it waits"
    pedal_start other
    wait_bg other 120
    fact other_first_line "$(head -n 1 /tmp/rec/other.err)"
    fact other_said "$(paste -sd '|' /tmp/rec/other.err | sed 's/|[^|]*messages [^|]*left[^|]*//g')"
    fact other_last_line "$(outcome_line /tmp/rec/other.err)"
    pedal_mark 03
    bench_mark 02

    /mnt/in/Veltrava --list-outputs > /tmp/rec/list.txt 2>&1
    sed 's/^/FACT list /' /tmp/rec/list.txt
    fact list_json "$(/mnt/in/Veltrava --list-outputs --json 2>/dev/null)"
    pedal_usb=$(listed_usb Pedal)
    other_usb=$(listed_usb 'Bench Unit')
    fact pedal_usb "$pedal_usb"
    fact other_usb "$other_usb"
    [ -n "$pedal_usb" ] && [ -n "$other_usb" ] || fail "list: no USB port for the pedal ('$pedal_usb') or the other device ('$other_usb')"

    run_bg socket "${no_display[@]}" --no-window --repeat 1 --output "usb:$pedal_usb" > /tmp/rec/socket.out 2> /tmp/rec/socket.err < /dev/null
    wait_bg socket 120
    fact socket_first_line "$(head -n 2 /tmp/rec/socket.err | tail -n 1)"
    fact socket_last_line "$(tail -n 1 /tmp/rec/socket.err)"
    pedal_mark 04
    bench_mark 03
    run_bg socket2 "${no_display[@]}" --no-window --repeat 1 --output "usb:$other_usb" > /tmp/rec/socket2.out 2> /tmp/rec/socket2.err < /dev/null
    wait_bg socket2 120
    fact socket2_first_line "$(head -n 2 /tmp/rec/socket2.err | tail -n 1)"
    fact socket2_last_line "$(tail -n 1 /tmp/rec/socket2.err)"
    pedal_mark 05
    bench_mark 04
    pedal_stop
}

#------------------------------------------------------------------------------
# Stops as a shell sees them, and a bench's log on /dev/null:
#   hup2    SIGHUP twice, 0.2 s apart (a closed terminal window: the shell's
#           and the kernel's), while the pedal has stopped reading: one stop,
#           never the second request that cuts: what was counted as sent
#           arrives whole, the count said is the pedal's, and the run ends by
#           SIGHUP (129)
#   loop    a shell loop of two updates in a terminal (tmux), Ctrl-C during
#           the first: the updater ends by SIGINT, and so the loop ends; the
#           second update never starts
#   devnull --repeat 2 --log /dev/null, two pedals one after the other: both
#           updated, 0
loop_logged() { grep -q "$1" /tmp/rec/loop.log 2>/dev/null; }
loop_pane_dead() { [ "$(tmux display-message -p -t loop '#{pane_dead}' 2>/dev/null)" = 1 ]; }
bench_said_in() { grep -q -- "$2" "/tmp/rec/$1.err"; }
bench_said_in_times() { [ "$(grep -c -- "$2" "/tmp/rec/$1.err")" -ge "$3" ]; }
case_pedal_stops() {
    local before
    pedal_setup
    pts_mounted
    stop_run hup2 HUP 2
    pedal_stop

    pedal_start loop
    pedal_mark 01
    before=$(pedal_messages)
    cat > /tmp/rec/loop.sh <<'LOOP'
for run in 1 2; do
    echo "run $run started" >> /tmp/rec/loop.log
    env -u DISPLAY /mnt/in/Veltrava --no-window --output pedal 2> "/tmp/rec/loop-$run.err"
    echo "run $run ended with $?" >> /tmp/rec/loop.log
done
echo "loop ended" >> /tmp/rec/loop.log
LOOP
    rm -f /tmp/rec/loop.log
    tmux start-server \; set-option -g remain-on-exit on \; \
        new-session -d -s loop -x 100 -y 12 "exec bash /tmp/rec/loop.sh" || fail "tmux did not start"
    wait_until 60 pedal_has_messages $((before + 50)) || fail "loop: 50 messages did not arrive within 60 s"
    tmux send-keys -t loop C-c
    wait_until 60 loop_pane_dead || fail "loop: the shell did not end within 60 s of Ctrl-C"
    fact loop_log "$(paste -sd '|' /tmp/rec/loop.log)"
    fact loop_last_line "$(outcome_line /tmp/rec/loop-1.err)"
    tmux kill-server
    pedal_mark 02
    pedal_stop

    run_bg devnull "${no_display[@]}" --no-window --repeat 2 --output pedal --log /dev/null \
        > /tmp/rec/devnull.out 2> /tmp/rec/devnull.err < /dev/null
    wait_until 30 bench_said_in devnull 'Pedal 1 of 2: waiting' || fail "devnull: the run did not say that it waits for pedal 1"
    pedal_start devnull1
    wait_until 120 bench_said_in devnull 'to go (unplugged' || fail "devnull: pedal 1's update did not end within 120 s"
    pedal_stop
    wait_until 30 bench_said_in devnull 'Pedal 2 of 2: waiting' || fail "devnull: the run did not wait for pedal 2"
    pedal_start devnull2
    wait_bg devnull 120
    pedal_stop
    grep -v '/[0-9]* messages' /tmp/rec/devnull.err | sed 's/^/FACT devnull_said /'
}

#------------------------------------------------------------------------------
# The bench's soak, run by hand (tests/system/soak-bench.sh), not by ctest: one
# --repeat 0 --log run over many pedal sessions, each drawn at random: a
# normal pedal, one that stops reading for 0.5-5 s at a random message, or
# one unplugged at a random message. The sessions' count is in
# /mnt/in/soak-sessions (100 when missing), the random seed in soak-seed.
soak_said_times() { [ "$(grep -c -- "$1" /tmp/rec/soak.err)" -ge "$2" ]; }
case_pedal_soak() {
    local sessions=100 seed=$$ i kind at ms ended=0
    [ -f /mnt/in/soak-sessions ] && sessions=$(cat /mnt/in/soak-sessions)
    [ -f /mnt/in/soak-seed ] && seed=$(cat /mnt/in/soak-seed)
    RANDOM=$seed
    fact soak_seed "$seed"
    fact soak_sessions "$sessions"
    pedal_setup
    rm -f /tmp/rec/soak.jsonl
    run_bg soak "${no_display[@]}" --no-window --repeat 0 --output pedal --log /tmp/rec/soak.jsonl \
        > /tmp/rec/soak.out 2> /tmp/rec/soak.err < /dev/null
    for i in $(seq 1 "$sessions"); do
        wait_until 60 grep -q "^Pedal $i: waiting" /tmp/rec/soak.err || fail "soak: the run did not wait for pedal $i"
        at=$(( RANDOM % 495 + 1 ))
        ms=0
        case $(( RANDOM % 3 )) in
            0) kind=normal; pedal_plug "soak$i" ;;
            1) kind=pause; ms=$(( 500 + RANDOM % 4501 )); pedal_plug "soak$i" --stop-after "$at" --stop-ms "$ms"; kind="pause $ms ms after $at" ;;
            2) kind="unplug after $at"; pedal_plug "soak$i" --unplug-after "$at" ;;
        esac
        fact soak_session "$i $kind"
        # Its update ends (the record is written before the line that waits
        # for the pedal to go, or for the next).
        wait_until 180 soak_said_times 'messages in [0-9.]* s' "$i" || fail "soak: pedal $i's update did not end within 180 s"
        # A pedal still there reads what its USB side took before it is
        # unplugged, as one does before a technician pulls it: one that
        # paused at the last message still holds it in its buffer when the
        # updater has seen it leave (the check judges what it took).
        case $kind in
            normal | pause*) wait_until $(( ms / 1000 + 10 )) pedal_has_messages 495 || true ;;
        esac
        pedal_stop > /dev/null
    done
    wait_until 60 grep -q "^Pedal $((sessions + 1)): waiting" /tmp/rec/soak.err || fail "soak: the run did not wait for the next pedal"
    kill -INT "$(cat /tmp/rec/soak.pid)"
    wait_bg soak 60
    fact soak_records "$(wc -l < /tmp/rec/soak.jsonl)"
    fact soak_last_line "$(tail -n 1 /tmp/rec/soak.err)"
}
