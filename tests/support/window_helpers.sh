# Shell helpers for driving the program's windows on an X display with
# xdotool, and the bounded polls they wait with. Sourced by
# tests/program/program_test.sh and, inside the system tests' virtual machine,
# by guest/boot.sh (run-case.sh copies this file into the guest's folder).
# Every wait is a bounded poll on a condition, never a fixed sleep.

# Time since boot in hundredths of a second (CLOCK_BOOTTIME: it never jumps).
now_cs() {
    local up
    read -r up _ < /proc/uptime
    echo $(( 10#${up%.*} * 100 + 10#${up#*.} ))
}

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds; false on time-out.
wait_until() {
    local end=$(( $(now_cs) + $1 * 100 ))
    shift
    until "$@"; do
        [ "$(now_cs)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# find_window NAME-REGEX: prints the id of a visible window so named, if any.
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(find_window "$1")" ]; }

# wait_window NAME-REGEX SECONDS: prints the id of the visible window.
wait_window() {
    wait_until "$2" window_shown "$1" || return 1
    find_window "$1"
}

geometry() { xdotool getwindowgeometry --shell "$1"; }

# window_placed WINDOW WIDTH HEIGHT: the window has that size and is centred
# on the screen. The program's main window first shows at the framework's
# default size and place and is then centred at its own size: a click aimed
# from the first geometry lands beside the window.
window_placed() {
    local X Y WIDTH HEIGHT SCREEN WINDOW screen_w screen_h
    eval "$(geometry "$1" 2>/dev/null)" || return 1
    read -r screen_w screen_h <<< "$(xdotool getdisplaygeometry)"
    [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] || return 1
    [ $(( X - (screen_w - WIDTH) / 2 )) -ge -1 ] && [ $(( X - (screen_w - WIDTH) / 2 )) -le 1 ] || return 1
    [ $(( Y - (screen_h - HEIGHT) / 2 )) -ge -1 ] && [ $(( Y - (screen_h - HEIGHT) / 2 )) -le 1 ]
}

# wait_main_window NAME-REGEX SECONDS: prints the id of the program's main
# window once it is shown at its final size (650 x 400) and place (centred),
# where every click on it is aimed.
wait_main_window() {
    local win
    win=$(wait_window "$1" "$2") || return 1
    wait_until "$2" window_placed "$win" 650 400 || return 1
    echo "$win"
}

# click_in WINDOW X Y: a real pointer click at a point of the window. What it
# aimed from is kept in last_click, for a report should the click not take.
last_click=""
last_click_window=""
click_in() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(geometry "$1")"
    last_click_window="$1"
    last_click="window $1 at ${WIDTH}x${HEIGHT}+${X}+${Y}, point ($2, $3) of it: screen ($((X + $2)), $((Y + $3)))"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# click_close WINDOW SECONDS ENDED-COMMAND...: clicks the close button that JUCE
# draws at the right end of the window's title bar, again after each 2 s,
# until ENDED-COMMAND succeeds; false when that takes more than SECONDS.
click_close() {
    local window="$1" end=$(( $(now_cs) + $2 * 100 )) X Y WIDTH HEIGHT SCREEN WINDOW
    shift 2
    while [ "$(now_cs)" -lt "$end" ]; do
        if eval "$(geometry "$window" 2>/dev/null)"; then
            xdotool mousemove $((X + WIDTH - 14)) $((Y + 12)) click 1 2>/dev/null
        fi
        wait_until 2 "$@" && return 0
    done
    return 1
}
