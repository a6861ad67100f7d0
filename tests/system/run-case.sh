#!/usr/bin/env bash
# Runs end-to-end cases: boots the VM that vm-build.sh made, with the updater,
# the images and the guest scripts in a shared work folder, runs the cases in
# turn in that one boot, answers the guest's OCR requests while they run, then
# checks what the recorders got for each.
#
#   run-case.sh CASES VMDIR WORKDIR PROGRAM BUILTIN_IMAGE PROGRAM2 PEDAL RECORDER [SEQUENCER_BENCH]
#   run-case.sh --boot CASES VMDIR WORKDIR PROGRAM ...    (the same arguments)
#   run-case.sh --check CASE WORKDIR
#
# CASES is one case's name or several, separated by commas. --boot runs them
# and leaves each one's results in WORKDIR/cases/CASE (its status is 0 once the
# VM ran, whatever the cases found); --check checks one case of such a boot;
# with neither, the cases are booted, then each is checked. With
# VELTRAVA_SYSTEM_CASES set (names, separated by commas or spaces), --boot runs
# only the cases of CASES that it names.
#
# PROGRAM2 is the updater with a hook that picks "(Disconnected)" on SIGUSR1
# (PickHook.cpp), or for the wine-* cases the Windows program (Veltrava.exe),
# which they run under Wine next to PROGRAM. PEDAL is the emulated pedal
# (PedalEmulator.c), for the pedal-* cases; RECORDER records VirMIDI's raw
# side with the kernel's time stamps (RawMidiRecorder.c).
#
# The cases are listed in CMakeLists.txt.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
tol=2          # ms: the millisecond counter's truncation and the time stamps
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

mode=all
case "${1:-}" in
    --boot) mode=boot; shift ;;
    --check) mode=check; shift ;;
esac

#------------------------------------------------------------------------------
# The test's own images (into WORKDIR).

# sysex LENGTH SEED: one message of LENGTH bytes (F0, LENGTH - 2 data bytes, F7).
sysex() {
    awk -v len="$1" -v seed="$2" 'BEGIN {
        printf "%c", 240
        for (j = 0; j < len - 2; j++) printf "%c", (seed * 37 + j * 11 + int(j / 128)) % 128
        printf "%c", 247
    }'
}
to_messages() { od -An -v -tx1 "$1" | awk -f "$here/recording.awk" -v kind=od; }

make_images() {
    # Messages of many lengths, the empty message F0 F7 first; the normal
    # pauses (length / 3 + 10 ms) add up to about 1 s.
    for len_seed in 2:1 3:2 9:3 40:4 100:5 257:6 599:7 600:8 1000:9 17:10 5:11 12:12; do
        sysex "${len_seed%:*}" "${len_seed#*:}"
    done > "$work/in/pattern.syx"
    # A message larger than the raw MIDI output buffer (4 KiB) among small ones.
    { sysex 9 21; sysex 6000 22; sysex 40 23; sysex 3 24; } > "$work/in/large.syx"
    # A whole message, then one with a data byte of 0x85: breaks the byte format.
    { sysex 9 1; printf '\xf0\x7d\x10\x85\x01\xf7'; sysex 9 2; } > "$work/in/damaged.syx"
    to_messages "$work/in/builtin.syx" > "$work/builtin.hex"
    to_messages "$work/in/pattern.syx" > "$work/pattern.hex"
    to_messages "$work/in/large.syx" > "$work/large.hex"
}

#------------------------------------------------------------------------------
# Boots: the cases in turn, in as few boots as they need. Each case is bounded
# on its own (540 s, or VELTRAVA_VM_SECONDS); one that overruns, or whose end leaves the guest in a
# state it cannot undo, ends that boot, and the next boot runs the cases left.
# Serial console to a file, no network, software emulation. SMAP is off: with
# it, the guest kernel faults when Wine returns from a system call under TCG
# (Wine's processes die with status 137). Every case runs on the same CPU, so
# that the Linux and the Windows program's figures compare. The kernel is the
# uncompressed one when vm-build.sh could unpack it (qemu enters it directly,
# with no decompression under emulation). qemu runs in this script's process
# group, and ends with the script however it ends: a stopped run or a time-out
# leaves no qemu behind.
case_limit="${VELTRAVA_VM_SECONDS:-540}"
# A boot takes 6 to 16 s to the guest's scripts; one that has not got there
# after 120 s has hung (once, on a busy host, at the kernel's check of its
# timer), and is tried again, once.
boot_limit=120

# boot_once CASE...: one boot that runs the cases given, in turn.
boot_once() {
    local list req base px py current since_case="" since qemu_start boot_s="" ocr_count=0 qemu_status over=""
    list="$(IFS=,; echo "$*")"
    qemu_start=$(date +%s.%N)
    rm -f "$work/booted" "$work/current"
    qemu-system-x86_64 -accel tcg -m 2048 -smp 1 -cpu max,smap=off \
        -display none -monitor none -serial "file:$work/console.log" -nic none -no-reboot \
        -kernel "$kernel" -initrd "$vmdir/initrd.gz" \
        -append "console=ttyS0 quiet panic=-1 veltrava_cases=$list" \
        -fsdev "local,id=root,path=$vmdir/rootfs,security_model=passthrough,readonly=on" \
        -device virtio-9p-pci,fsdev=root,mount_tag=rootfs \
        -fsdev "local,id=work,path=$work,security_model=none" \
        -device virtio-9p-pci,fsdev=work,mount_tag=work \
        < /dev/null > "$work/qemu.log" 2>&1 &
    qemu_pid=$!
    since=$(date +%s)

    # While it runs: note when the guest's scripts start, bound each case, and
    # read the screenshots that the guest leaves in ocr/ (2x scale helps
    # tesseract with the small UI font); a screenshot with an N.pixel file
    # beside it ("X Y") is answered with that pixel's "R G B" instead.
    while :; do
        if [ -z "$boot_s" ] && [ -f "$work/booted" ]; then
            boot_s=$(elapsed "$qemu_start")
        fi
        for req in "$work"/ocr/*.xwd; do
            [ -f "$req" ] || continue
            base="${req%.xwd}"
            if [ -f "$base.pixel" ]; then
                read -r px py < "$base.pixel"
                convert "xwd:$req" -format "%[fx:int(255*p{$px,$py}.r+0.5)] %[fx:int(255*p{$px,$py}.g+0.5)] %[fx:int(255*p{$px,$py}.b+0.5)]" info: \
                    > "$base.tmp" 2>> "$work/ocr.log"
            else
                convert "xwd:$req" -resize 200% "png:$base.png" 2>> "$work/ocr.log"
                tesseract "$base.png" - --psm 6 2>> "$work/ocr.log" > "$base.tmp"
            fi
            mv "$base.tmp" "$base.txt"
            rm -f "$req"
            ocr_count=$((ocr_count + 1))
        done
        kill -0 "$qemu_pid" 2>/dev/null || break
        # The case that runs, from the first line the guest leaves: a new
        # case restarts the clock. Before the first, the boot counts, with a
        # bound of its own.
        { read -r current _ < "$work/current"; } 2>/dev/null || current=""
        if [ "$current" != "$since_case" ]; then since_case="$current"; since=$(date +%s); fi
        if [ -n "$current" ] && [ $(( $(date +%s) - since )) -gt "$case_limit" ]; then
            over="$current"
            kill "$qemu_pid"
        elif [ -z "$current" ] && [ $(( $(date +%s) - since )) -gt "$boot_limit" ]; then
            over="the boot"
            kill "$qemu_pid"
        fi
        sleep 0.2
    done
    wait "$qemu_pid"
    qemu_status=$?
    qemu_pid=""
    echo "boot of $list: VM up after ${boot_s:-?} s (kernel uptime $(cat "$work/booted" 2>/dev/null || echo '?') s), ran $(elapsed "$qemu_start") s, qemu exit status $qemu_status; $ocr_count screenshots read with OCR${over:+; ended: $over ran over its bound}" \
        >> "$work/boots.txt"
    [ -z "$over" ] || [ "$over" = "the boot" ] || echo "$over ran over $case_limit s; the VM was ended" > "$work/cases/$over/overran"
}

if [ "$mode" != check ]; then
    cases="$1"
    vmdir="$2"
    work="$3"
    program="$4"
    builtin_image="$5"
    program2="$6"
    pedal="$7"
    recorder="$8"
    sequencer_bench="${9:-}"
    start=$(date +%s.%N)

    for f in vmlinuz initrd.gz rootfs/bin/bash; do
        [ -e "$vmdir/$f" ] || { echo "FAIL: no VM in $vmdir (the system.vm test builds it)"; exit 1; }
    done
    [ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }
    [ -f "$program2" ] || { echo "FAIL: no program at $program2"; exit 1; }
    [ -x "$pedal" ] || { echo "FAIL: no emulated pedal at $pedal"; exit 1; }
    [ -x "$recorder" ] || { echo "FAIL: no recorder at $recorder"; exit 1; }
    [ -n "$work" ] && [ "$work" != / ] || exit 2

    wanted=()
    for c in ${cases//,/ }; do
        if [ -n "${VELTRAVA_SYSTEM_CASES:-}" ] && [ "$mode" = boot ] \
           && ! grep -qxF "$c" <<< "$(tr ', ' '\n\n' <<< "$VELTRAVA_SYSTEM_CASES")"; then
            continue
        fi
        wanted+=("$c")
    done

    rm -rf "$work"
    mkdir -p "$work"/{guest,in,ocr,cases}
    cp "$here"/guest/{boot.sh,lib.sh,cases.sh} "$here"/../support/window_helpers.sh "$work/guest/"
    cp "$program" "$work/in/Veltrava"
    case "$program2" in
        *.exe) cp "$program2" "$work/in/Veltrava.exe" ;;
        *) cp "$program2" "$work/in/veltrava_pick_hook" ;;
    esac
    cp "$builtin_image" "$work/in/builtin.syx"
    # The soak's own settings (soak-bench.sh).
    [ -z "${VELTRAVA_SOAK_SESSIONS:-}" ] || echo "$VELTRAVA_SOAK_SESSIONS" > "$work/in/soak-sessions"
    [ -z "${VELTRAVA_SOAK_SEED:-}" ] || echo "$VELTRAVA_SOAK_SEED" > "$work/in/soak-seed"
    cp "$pedal" "$work/in/pedal_emulator"
    cp "$recorder" "$work/in/rawmidi_recorder"
    [ -z "$sequencer_bench" ] || cp "$sequencer_bench" "$work/in/sequencer_bench"
    make_images

    kernel="$vmdir/vmlinuz"
    [ ! -f "$vmdir/vmlinux" ] || kernel="$vmdir/vmlinux"
    trap '[ -z "${qemu_pid:-}" ] || kill "$qemu_pid" 2>/dev/null' EXIT
    trap 'exit 143' TERM INT HUP
    # A case that started (the guest made its folder) is done, with or
    # without a result; the cases that did not start go to the next boot,
    # unless this one started none.
    left=("${wanted[@]}")
    idle_boots=0
    while [ ${#left[@]} -gt 0 ]; do
        boot_once "${left[@]}"
        next=()
        for c in "${left[@]}"; do
            [ -d "$work/cases/$c" ] || next+=("$c")
        done
        if [ ${#next[@]} = ${#left[@]} ]; then
            idle_boots=$((idle_boots + 1))
            [ "$idle_boots" -lt 2 ] || break
        fi
        left=("${next[@]}")
    done
    [ "$mode" != boot ] || cat "$work/boots.txt" 2>/dev/null
    echo "cases ${wanted[*]:-(none)}: $(elapsed "$start") s in $(cat "$work/boots.txt" 2>/dev/null | wc -l) boot(s)"
    [ "$mode" = boot ] && exit 0
    status=0
    for c in "${wanted[@]}"; do
        bash "$0" --check "$c" "$work" || status=1
    done
    exit $status
fi

# --check CASE WORKDIR: the case's results are in WORKDIR/cases/CASE/out.
case_name="$1"
work="$2/cases/$case_name"
mkdir -p "$work"
for f in builtin.hex pattern.hex large.hex; do cp "$2/$f" "$work/" 2>/dev/null; done

echo "== guest"
cat "$work/out/guest.log" 2>/dev/null
echo "== host"
cat "$2/boots.txt" 2>/dev/null
[ ! -f "$work/overran" ] || fail "$(cat "$work/overran")"
if [ ! -f "$work/out/status" ]; then
    fail "the VM ended without a result; the end of its console:"
    tail -n 30 "$2/console.log"
    exit 1
fi
[ "$(cat "$work/out/status")" = 0 ] || fail "the guest's script failed"
grep -q '^FAIL' "$work/out/guest.log" && fail "the guest reported a failure"
echo "case $case_name: $(cat "$work/out/seconds" 2>/dev/null || echo '?') s in the VM"
[ ! -s "$work/reset.log" ] || echo "guest, after the case: $(tail -n 1 "$work/reset.log")"
case_start=$(date +%s.%N)

fact() { awk -v k="$1" '$1 == "FACT" && $2 == k { $1 = ""; $2 = ""; sub(/^ +/, ""); v = $0 } END { print v }' "$work/out/guest.log"; }

# check_recording LABEL KIND LOG FROM TO EXPECT [awk options...]

# json_run_completed FACT WHAT OUTPUT: the JSON lines of a run (the guest's
# FACT lines) are shown, and must be the start on OUTPUT first, the completed
# end with status 0 last, and nothing but JSON lines.
json_run_completed() {
    local lines
    lines=$(grep "^FACT $1 " "$work/out/guest.log" | sed "s/^FACT $1 //")
    sed "s/^/$2, JSON: /" <<< "$lines"
    head -n 1 <<< "$lines" | grep -q "\"event\": \"start\", .*\"output\": {\"number\": [0-9]*, \"name\": \"$3" \
        || fail "$2: the first JSON line is not the start on $3"
    tail -n 1 <<< "$lines" | grep -q '"event": "end", .*"outcome": "completed", "exit_status": 0, .*"sent": 495, "total": 495, ' \
        || fail "$2: the last JSON line is not the completed end"
    [ "$(grep -vc '^{"event": ' <<< "$lines")" = 0 ] || fail "$2: standard output holds more than JSON lines"
}

check_recording() {
    local label="$1" kind="$2" log="$3" from="$4" to="$5" expect="$6"
    shift 6
    awk -f "$here/recording.awk" -v kind="$kind" -v label="$label" -v from="$from" -v to="$to" \
        -v expect="$expect" -v tol="$tol" "$@" "$log" | tee -a "$work/results.txt" \
        || fail "$label: the recording does not match"
}
# result LABEL KEY: a value from a RESULT line; the label may hold spaces.
result() { awk -v l="RESULT $1 " -v k="$2" 'index($0, l) == 1 { n = split(substr($0, length(l) + 1), f, " "); for (i = 1; i <= n; i++) { split(f[i], kv, "="); if (kv[1] == k) print kv[2] } }' "$work/results.txt"; }

# The program must have ended after the last message arrived.
check_exit_after() {
    local label="$1" last exit_at
    last=$(result "$label" last_at)
    exit_at=$(fact program_exit_uptime)
    [ -n "$last" ] && [ -n "$exit_at" ] || { fail "$label: no exit time or no arrival time"; return; }
    awk -v e="$exit_at" -v l="$last" 'BEGIN {
        printf "program: exit %.0f ms after the last message arrived (exit time read to 10 ms)\n", (e - l) * 1000
        exit !(e >= l - 0.01) }' || fail "the program ended before the last message arrived"
}

#------------------------------------------------------------------------------
# The emulated pedal's cases. A run whose pedal is still there at its end lies
# between marks that went through the pedal itself; segment LOG N wraps the
# pedal's Nth session (from its Nth "# plugged" line) in marks 01 and 02.
segment() {
    echo "0.000000000) F0 7D 7F 01 F7"
    awk -v k="$2" '/^# plugged/ { n++ } n == k && !/^#/' "$1"
    echo "0.000000000) F0 7D 7F 02 F7"
}
exit_status_is() {
    [ "$(fact "$1_status")" = "$2" ] || fail "$1: the program's exit status is '$(fact "$1_status")', not $2"
}
# figures LABEL: transfer time and first-to-last ratio from a RESULT line.
figures() { echo "$1: first to last arrival $(result "$1" span_ms) ms, ratio $(result "$1" ratio)"; }

check_pedal_whole() {
    local log="$out/pedal-whole.log"
    check_recording "updater(full speed)" amidi "$log" 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "updater(normal pace)" amidi "$log" 02 03 "$work/pattern.hex" -v pace=normal -v tally=1
    check_recording "updater(6000-byte message)" amidi "$log" 03 04 "$work/large.hex" -v pace=normal -v tally=1
    check_recording "amidi -s -i 15" amidi "$log" 04 05 "$work/builtin.hex" -v pace=full
    check_recording "amidi -s" amidi "$log" 05 06 "$work/pattern.hex"
    for run in full normal large; do exit_status_is "$run" 0; done
    # Side by side: amidi without -i has no pauses to judge; its span is
    # measured against the normal pace's pauses all the same.
    awk -f "$here/recording.awk" -v kind=amidi -v label="amidi -s,unpaced" -v from=05 -v to=06 \
        -v expect="$work/pattern.hex" -v pace=normal "$log" | grep 'RESULT' >> "$work/results.txt"
    echo "full speed, built-in image:"
    figures "updater(full speed)"; figures "amidi -s -i 15"
    echo "normal pace, the test's image:"
    figures "updater(normal pace)"; figures "amidi -s,unpaced"
    echo "run times (start to end, the program's start included): updater full speed $(fact full_run_cs) cs, normal pace $(fact normal_run_cs) cs, 6000-byte image $(fact large_run_cs) cs; amidi -s -i 15 $(fact amidi_i15_run_cs) cs, amidi -s $(fact amidi_run_cs) cs"
}

check_pedal_stall() {
    local label received
    for label in stop1s stop5s slow25ms stop12s; do
        echo "== $label: $(grep "^FACT pedal_$label " "$work/out/guest.log" | sed 's/^.*options: /options: /')"
        if [ "$label" = stop12s ]; then
            check_recording "$label" amidi "$out/pedal-$label.log" 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
            received=$(result "$label" messages)
            [ -n "$received" ] && [ "$received" -lt 495 ] || fail "$label: the transfer did not stop"
            exit_status_is "$label" 1
        else
            # No pauses judged: after a stop the pedal takes what waited in
            # the host's buffers at once.
            if [ "$label" = slow25ms ]; then
                check_recording "$label" amidi "$out/pedal-$label.log" 01 02 "$work/builtin.hex" -v tally=1 -v pace=full
            else
                check_recording "$label" amidi "$out/pedal-$label.log" 01 02 "$work/builtin.hex" -v tally=1
            fi
            exit_status_is "$label" 0
        fi
        echo "$label: status line (OCR): $(fact "${label}_status_line"); exit status $(fact "${label}_status"); run $(fact "${label}_run_cs") cs"
        case "$label" in stop5s|stop12s) echo "$label: status line during the stop (OCR): $(fact "${label}_status_line_while_stopped")" ;; esac
        grep "^pedal: .* \(stopped\|resumed\|cut\)" "$out/pedal-$label.err" | head -n 5
    done
    # The same image and pedal (25 ms a message) with amidi, for comparison.
    check_recording "amidi -s -i 15 (slow25ms)" amidi "$out/pedal-slow25ms.log" 02 03 "$work/builtin.hex" -v tally=1 -v pace=full
    echo "slow25ms: updater $(fact slow25ms_run_cs) cs from its start to its end, amidi -s -i 15 $(fact amidi_i15_slow_run_cs) cs"
    figures slow25ms; figures "amidi -s -i 15 (slow25ms)"
}

check_unplug_during_transfer() {
    local label="$1"
    check_recording "$label" amidi <(segment "$out/pedal-$label.log" 1) 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
    [ "$(result "$label" messages)" = "$(fact "${label}_unplug_after")" ] \
        || fail "$label: $(result "$label" messages) messages arrived before the unplug, not $(fact "${label}_unplug_after")"
    exit_status_is "$label" 1
    echo "$label: $(fact "${label}_unplug")"
    echo "$label: help window $(fact "${label}_help_after_click_cs") cs after the click on Help ($(fact "${label}_unplug_seen_to_help_cs") cs after the unplug was seen)"
    echo "$label: status line (OCR of a screenshot $(fact "${label}_status_shot_after_unplug_cs") cs after the unplug was seen): $(fact "${label}_status_line")"
    echo "$label: one click on the close button: the window went $(fact "${label}_window_gone_cs") cs after it ($(fact "${label}_unplug_seen_to_window_gone_cs") cs after the unplug was seen), the program ended $(fact "${label}_close_to_exit_cs") cs after it"
}

check_pedal_nowindow() {
    local log="$out/pedal-nowindow.log" received sent
    check_recording "no window(full speed)" amidi "$log" 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "amidi -s -i 15" amidi "$log" 02 03 "$work/builtin.hex" -v pace=full
    # Two Ctrl-C: the second ends the wait for the pedal at once, so the
    # message then on its way may arrive cut. A last message without its F7
    # just before mark 04 is counted apart; any other cut is judged.
    awk -v cuts="$work/sigint-cut" '/^#/ { next }
         / F0 7D 7F 04 F7$/ && held != "" && held !~ / F7$/ { n++; held = "" }
         { if (held != "") print held; held = $0 }
         END { if (held != "") print held; print n + 0 > cuts }' "$log" > "$work/sigint.log"
    check_recording "no window(Ctrl-C)" amidi "$work/sigint.log" 03 04 "$work/builtin.hex" -v prefix=1 -v tally=1
    check_recording "window(full speed)" amidi "$log" 04 05 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "no window(tmux)" amidi "$log" 05 06 "$work/builtin.hex" -v pace=full -v tally=1
    received=$(result "no window(Ctrl-C)" messages)
    [ -n "$received" ] && [ "$received" -lt 495 ] || fail "Ctrl-C: the transfer did not stop ($received messages)"
    exit_status_is full 0
    exit_status_is second 3
    # Stopped by Ctrl-C, it ends by SIGINT, as the shell sees.
    exit_status_is sigint 130
    exit_status_is plain 5
    exit_status_is window 0
    # The terminal: one progress line, redrawn, mid-transfer and at the end.
    [ "$(fact tmux_mid | tr '|' '\n' | grep -c ' messages')" = 1 ] || fail "tmux: not one progress line mid-transfer: $(fact tmux_mid)"
    [ "$(fact tmux_end | tr '|' '\n' | grep -c '/[0-9]* messages')" = 1 ] || fail "tmux: not one progress line at the end: $(fact tmux_end)"
    # (fact joins a value's words with single spaces) The outcome, then the link's line.
    fact tmux_end | grep -q '100 % 495/495 messages|Update completed|495 messages in [0-9.]* s ([0-9.]* times the pause time); the pedal [^|]*|EXIT 0$' \
        || fail "tmux: the end reads: $(fact tmux_end)"
    check_recording "no window(--wait)" amidi <(segment "$out/pedal-wait.log" 1) 01 02 "$work/builtin.hex" -v tally=1
    exit_status_is wait 0
    [ "$(fact wait_last_line)" = "Update completed" ] || fail "wait: the outcome is '$(fact wait_last_line)'"
    fact wait_link_line | grep -q '^495 messages in ' || fail "wait: no link line after the outcome: '$(fact wait_link_line)'"
    fact wait_first_line | grep -q '^Waiting up to 60 s' || fail "wait: the first line is '$(fact wait_first_line)'"
    [ "$(fact full_last_line)" = "Update completed" ] || fail "full: the outcome is '$(fact full_last_line)'"
    fact full_link_line | grep -q '^495 messages in [0-9.]* s ([0-9.]* times the pause time); the pedal ' \
        || fail "full: no link line after the outcome: '$(fact full_link_line)'"
    fact second_says | grep -q 'is in use by another program' || fail "second copy: it does not say that the output is in use: $(fact second_says)"
    # It says how many messages it had sent: the pedal took no more whole,
    # or as many when the pedal had taken them before the second Ctrl-C was
    # read (the two come microseconds apart, the program reads them at its
    # 0.1 s tick).
    sent=$(fact sigint_last_line | sed -n 's/^Stopped again before the pedal had taken what was sent (\([0-9]*\) of 495 messages).*/\1/p')
    if [ -n "$sent" ]; then
        [ "$received" -le "$sent" ] || fail "sigint: $received messages arrived whole, more than the $sent it says it sent"
    else
        sent=$(fact sigint_last_line | sed -n 's/^The pedal took \([0-9]*\) of 495 messages, each whole\.$/\1/p')
        [ -n "$sent" ] && [ "$received" = "$sent" ] || fail "sigint: the last line is '$(fact sigint_last_line)', and $received messages arrived whole"
    fi
    # The link's line counts the same messages.
    fact sigint_link_line | grep -q "^$sent of 495 messages in " || fail "sigint: the link line '$(fact sigint_link_line)' does not count $sent"
    fact plain_says | grep -q 'no display to show the window on' || fail "plain start: it does not say that there is no display: $(fact plain_says)"
    echo "full: $(fact full_first_line) ... $(fact full_lines) lines on standard error, the outcome '$(fact full_last_line)', then '$(fact full_link_line)'"
    echo "second copy on the same pedal: status $(fact second_status): $(fact second_says)"
    echo "Ctrl-C twice after 100 messages: $received messages arrived whole, $(cat "$work/sigint-cut") cut at the end; status $(fact sigint_status); '$(fact sigint_last_line)'"
    echo "plain start without a display: status $(fact plain_status): $(fact plain_says)"
    echo "--wait 60, the pedal plugged in 3 s after the start: '$(fact wait_first_line)' ... '$(fact wait_last_line)', status $(fact wait_status)"
    echo "tmux, mid-transfer: $(fact tmux_mid)"
    echo "tmux, at the end: $(fact tmux_end)"
    figures "no window(full speed)"; figures "window(full speed)"; figures "no window(tmux)"; figures "amidi -s -i 15"
    echo "run times (start to end): updater without a window $(fact full_run_cs) cs, with the window $(fact window_run_cs) cs, amidi -s -i 15 $(fact amidi_i15_run_cs) cs"
    # GNU time: elapsed s, user CPU s, system CPU s, peak resident KiB.
    for run in full window amidi; do
        if [ -f "$out/$run.time" ]; then
            echo "GNU time, $run: $(tail -n 1 "$out/$run.time" | awk -F, '{ printf "%s s elapsed, %s s user + %s s system CPU, peak resident %d KiB", $1, $2, $3, $4 }')"
        else
            fail "$run: no figures from GNU time"
        fi
    done
}

check_pedal_pair() {
    check_recording "pedal(first copy)" amidi "$out/pedal-pair.log" 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "bench unit(second copy)" amidi "$out/bench.log" 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    exit_status_is a 0
    exit_status_is b 0
    # At the same time: each pedal's first message came before the other's last.
    awk -v a1="$(result "pedal(first copy)" first_at)" -v a2="$(result "pedal(first copy)" last_at)" \
        -v b1="$(result "bench unit(second copy)" first_at)" -v b2="$(result "bench unit(second copy)" last_at)" \
        'BEGIN { printf "the two transfers overlapped for %.0f ms\n", ((a2 < b2 ? a2 : b2) - (a1 > b1 ? a1 : b1)) * 1000
                 exit !(a1 < b2 && b1 < a2) }' || fail "the two updates did not run at the same time"
    echo "$(fact bench_listed | sed 's/^/second pedal: listed /')"
    echo "first copy (--output pedal): status $(fact a_status), $(fact a_run_cs) cs; $(fact a_said)"
    echo "second copy (--output \"bench unit\"): status $(fact b_status), $(fact b_run_cs) cs; $(fact b_said)"
    figures "pedal(first copy)"; figures "bench unit(second copy)"
}

# check_stops LABEL:STATUS...: each stop_run: only whole messages, the image's
# first ones, as many as the program's last progress line says were sent; the
# run ended by the signal, with STATUS as the shell sees it.
check_stops() {
    local stop label received said
    for stop in "$@"; do
        label=${stop%%:*}
        check_recording "$label" amidi "$out/pedal-$label.log" 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
        received=$(result "$label" messages)
        said=$(fact "${label}_count")
        echo "$label: signal $(fact "${label}_signalled"), the pedal having taken $(fact "${label}_at_pedal_when_signalled") messages; status $(fact "${label}_status"), $(fact "${label}_run_cs") cs"
        echo "$label: '$(fact "${label}_progress")'$(grep "^FACT ${label}_said " "$work/out/guest.log" | sed "s/^FACT ${label}_said / \/ '/; s/\$/'/" | tr -d '\n'); the pedal took $received"
        [ "$(fact "${label}_in_pause")" = yes ] || fail "$label: the signal did not land while the pedal had stopped reading"
        [ -n "$received" ] && [ "$received" -lt 495 ] || fail "$label: the transfer did not stop ($received messages)"
        [ -n "$said" ] && [ "$said" = "$received" ] || fail "$label: the program's progress line says '$said' messages were sent, the pedal took $received"
        # A closing line that counts what went must count the same.
        said=$(grep "^FACT ${label}_said " "$work/out/guest.log" | grep -o '[0-9]\+ of 495' | grep -v "^$received of")
        [ -z "$said" ] || fail "$label: the program's closing lines say $said messages, the pedal took $received"
        exit_status_is "$label" "${stop#*:}"
    done
}

check_pedal_sockets() {
    local line
    # Only the other device there: never taken.
    exit_status_is none 3
    echo "none: $(fact none_said)"
    fact none_said | grep -q "No device's own MIDI port appeared since the start" || fail "none: it does not say that no device came"
    fact none_said | grep -q 'There before the start, and so not the pedal: [^|]*"Bench Unit' || fail "none: it does not name the other device as there before"
    # The pedal plugged in after the start: it alone.
    check_recording "other(the pedal)" amidi <(segment "$out/pedal-other.log" 1) 01 03 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "other(the other device)" amidi "$out/bench.log" 01 02 -
    exit_status_is other 0
    echo "other: $(fact other_said)"
    fact other_first_line | grep -q '^Waiting up to 60 s for the pedal to be plugged in' || fail "other: the first line is '$(fact other_first_line)'"
    fact other_said | grep -q "(USB port $(fact pedal_usb)), the only device's own port to appear since the start\." \
        || fail "other: it does not say where the pedal is and why it was taken"
    [ "$(fact other_last_line)" = "Update completed" ] || fail "other: the outcome is '$(fact other_last_line)'"
    # The list names each device's socket.
    grep '^FACT list ' "$work/out/guest.log" | sed 's/^FACT list /list: /'
    echo "list --json: $(fact list_json)"
    echo "USB ports: the pedal $(fact pedal_usb), the other device $(fact other_usb)"
    [ "$(fact pedal_usb)" != "$(fact other_usb)" ] || fail "list: the two devices have one USB port"
    fact list_json | grep -q "\"usb_port\": \"$(fact pedal_usb)\"" || fail "list --json: no usb_port of the pedal"
    # A bench that names a socket: the device in it, and no other.
    check_recording "socket(the pedal's)" amidi "$out/pedal-other.log" 03 04 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "socket(the pedal's),other device" amidi "$out/bench.log" 02 03 -
    check_recording "socket(the other's)" amidi "$out/bench.log" 03 04 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "socket(the other's),pedal" amidi "$out/pedal-other.log" 04 05 -
    exit_status_is socket 0
    exit_status_is socket2 0
    echo "socket usb:$(fact pedal_usb): '$(fact socket_first_line)' ... '$(fact socket_last_line)'"
    echo "socket usb:$(fact other_usb): '$(fact socket2_first_line)' ... '$(fact socket2_last_line)'"
}

check_pedal_stops() {
    local line
    check_stops hup2:129
    echo "hup2: $(fact hup2_signalled)"
    # Ctrl-C in a terminal, a shell loop around the updater: the loop ends.
    check_recording "loop(first run)" amidi "$out/pedal-loop.log" 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
    # The shell logs each run's end: none logged, it ended while the first
    # update ran, by Ctrl-C, and the second never started.
    echo "loop: logged '$(fact loop_log)'; the updater said '$(fact loop_last_line)'"
    [ "$(fact loop_log)" = "run 1 started" ] || fail "loop: the loop went on after Ctrl-C: '$(fact loop_log)'"
    # A bench's log on /dev/null: written as any file, never a failure.
    check_recording "devnull(pedal 1)" amidi <(segment "$out/pedal-devnull1.log" 1) 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "devnull(pedal 2)" amidi <(segment "$out/pedal-devnull2.log" 1) 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    exit_status_is devnull 0
    grep '^FACT devnull_said ' "$work/out/guest.log" | sed 's/^FACT devnull_said /devnull said: /'
    grep -q '^FACT devnull_said 2 pedals: 2 completed\.$' "$work/out/guest.log" || fail "devnull: the last line does not count 2 completed"
}

# The soak: each session's record against what that pedal's own log shows.
check_pedal_soak() {
    local i kind record outcome sent taken cut twice disagree=0 cuts=0 repeats=0 n
    local -A outcomes=()
    n=$(fact soak_sessions)
    echo "soak: seed $(fact soak_seed), $n sessions, $(fact soak_records) records; the run ended with status $(fact soak_status): '$(fact soak_last_line)'"
    [ "$(fact soak_records)" = "$n" ] || fail "soak: $(fact soak_records) records for $n sessions"
    for i in $(seq 1 "$n"); do
        kind=$(awk -v i="$i" '$1 == "FACT" && $2 == "soak_session" && $3 == i { $1 = $2 = $3 = ""; sub(/^ +/, ""); print; exit }' "$work/out/guest.log")
        record=$(sed -n "${i}p" "$out/soak.jsonl")
        outcome=$(sed -n 's/.*"outcome": *"\([a-z_]*\)".*/\1/p' <<< "$record")
        sent=$(sed -n 's/.*"sent": *\([0-9]*\).*/\1/p' <<< "$record")
        awk -f "$here/recording.awk" -v kind=amidi -v label="soak $i" -v from=01 -v to=02 \
            -v expect="$work/builtin.hex" -v prefix=1 -v tally=1 -v tol="$tol" <(segment "$out/pedal-soak$i.log" 1) \
            >> "$work/results.txt" 2>&1
        taken=$(result "soak $i" messages)
        cut=$(result "soak $i" cut)
        [ -n "$taken" ] || taken=0
        # More messages than the image holds: it was sent twice while the pedal stayed.
        twice=$(( taken > 495 ))
        outcomes[$outcome]=$(( ${outcomes[$outcome]:-0} + 1 ))
        [ "${cut:-0}" = 0 ] || cuts=$((cuts + 1))
        [ "$twice" = 0 ] || repeats=$((repeats + 1))
        # "sent" counts the messages that left the computer whole. A pedal
        # that went away during the transfer may have gone with the last of
        # them still in its USB buffer, unread: it took that many, or one
        # fewer, and the record says it failed.
        case "$outcome:$kind" in
            completed:*) [ "$sent" = 495 ] && [ "$taken" = 495 ] ;;
            failed:unplug*) [ "$sent" = "$taken" ] || [ "$sent" = $((taken + 1)) ] ;;
            *) false ;;
        esac || { disagree=$((disagree + 1)); echo "soak $i ($kind): the record says $outcome, $sent sent; the pedal took $taken whole"; }
    done
    echo "soak outcomes: $(for o in "${!outcomes[@]}"; do printf '%s %s; ' "$o" "${outcomes[$o]}"; done)records that disagree: $disagree, sessions with a cut message: $cuts, pedals updated twice: $repeats"
    [ "$disagree" = 0 ] || fail "soak: $disagree records disagree with their pedals"
    [ "$cuts" = 0 ] || fail "soak: $cuts sessions with a cut message"
    [ "$repeats" = 0 ] || fail "soak: $repeats pedals updated twice"
}

check_pedal_user() {
    local label received said node line
    # The desktop user's run: the pedal was plugged in while it waited.
    check_recording "user(--wait, plugged in)" amidi <(segment "$out/pedal-user.log" 1) 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    exit_status_is user 0
    echo "user: $(fact user)"
    echo "user: '$(fact user_first_line)' ... '$(fact user_last_line)', status $(fact user_status), $(fact user_run_cs) cs; $(fact user_alsa_lines) lines from alsa-lib on standard error"
    # It met the moment in which the pedal's port was listed and its raw MIDI
    # device still root's: otherwise this run tells nothing.
    node=$(fact user_node)
    line=$(awk -v n="$node" '$1 == "FACT" && $2 == "udev" && $3 == n { $1 = $2 = ""; sub(/^ +/, ""); print; exit }' "$work/out/guest.log")
    echo "user: the udev stand-in: ${line:-nothing for '$node'}"
    case "$line" in
        *" mode_before=600 pedal_port_listed=yes"*) ;;
        *) fail "user: the pedal's raw MIDI device was not seen root's (0600) while its port was listed" ;;
    esac
    check_stops sigint:130 sighup:129
    # No output named, the pedal the one hardware output.
    check_recording "no output named" amidi "$out/pedal-sighup.log" 02 03 "$work/builtin.hex" -v pace=full -v tally=1
    exit_status_is noname 0
    echo "no output named: $(fact hardware_outputs) hardware output(s); '$(fact noname_first_line)' ... '$(fact noname_last_line)', status $(fact noname_status), $(fact noname_run_cs) cs"
    [ "$(fact noname_outcome_line)" = "Update completed" ] || fail "no output named: standard error has no line 'Update completed'"
    # alsa-lib's own lines never reach the user, the refused opens included.
    [ "$(fact user_alsa_lines)" = 0 ] || fail "user: $(fact user_alsa_lines) lines of alsa-lib's own on standard error"
    # --json: the start on the pedal, progress, and the end last, with status 0.
    json_run_completed noname_json "no output named" Pedal
}

check_pedal_bench() {
    local n outcome line
    # Each pedal's record: the first two whole, at the pace; the third the
    # image's first messages, whole, up to its unplug after 100.
    check_recording "bench(pedal 1)" amidi <(segment "$out/pedal-bench1.log" 1) 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "bench(pedal 2, 3 s pause)" amidi <(segment "$out/pedal-bench2.log" 1) 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    check_recording "bench(pedal 3, unplugged)" amidi <(segment "$out/pedal-bench3.log" 1) 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
    [ "$(result "bench(pedal 3, unplugged)" messages)" = 100 ] \
        || fail "bench: pedal 3 took $(result "bench(pedal 3, unplugged)" messages) messages whole before its unplug, not 100"
    exit_status_is repeat 1
    echo "bench: $(fact bench_run_cs) cs for the three pedals; pedal 1 took $(fact bench1_taken) messages, and 10 s later $(fact bench1_taken_10s_later)"
    set -- $(fact bench1_taken_10s_later)
    [ "$1" = "$(fact bench1_taken)" ] || fail "bench: pedal 1, left plugged in, took more after its update"
    grep '^FACT bench_said ' "$work/out/guest.log" | sed 's/^FACT bench_said /bench said: /'
    grep '^FACT bench_log ' "$work/out/guest.log" | sed 's/^FACT bench_log /bench log: /'
    # Three records, in order, with the outcomes the pedals gave.
    [ "$(fact bench_log_lines)" = 3 ] || fail "bench: the log has $(fact bench_log_lines) lines, not 3"
    n=0
    for outcome in "completed\", \"exit_status\": 0" "completed\", \"exit_status\": 0" "failed\", \"exit_status\": 1"; do
        n=$((n + 1))
        line=$(grep '^FACT bench_log ' "$work/out/guest.log" | sed -n "${n}p")
        grep -qF "\"outcome\": \"$outcome" <<< "$line" && grep -qF "\"pedal\": $n" <<< "$line" \
            || fail "bench: log line $n is not pedal $n's, $outcome: $line"
    done
    # The link line after each outcome, and the counts last.
    [ "$(grep -c '^FACT bench_said [0-9]* \(of 495 \)\?messages in ' "$work/out/guest.log")" = 3 ] \
        || fail "bench: not one link line for each pedal"
    grep -q '^FACT bench_said 3 pedals: 2 completed, 1 failed\.$' "$work/out/guest.log" \
        || fail "bench: the last line does not count 2 completed and 1 failed"
    [ "$(fact bench_json_ends)" = 3 ] || fail "bench: --json wrote $(fact bench_json_ends) end lines, not 3"
    # Ctrl-C while waiting, nothing plugged in.
    exit_status_is benchstop 130
    echo "bench, Ctrl-C while waiting: '$(fact benchstop_last_line)', status $(fact benchstop_status), $(fact benchstop_end_cs) cs after the signal"
    [ "$(fact benchstop_last_line)" = "No pedal was updated." ] || fail "bench: a stop while waiting did not end with 'No pedal was updated.'"
}

check_pedal_unplug() {
    check_unplug_during_transfer transfer
    check_recording "restart(first update)" amidi <(segment "$out/pedal-restart.log" 1) 01 02 "$work/pattern.hex" -v tally=1
    check_recording "restart(second update)" amidi <(segment "$out/pedal-restart.log" 2) 01 02 "$work/pattern.hex" -v tally=1
    exit_status_is restart 0
    echo "idle: $(fact idle_unplug)"
    echo "idle: help window $(fact idle_help_after_click_cs) cs after the click on Help ($(fact idle_unplug_seen_to_help_cs) cs after the unplug was seen)"
    echo "restart: window after the unplug (OCR): $(fact restart_window_after_unplug)"
    echo "restart: window after the pedal came back (OCR): $(fact restart_window_after_replug)"
    echo "restart: list when picked again (OCR): $(fact restart_list_second)"
    echo "restart: status lines (OCR): $(fact restart_first_status_line) / $(fact restart_second_status_line)"
    echo "restart: one click on the close button (the pedal there): the window went $(fact restart_window_gone_cs) cs after it, the program ended $(fact restart_close_to_exit_cs) cs after it"
}

check_pedal_replug() {
    check_recording "replug(first update)" amidi <(segment "$out/pedal-replug.log" 1) 01 02 "$work/builtin.hex" -v prefix=1 -v tally=1
    [ "$(result "replug(first update)" messages)" = 100 ] || fail "replug: $(result "replug(first update)" messages) messages arrived before the unplug, not 100"
    check_recording "replug(second update)" amidi <(segment "$out/pedal-replug.log" 2) 01 02 "$work/builtin.hex" -v tally=1 -v pace=full
    exit_status_is program 0
    echo "replug: $(fact replugged); list when picked (OCR): $(fact list_when_picked)"
    echo "replug: message thread after the unplug: $(fact gaps_after_unplug) (stretches over 100 ms without a timer call); in all: $(fact program_said)"
}

check_pedal_busy() {
    check_recording "busy" amidi "$out/pedal-busy.log" 01 02 -
    echo "box '$(fact box_title)' (OCR): $(fact box_text)"
    echo "status line after the box (OCR): $(fact status_line)"
    exit_status_is program 3
}

check_pedal_names() {
    check_recording "names(no window)" amidi "$out/pedal-names.log" 01 02 "$work/builtin.hex" -v pace=full -v tally=1
    echo "port made (aconnect -o, cat -v): $(fact names_port)"
    echo "list (cat -v): $(fact names_list)"
    echo "screen (cat -v): $(fact names_screen)"
    echo "terminal's title after: $(fact names_title)"
    [ "$(fact names_list_status)" = 0 ] || fail "--list-outputs ended with '$(fact names_list_status)', not 0"
}

out="$work/out"
: > "$work/results.txt"
case "$case_name" in
    autoupdate-builtin)
        check_recording aseqdump aseqdump "$out/aseqdump.log" 01 02 "$work/builtin.hex"
        check_recording rawmidi amidi "$out/rawmidi.log" 01 02 "$work/builtin.hex" -v pace=full
        [ "$(fact program_status)" = 0 ] || fail "the program's exit status is '$(fact program_status)', not 0"
        check_exit_after rawmidi
        ;;
    file-output2)
        check_recording rawmidi amidi "$out/rawmidi.log" 01 02 "$work/pattern.hex" -v pace=normal
        check_recording "aseqdump(output 1)" aseqdump "$out/aseqdump.log" 01 02 -
        [ "$(fact program_status)" = 0 ] || fail "the program's exit status is '$(fact program_status)', not 0"
        check_exit_after rawmidi
        ;;
    damaged-file)
        check_recording aseqdump aseqdump "$out/aseqdump.log" 01 02 -
        check_recording rawmidi amidi "$out/rawmidi.log" 01 02 -
        echo "status line (OCR): $(fact status_line)"
        fact status_line | grep -qi 'damaged' || fail "the status line does not say that the image is damaged"
        [ "$(fact program_status)" = 1 ] || fail "the program's exit status after the close is '$(fact program_status)', not 1 (an unattended transfer failed)"
        ;;
    port-gone)
        check_recording "aseqdump(own port)" aseqdump <(echo "System exclusive F0 7D 7F 01 F7"; cat "$out/victim.log"; echo "System exclusive F0 7D 7F 02 F7") 01 02 "$work/builtin.hex" -v prefix=1
        received=$(grep -c 'System exclusive' "$out/victim.log")
        echo "port gone after $(fact victim_received) of 495 messages; status line then (OCR): '$(fact status_after_port_gone)'; $(fact outcome)"
        [ -n "$received" ] && [ "$received" -lt 495 ] || fail "the transfer did not stop"
        [ "$(fact program_status)" = 1 ] || fail "the program's exit status after the close is '$(fact program_status)', not 1 (an unattended transfer failed)"
        ;;
    plugged-pick|newcomer-before)
        check_recording "aseqdump(picked port)" aseqdump <(echo "System exclusive F0 7D 7F 01 F7"; cat "$out/victim.log"; echo "System exclusive F0 7D 7F 02 F7") 01 02 "$work/pattern.hex"
        echo "list 2 s after the port started (OCR): $(fact list_2s_after_port_started)$(fact list_when_picked)"
        echo "status line (OCR): $(fact status_line)"
        [ "$case_name" = plugged-pick ] || echo "chosen client $(fact chosen_client), newcomer $(fact newcomer_client); the updater's connections: $(fact updater_connections); the newcomer received $(fact newcomer_received) messages"
        [ "$(fact program_status)" = 0 ] || fail "the program's exit status after the close is '$(fact program_status)', not 0"
        ;;
    stall-short|stall-long)
        stopped_s=1; [ "$case_name" = stall-long ] && stopped_s=3
        check_recording "aseqdump(stopped $stopped_s s)" aseqdump <(echo "System exclusive F0 7D 7F 01 F7"; cat "$out/victim.log"; echo "System exclusive F0 7D 7F 02 F7") 01 02 "$work/builtin.hex" -v prefix=1
        received=$(grep -c 'System exclusive' "$out/victim.log")
        echo "receiver stopped for $stopped_s s after $(fact stopped_after) messages; $received arrived; status line (OCR): $(fact status_line)"
        [ -n "$received" ] && [ "$received" -lt 495 ] || fail "the transfer did not stop"
        [ "$(fact program_status)" = 1 ] || fail "the program's exit status after the close is '$(fact program_status)', not 1 (an unattended transfer failed)"
        ;;
    idle-gone)
        echo "update button after the pick: $(fact button_after_pick); red and disabled $(fact button_red_after_cs) cs after the port exited (screenshots every 0.1 s); at the end $(fact button_at_end)"
        ;;
    device-bench)
        grep '^FACT bench ' "$work/out/guest.log" | sed 's/^FACT bench //'
        ;;
    disconnected-pick)
        check_recording aseqdump aseqdump "$out/aseqdump.log" 01 02 "$work/builtin.hex" -v prefix=1
        check_recording rawmidi amidi "$out/rawmidi.log" 01 02 "$work/builtin.hex" -v prefix=1
        received=$(result aseqdump messages)
        echo "picked \"(Disconnected)\" when $(fact picked_after_messages) messages had arrived, by $(fact pick); $received arrived in all"
        echo "$(fact hook_said)"
        echo "status line (OCR): $(fact status_line)"
        [ -n "$received" ] && [ "$received" -lt 495 ] || fail "the transfer did not stop"
        [ "$(fact program_status)" = 1 ] || fail "the program's exit status after the close is '$(fact program_status)', not 1 (an unattended transfer failed)"
        ;;
    amidi-anchor)
        # Judged on the kernel's time stamps, taken as each message reached
        # VirMIDI's raw side (while the sender delivered it), so that the
        # recorder's own scheduling cannot move them; with the usual
        # tolerance, and the same gaps with none counted and printed as well.
        for round in 1 2 3; do
            at=$(( round * 2 - 1 ))
            check_recording "program($round)" amidi "$out/rawmidi.log" "0$at" "0$((at + 1))" "$work/builtin.hex" -v pace=full
            awk -f "$here/recording.awk" -v kind=amidi -v label="program($round),exact" -v from="0$at" -v to="0$((at + 1))" \
                -v expect="$work/builtin.hex" -v pace=full -v tol=0 "$out/rawmidi.log" | grep 'gaps under' || true
            check_recording "anchor($round)" amidi "$out/rawmidi.log" "0$((at + 1))" "0$((at + 2))" "$work/builtin.hex" -v pace=full
            prog_ratio=$(result "program($round)" ratio)
            anchor_ratio=$(result "anchor($round)" ratio)
            echo "round $round: first-to-last ratio: program $prog_ratio, amidi -s -i 15 $anchor_ratio"
            awk -v p="$prog_ratio" -v a="$anchor_ratio" 'BEGIN { exit !(p != "" && a != "" && p <= a) }' \
                || fail "round $round: the program's ratio $prog_ratio is worse than amidi's $anchor_ratio"
        done
        ;;
    wine-autoupdate|wine-file)
        if [ "$case_name" = wine-autoupdate ]; then
            expect="$work/builtin.hex" pace=full
        else
            expect="$work/pattern.hex" pace=normal
        fi
        [ "$case_name" = wine-file ] \
            || echo "outputs as Wine lists them: $(awk '$1 == "FACT" && $2 == "wine_output" { $1 = $2 = ""; sub(/^ +/, ""); printf "%s%s", sep, $0; sep = "; " }' "$work/out/guest.log")"
        echo "Wine: prefix and program in place in $(fact wine_setup_cs) cs; the session ended $(fact wine_stopped_cs) cs after wineserver -k"
        # The first run: output 1, which is aseqdump's own port under Wine;
        # nothing passes Midi Through, so the raw side sees nothing. The
        # measured run: output 2, Midi Through, as the Linux program's output 1.
        check_recording "Windows(output 1)" aseqdump "$out/aseqdump.log" 01 02 "$expect"
        check_recording "Windows(output 1),rawmidi" amidi "$out/rawmidi.log" 01 02 -
        awk -v s="$(fact windows_first_start)" -v m="$(fact windows_first_message)" -v w="$(fact windows_first_window)" \
            -v e="$(fact windows_first_exit)" -v st="$(fact windows_first_status)" 'BEGIN {
            printf "Windows program, first run (Wine cold), after its start: first message %s s, main window seen %s (both polled, to 0.1 s and more), end %.2f s; Wine exit status %s (not judged)\n",
                   m == "" ? "?" : sprintf("%.1f", m - s), w == "" ? "never" : sprintf("%.1f s", w - s), e - s, st }'
        # The built-in image takes long enough to see the window while it goes.
        [ "$case_name" = wine-file ] || [ -n "$(fact windows_first_window)" ] \
            || fail "the Windows program's main window was not seen while it ran"
        check_recording "Windows(aseqdump)" aseqdump "$out/aseqdump.log" 02 03 "$expect"
        check_recording Windows amidi "$out/rawmidi.log" 02 03 "$expect" -v pace=$pace
        awk -f "$here/recording.awk" -v kind=amidi -v label="Windows,exact" -v from=02 -v to=03 \
            -v expect="$expect" -v pace=$pace -v tol=0 "$out/rawmidi.log" | grep 'gaps under' || true
        # It ends after the last message, within a bound (its process: the
        # exit status is Wine's).
        awk -v s="$(fact windows_start)" -v e="$(fact windows_exit)" -v f="$(result Windows first_at)" \
            -v l="$(result Windows last_at)" -v st="$(fact windows_status)" 'BEGIN {
            if (s == "" || e == "" || f == "" || l == "") { print "Windows program: no start, exit or arrival time"; exit 1 }
            printf "Windows program, measured run (Wine warm): first message %.2f s after the start; exit %.0f ms after the last message (exit time read to 10 ms); Wine exit status %s (not judged)\n", f - s, (e - l) * 1000, st
            exit !(e >= l - 0.01 && e - l <= 10) }' \
            || fail "the Windows program did not end within 10 s after the last message arrived"
        # The Linux program in the same boot, for comparison; not judged here
        # (autoupdate-builtin and file-output2 judge it).
        for tol_ms in "$tol" 0; do
            awk -f "$here/recording.awk" -v kind=amidi -v label="Linux$([ "$tol_ms" = 0 ] && echo ,exact)" -v from=03 -v to=04 \
                -v expect="$expect" -v pace=$pace -v tol="$tol_ms" "$out/rawmidi.log" > "$work/linux-$tol_ms.txt"
            if [ "$tol_ms" = 0 ]; then grep 'gaps under' "$work/linux-$tol_ms.txt"; else grep -v '^RESULT' "$work/linux-$tol_ms.txt"; fi
        done
        echo "Linux program: first message $(awk -v s="$(fact linux_start)" '/^RESULT/ { for (i = 1; i <= NF; i++) if ($i ~ /^first_at=/) { split($i, kv, "="); printf "%.2f", kv[2] - s } }' "$work/linux-$tol.txt") s after the start; exit status $(fact linux_status)"
        ;;
    wine-nowindow)
        # The Windows program's update without a window, judged as the
        # Linux program's: at the recorders, on its lines and its status.
        echo "Windows program's --list-outputs under Wine: $(awk '$1 == "FACT" && $2 == "wine_list" { $1 = $2 = ""; sub(/^ +/, ""); printf "%s%s", sep, $0; sep = "; " }' "$work/out/guest.log")"
        check_recording "Windows(no window)" amidi "$out/rawmidi.log" 01 02 "$work/builtin.hex" -v pace=full
        check_recording "Windows(no window),aseqdump" aseqdump "$out/aseqdump.log" 01 02 "$work/builtin.hex"
        check_recording "Windows(--json)" amidi "$out/rawmidi.log" 02 03 "$work/builtin.hex" -v pace=full
        check_recording "Windows(two outputs)" amidi "$out/rawmidi.log" 03 04 -
        check_recording "Windows(two outputs),aseqdump" aseqdump "$out/aseqdump.log" 03 04 -
        check_recording "Linux(no window)" amidi "$out/rawmidi.log" 04 05 "$work/builtin.hex" -v pace=full
        # Wine's exit status is not the program's: Wine 8's MIDI thread
        # faults as the process ends (139), even where no output was opened.
        # The program's own outcome is judged on what it printed.
        exit_status_is linux 0
        echo "Wine's exit status (not judged): $(fact windows_status) without a window, $(fact windows_json_status) with --json, $(fact windows_two_status) for two outputs"
        said() { grep "^FACT $1_err " "$work/out/guest.log" | sed "s/^FACT $1_err //"; }
        for run in windows linux windows_two; do
            echo "$run: $(said "$run" | wc -l) lines on standard error, $(fact "${run}_run_cs") cs: '$(said "$run" | head -n 1)' ... '$(said "$run" | tail -n 2 | paste -sd '|')'"
        done
        # The same lines as the Linux program's: the first, a progress line,
        # the outcome, the link line.
        [ "$(said windows | head -n 1)" = "$(said linux | head -n 1)" ] \
            || fail "the Windows program's first line is not the Linux program's: '$(said windows | head -n 1)'"
        said windows | grep -q '^\[[#-]*\] *[0-9]* %  [0-9]*/495 messages' || fail "the Windows program printed no progress line"
        [ "$(said windows | grep -v "^[0-9]* \(of [0-9]* \)\?messages\? in [0-9.]* s" | tail -n 1)" = "Update completed" ] \
            || fail "the Windows program's outcome line is not 'Update completed'"
        said windows | tail -n 1 | grep -q '^495 messages in [0-9.]* s' || fail "the Windows program's last line is not the link line"
        [ "$(said windows_two | head -n 1)" = 'More than one MIDI output matches "virmidi". Nothing was sent.' ] \
            || fail "two outputs: the Windows program does not say that it sent nothing"
        json_run_completed windows_json_json "Windows --json" "Midi Through"
        [ -z "$(grep '^FACT windows_two_json ' "$work/out/guest.log")" ] || fail "two outputs: something on standard output"
        for label in "Windows(no window)" "Windows(--json)" "Linux(no window)"; do figures "$label"; done
        ;;
    pedal-*)
        # Judged at the device: the emulated pedal's log, in amidi's format.
        # The kernel's complaints are counted in every pedal case; the
        # sequencer's bridge refusing data must not be among them.
        echo "guest kernel: $(fact overrun_lines) 'MIDI output buffer overrun' lines ($(fact overrun_suppressed) more suppressed), $(fact drain_error_lines) 'rawmidi drain error' lines"
        [ "$(fact overrun_lines)" = 0 ] || fail "the kernel logged 'MIDI output buffer overrun' $(fact overrun_lines) times"
        grep '^FACT pedal_[a-z0-9]* listed' "$work/out/guest.log" | sed 's/^FACT /pedal: /'
        case "$case_name" in
            pedal-whole) check_pedal_whole ;;
            pedal-stall) check_pedal_stall ;;
            pedal-unplug) check_pedal_unplug ;;
            pedal-replug) check_pedal_replug ;;
            pedal-busy) check_pedal_busy ;;
            pedal-nowindow) check_pedal_nowindow ;;
            pedal-names) check_pedal_names ;;
            pedal-pair) check_pedal_pair ;;
            pedal-user) check_pedal_user ;;
            pedal-bench) check_pedal_bench ;;
            pedal-sockets) check_pedal_sockets ;;
            pedal-stops) check_pedal_stops ;;
            pedal-soak) check_pedal_soak ;;
            *) fail "unknown case $case_name" ;;
        esac
        ;;
    *)
        fail "unknown case $case_name"
        ;;
esac

echo "case $case_name: checked in $(elapsed "$case_start") s"
if [ "$failures" -gt 0 ]; then
    echo "FAILED: $case_name ($failures failures); files in $work"
    exit 1
fi
echo "PASSED: $case_name"
