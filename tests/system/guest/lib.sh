# Helpers for the guest side of the system tests (sourced by boot.sh, after
# window_helpers.sh, which brings now_cs, wait_until and the window helpers).
#
# Output conventions, read by the host:
#   FACT name value...   a measured value or an observation
#   FAIL: reason         the case failed (the script then ends)
# Every wait is a bounded poll on a condition.

ocr_seq=0

fact() { echo "FACT $*"; }
fail() { echo "FAIL: $*"; click_report; exit 1; }

# On a failed check after a click: what the last click aimed from, where the
# pointer is and which window is under it, and that window's geometry now.
click_report() {
    local X Y SCREEN WINDOW
    [ -n "${last_click:-}" ] || return 0
    fact last_click "$last_click"
    fact clicked_window_now "$(xdotool getwindowgeometry "$last_click_window" 2>/dev/null | tr '\n' ' ' | tr -s ' ')"
    eval "$(xdotool getmouselocation --shell 2>/dev/null)" || return 0
    fact pointer "($X, $Y) over window ${WINDOW:-none} '$(xdotool getwindowname "$WINDOW" 2>/dev/null)'"
    fact window_under_pointer "$(xdotool getwindowgeometry "$WINDOW" 2>/dev/null | tr '\n' ' ' | tr -s ' ')"
}
note() { echo "guest: $*"; }

uptime_s() { local up; read -r up _ < /proc/uptime; echo "$up"; }

#------------------------------------------------------------------------------
# ALSA: "Midi Through Port-0" (14:0) is routed into "VirMIDI 0-0" (16:0), whose
# raw side hw:0,0 the kernel time-stamps for amidi. "VirMIDI 0-1" (17:0) is
# routed into Midi Through: what amidi writes to hw:0,1 takes the same way to
# the recorders as what the updater sends to Midi Through.
setup_alsa() {
    local clients
    modprobe snd-seq-dummy || fail "modprobe snd-seq-dummy"
    modprobe snd-virmidi midi_devs=2 || fail "modprobe snd-virmidi"
    clients="$(aconnect -o)"
    grep -q "^client 14: 'Midi Through'" <<< "$clients" || fail "no Midi Through client at 14"
    grep -q "^client 16: 'Virtual Raw MIDI 0-0'" <<< "$clients" || fail "no VirMIDI 0-0 client at 16"
    grep -q "^client 17: 'Virtual Raw MIDI 0-1'" <<< "$clients" || fail "no VirMIDI 0-1 client at 17"
    aconnect 14:0 16:0 || fail "aconnect 14:0 16:0"
    aconnect 17:0 14:0 || fail "aconnect 17:0 14:0"
}

# The MIDI outputs in the order in which JUCE lists them (clients and ports in
# ascending order, every port that accepts subscriptions for writing).
list_outputs() {
    aconnect -o | awk '/^client [0-9]+:/ { c = $2; sub(":", "", c) }
                       /^ +[0-9]+ / { p = $1; n = $0; sub(/^ +[0-9]+ +\x27/, "", n); sub(/ *\x27.*$/, "", n); print c ":" p, n }'
}

# Xvfb writes its display number to the -displayfd file once it takes clients.
x_ready() { [ -s /tmp/rec/xvfb.ready ]; }

# Xvfb starts in the background while the MIDI side is set up; start_program
# waits for it.
start_x() {
    x_start_cs=$(now_cs)
    Xvfb :1 -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3> /tmp/rec/xvfb.ready > /tmp/rec/xvfb.log 2>&1 &
    export DISPLAY=:1
}
wait_x() {
    if x_ready; then
        fact xvfb_ready "within $(( $(now_cs) - x_start_cs ))" cs
        return 0
    fi
    wait_until 60 x_ready || fail "Xvfb did not start"
    fact xvfb_ready_after_cs $(( $(now_cs) - x_start_cs ))
}

#------------------------------------------------------------------------------
# Recorders: aseqdump on Midi Through's output (each event whole, in hex) and
# rawmidi_recorder reading hw:0,0 in amidi's format, each message with the
# kernel's monotonic time stamp of its arrival there (amidi -T would stamp
# the time it reads it, which its scheduling delays).
# A recorder is ready once it has the port open and set up: each says so on
# its first line.
aseqdump_ready() { grep -q '^Waiting for data' /tmp/rec/aseqdump.log 2>/dev/null; }
rawmidi_ready() { grep -q '^# recording' /tmp/rec/rawmidi.log 2>/dev/null; }

start_recorders() {
    stdbuf -oL aseqdump -p 14:0 > /tmp/rec/aseqdump.log 2>&1 &
    /mnt/in/rawmidi_recorder /dev/snd/midiC0D0 > /tmp/rec/rawmidi.log 2> /tmp/rec/rawmidi.err &
    wait_until 20 aseqdump_ready || fail "aseqdump did not start"
    wait_until 20 rawmidi_ready || { cat /tmp/rec/rawmidi.err; fail "rawmidi_recorder did not set up hw:0,0"; }
    mark 01 || fail "the recorders did not see the first mark"
}

# mark NN: sends F0 7D 7F NN F7 into Midi Through (from hw:0,1) until every
# running recorder has logged it. Everything that reached Midi Through before
# it is then in the logs; the host reads the messages between two marks.
seen_mark() {
    local f
    for f in /tmp/rec/aseqdump.log /tmp/rec/rawmidi.log; do
        [ -f "$f" ] || continue
        case "$f" in
            *aseqdump*) grep -q "F0 7D 7F $1 F7" "$f" || return 1 ;;
            *) grep -q "F07D7F$1F7" "$f" || return 1 ;;
        esac
    done
}
mark() {
    local try
    for try in 1 2 3 4 5 6 7 8 9 10; do
        amidi -p hw:0,1 -S "F0 7D 7F $1 F7" || return 1
        wait_until 3 seen_mark "$1" && return 0
    done
    return 1
}

count_sysex() { grep -c 'System exclusive' "$1" 2>/dev/null || true; }

#------------------------------------------------------------------------------
# The updater. A wrapper notes its exit status and the time of its exit.
# program_runner runs program_bin when set (wine for the Windows program).
program_bin=/mnt/in/Veltrava
program_runner=""
start_program() {
    wait_x
    note "starting ${program_runner:+$program_runner }${program_bin##*/} $*"
    rm -f /tmp/rec/program.exit /tmp/rec/program.pid
    ( cd /tmp || exit
      $program_runner "$program_bin" "$@" &
      echo $! > /tmp/rec/program.pid
      wait $!
      status=$?
      echo "$status $(uptime_s)" > /tmp/rec/program.exit ) > /tmp/rec/program.log 2>&1 &
    program_start_cs=$(now_cs)
    fact program_start_uptime "$(uptime_s)"
}
program_ended() { [ -f /tmp/rec/program.exit ]; }
program_running() { ! program_ended; }

# wait_program_exit SECONDS: sets program_status and program_exit_uptime.
wait_program_exit() {
    wait_until "$1" program_ended || return 1
    read -r program_status program_exit_uptime < /tmp/rec/program.exit
    fact program_status "$program_status"
    fact program_exit_uptime "$program_exit_uptime"
}

# close_window WINDOW: closes the program's window with its close button
# (at most 20 s).
close_window() { click_close "$1" 20 program_ended; }

#------------------------------------------------------------------------------
# OCR by the host: the guest leaves a screenshot in /mnt/ocr/N.xwd, the host
# answers with the text in /mnt/ocr/N.txt.
ocr_answered() { [ -f "/mnt/ocr/$1.txt" ]; }
# The request number lives in a file: ocr_window often runs in a subshell
# ($(...), pipes), where a shell variable's increment would be lost and the
# next request would find the old answer.
next_ocr_seq() {
    ocr_seq=$(( $(cat /tmp/rec/ocr.seq 2>/dev/null || echo 0) + 1 ))
    echo "$ocr_seq" > /tmp/rec/ocr.seq
}
ocr_window() {
    next_ocr_seq
    xwd -silent -id "$1" > "/mnt/ocr/$ocr_seq.part" || return 1
    mv "/mnt/ocr/$ocr_seq.part" "/mnt/ocr/$ocr_seq.xwd"
    wait_until 60 ocr_answered "$ocr_seq" || return 1
    cat "/mnt/ocr/$ocr_seq.txt"
}

# The status line as OCR reads it: the line that begins "Update progress".
status_line() {
    ocr_window "$1" | tr -s ' ' | grep -i -m 1 'update progress' || true
}

# wait_status WINDOW REGEX SECONDS: prints the status line once it matches.
wait_status() {
    local end=$(( $(now_cs) + $3 * 100 )) line=""
    while [ "$(now_cs)" -lt "$end" ]; do
        line="$(status_line "$1")"
        if printf '%s\n' "$line" | grep -E -q "$2"; then
            printf '%s\n' "$line"
            return 0
        fi
        program_running || break
    done
    printf '%s\n' "$line"
    return 1
}

#------------------------------------------------------------------------------
# Wine, for the Windows program (the wine-* cases).
#
# Wine writes into its prefix, and the root is read-only: each run unpacks the
# copy that vm-build.sh made of the prefix in /opt/wine-prefix, mostly
# symbolic links into it, into the tmpfs. The program goes there too: started
# from the work folder's uncached 9p mount, it faults at its entry point, where
# a pointer in its .rdata reads as 0 (Wine's own DLLs, page-aligned in their
# files and on the cached root, load fine).
wine_setup() {
    local t0
    t0=$(now_cs)
    export WINEPREFIX=/tmp/wine-prefix WINEDEBUG=-all
    [ -f /opt/wine-prefix.tar ] || fail "the VM has no Wine prefix (vm-build.sh --wine makes it)"
    mkdir -p "$WINEPREFIX"
    tar -C "$WINEPREFIX" -xf /opt/wine-prefix.tar || fail "cannot unpack the Wine prefix"
    cp /mnt/in/Veltrava.exe /tmp/Veltrava.exe || fail "cannot copy the Windows program"
    fact wine_setup_cs $(( $(now_cs) - t0 ))
}

# Wine's ALSA driver lists the sequencer's writable ports as Windows MIDI
# outputs once, when a process first asks; its midi trace channel prints that
# list ("MidiOut[N] name=..."). Prints "N NAME" a line from a program.log.
wine_outputs() {
    sed -n "s/^.*MidiOut\[\([0-9]*\)\][^']*name='L\"\(.*\)\"' techn=.*$/\1 \2/p" "$1"
}

# wine_stop: ends the Wine session (wineserver and the services it started) and
# waits for it, so that nothing of Wine runs beside what comes next.
wine_stop() {
    local t0
    t0=$(now_cs)
    wineserver -k 2>/dev/null
    timeout 30 wineserver -w 2>/dev/null || fail "the Wine session did not end within 30 s"
    fact wine_stopped_cs $(( $(now_cs) - t0 ))
}

#------------------------------------------------------------------------------
# The emulated pedal (PedalEmulator.c): a USB MIDI device written in user space
# on gadgetfs, plugged into dummy_hcd's host side, where snd-usb-audio drives
# it as it drives a real pedal. What reaches it goes to its log,
# /tmp/rec/pedal-LABEL.log, in amidi's format; what it does to
# /tmp/rec/pedal-LABEL.err. setup_alsa's VirMIDI card is card 0, so the pedal
# is card 1 or later, and its port comes after VirMIDI's in the program's list.

pedal_bin=/mnt/in/pedal_emulator
pedal_pid=""

# pts_mounted: the pseudo-terminals' file system, which tmux and script need
# and the boot leaves out.
pts_mounted() {
    mkdir -p /dev/pts
    mountpoint -q /dev/pts || mount -t devpts devpts /dev/pts || fail "cannot mount devpts"
}

# Nothing loads modules for a new device here (no udev): snd-usb-audio and the
# sequencer's bridge to raw MIDI ports are loaded beforehand.
pedal_setup() {
    local m
    for m in dummy_hcd gadgetfs snd-usb-audio snd-seq-midi; do
        modprobe "$m" || fail "modprobe $m"
    done
    mkdir -p /dev/gadget
    mountpoint -q /dev/gadget || mount -t gadgetfs gadgetfs /dev/gadget || fail "cannot mount gadgetfs"
    pedal_udc=$(ls /dev/gadget | head -n 1)
    [ -n "$pedal_udc" ] || fail "gadgetfs shows no device controller"
    fact pedal_udc "$pedal_udc"
}

pedal_port() { list_outputs | grep -m 1 ' Pedal'; }
pedal_listed() { [ -n "$(pedal_port)" ]; }
pedal_gone() { ! pedal_listed; }
# pedal_said REGEX: the emulator has said so on stderr.
pedal_said() { grep -E -q "$1" "$pedal_err" 2>/dev/null; }

# Sets pedal_card and pedal_output (its number in the program's list, which
# is list_outputs's order).
pedal_find() {
    pedal_card=$(awk '$2 == "[Pedal" || $2 ~ /^\[Pedal/ { print $1; exit }' /proc/asound/cards)
    pedal_output=$(list_outputs | grep -n ' Pedal' | head -n 1 | cut -d: -f1)
    [ -n "$pedal_card" ] && [ -n "$pedal_output" ] || fail "the pedal has no card or no output number"
}

# pedal_plug LABEL [EMULATOR OPTIONS...]: plugs the pedal in, without waiting
# for it to be listed (a program already waiting may be quicker to find it).
pedal_plug() {
    local label="$1"
    shift
    pedal_log=/tmp/rec/pedal-$label.log
    pedal_err=/tmp/rec/pedal-$label.err
    chrt -f 50 "$pedal_bin" --log "$pedal_log" --udc "/dev/gadget/$pedal_udc" "$@" 2> "$pedal_err" &
    pedal_pid=$!
}

# pedal_start LABEL [EMULATOR OPTIONS...]: plugs the pedal in and waits until
# its sequencer port is listed (at most 60 s).
pedal_start() {
    local label="$1" t0
    t0=$(now_cs)
    pedal_plug "$@"
    shift
    wait_until 60 pedal_listed || { cat "$pedal_err"; fail "$label: the pedal's port was not listed within 60 s"; }
    pedal_find
    fact "pedal_$label" "listed $(( $(now_cs) - t0 )) cs after its start: card $pedal_card ($(sed -n "s/^ *$pedal_card \[\(.*\)\]: /[\1]: /p" /proc/asound/cards | tr -s ' ')), output $pedal_output '$(pedal_port)', options: $*"
}

# pedal_stop: unplugs the pedal and ends the emulator; waits until its port
# is gone.
pedal_stop() {
    [ -n "$pedal_pid" ] || return 0
    kill -TERM "$pedal_pid"
    wait "$pedal_pid"
    pedal_pid=""
    wait_until 30 pedal_gone || fail "the pedal's port is still listed 30 s after the unplug"
    sed 's/^/FACT pedal_said /' "$pedal_err"
}

# pedal_mark NN: sends F0 7D 7F NN F7 to the pedal through its raw MIDI port
# (while no program holds it) and waits until it has arrived; what was sent
# before is then in the log.
pedal_has_mark() { grep -q "F0 7D 7F $1 F7" "$pedal_log"; }
pedal_mark() {
    amidi -p "hw:$pedal_card,0" -S "F0 7D 7F $1 F7" || fail "amidi could not send mark $1 to the pedal"
    wait_until 20 pedal_has_mark "$1" || fail "mark $1 did not reach the pedal within 20 s"
}

# A second pedal, for the cases that update two at once: the kernel's own
# MIDI gadget function (usb_f_midi) over configfs, on dummy_hcd's second
# controller (load dummy_hcd with num=2 first), named "Bench Unit". It takes
# whatever arrives at once (it cannot stall). Its gadget side is a sound card
# of its own in the guest ("BenchGadget"), whose raw MIDI input
# rawmidi_recorder records to /tmp/rec/bench.log. Sets bench_card (its host
# side's card) and bench_gadget_card; bench_start makes it and waits until
# its port is listed.
bench_dir=/sys/kernel/config/usb_gadget/bench
bench_port() { list_outputs | grep -m 1 ' Bench Unit'; }
bench_listed() { [ -n "$(bench_port)" ]; }
bench_ready() { grep -q '^# recording' /tmp/rec/bench.log 2>/dev/null; }
bench_start() {
    local udc t0
    # (Nothing loads the host side's driver for a new device here: no udev.)
    for m in snd-usb-audio snd-seq-midi libcomposite usb_f_midi; do
        modprobe "$m" || fail "modprobe $m"
    done
    mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config || fail "cannot mount configfs"
    udc=$(ls /sys/class/udc | sort | tail -n 1)
    [ "$(ls /sys/class/udc | wc -l)" -ge 2 ] || fail "dummy_hcd has fewer than two device controllers: $(ls /sys/class/udc)"
    t0=$(now_cs)
    mkdir "$bench_dir" "$bench_dir/strings/0x409" "$bench_dir/configs/c.1" "$bench_dir/functions/midi.bench" \
        || fail "cannot make the second pedal's gadget"
    echo 0x1209 > "$bench_dir/idVendor"
    echo 0x0002 > "$bench_dir/idProduct"
    echo "Bench Unit" > "$bench_dir/strings/0x409/product"
    echo "Veltrava tests" > "$bench_dir/strings/0x409/manufacturer"
    echo BenchGadget > "$bench_dir/functions/midi.bench/id"
    ln -s "$bench_dir/functions/midi.bench" "$bench_dir/configs/c.1/"
    echo "$udc" > "$bench_dir/UDC" || fail "cannot bind the second pedal to $udc"
    wait_until 60 bench_listed || fail "the second pedal's port was not listed within 60 s"
    bench_card=$(awk '$2 == "[Unit" || $0 ~ /Bench Unit/ { print $1; exit }' /proc/asound/cards)
    bench_gadget_card=$(awk '$2 == "[BenchGadget" || $2 ~ /^\[BenchGadget/ { print $1; exit }' /proc/asound/cards)
    [ -n "$bench_card" ] && [ -n "$bench_gadget_card" ] || { cat /proc/asound/cards; fail "the second pedal has no card"; }
    /mnt/in/rawmidi_recorder "/dev/snd/midiC${bench_gadget_card}D0" > /tmp/rec/bench.log 2> /tmp/rec/bench.err &
    wait_until 20 bench_ready || { cat /tmp/rec/bench.err; fail "rawmidi_recorder did not set up the second pedal's gadget side"; }
    fact bench_listed "$(( $(now_cs) - t0 )) cs after its start on $udc: card $bench_card, gadget side card $bench_gadget_card, '$(bench_port)'"
}

# bench_mark NN: as pedal_mark, for the second pedal.
bench_has_mark() { grep -q "F07D7F$1F7" /tmp/rec/bench.log; }
bench_mark() {
    amidi -p "hw:$bench_card,0" -S "F0 7D 7F $1 F7" || fail "amidi could not send mark $1 to the second pedal"
    wait_until 20 bench_has_mark "$1" || fail "mark $1 did not reach the second pedal within 20 s"
}

# The guest kernel's complaints about MIDI output, counted at the end of a
# case: the sequencer's bridge refusing data, and a raw MIDI close that
# timed out draining.
kernel_midi_facts() {
    dmesg > /tmp/rec/dmesg.log
    fact overrun_lines "$(grep -c 'MIDI output buffer overrun' /tmp/rec/dmesg.log)"
    fact overrun_suppressed "$(awk '/dump_midi: [0-9]+ callbacks suppressed/ { n += $(NF - 2) } END { print n + 0 }' /tmp/rec/dmesg.log)"
    fact drain_error_lines "$(grep -c 'rawmidi drain error' /tmp/rec/dmesg.log)"
}

#------------------------------------------------------------------------------
# One boot runs several cases (boot.sh). guest_baseline notes the guest's state
# at boot; guest_reset, between two cases, brings it back: every process but
# PID 1 ended, the second pedal's gadget taken apart, what was mounted since
# unmounted, the modules loaded since unloaded (the sound and USB ones: the
# next case finds its cards and clients numbered as at boot), the kernel's
# log and the memory file systems emptied. It fails where something stays.
guest_baseline() {
    boot_mounts="$(awk '{ print $2 }' /proc/mounts)"
    boot_modules="$(awk '{ print $1 }' /proc/modules)"
}
guest_reset() {
    local pid try left g
    for try in 1 2 3 4 5 6 7 8 9 10; do
        left=""
        for pid in /proc/[0-9]*; do
            pid=${pid#/proc/}
            # (A kernel thread, or a process that has ended, has no exe.)
            [ "$pid" != 1 ] && [ "$pid" != "$BASHPID" ] && [ -e "/proc/$pid/exe" ] || continue
            kill -KILL "$pid" 2>/dev/null && left="$left $pid"
        done
        [ -n "$left" ] || break
        sleep 0.2
    done
    [ -z "$left" ] || { echo "guest_reset: processes left:$left"; return 1; }
    if [ -d /sys/kernel/config/usb_gadget ]; then
        for g in /sys/kernel/config/usb_gadget/*/; do
            [ -d "$g" ] || continue
            echo "" > "$g/UDC" 2>/dev/null
            rm -f "$g"/configs/*/*.*
            rmdir "$g"/configs/*/strings/* "$g"/configs/* "$g"/functions/* "$g"/strings/* "$g" 2>/dev/null
        done
    fi
    awk '{ print $2 }' /proc/mounts | tac | while read -r mnt; do
        grep -qxF "$mnt" <<< "$boot_mounts" || umount "$mnt" || umount -l "$mnt"
    done
    # The sequencer's connections between kernel clients hold their modules.
    aconnect -x 2>/dev/null
    for try in 1 2 3 4 5 6 7 8 9 10; do
        left="$(awk '{ print $1 }' /proc/modules | grep -vxF "$boot_modules")"
        [ -n "$left" ] || break
        for m in $left; do rmmod "$m" 2>> /tmp/rmmod.err; done
    done
    [ -z "$left" ] || { echo "guest_reset: modules left:" $left; sort -u /tmp/rmmod.err; grep -E 'snd|virmidi' /proc/modules; return 1; }
    dmesg -C
    for d in /tmp /run /var/tmp /var/lib/xkb; do
        find "$d" -mindepth 1 -delete
    done
    mkdir -p "$HOME" /tmp/rec
    rm -f /mnt/ocr/*
    echo "guest_reset: done at $(cut -d' ' -f1 /proc/uptime) s"
}
