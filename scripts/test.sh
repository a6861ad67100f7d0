#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Windows build (MinGW-w64, the "windows" preset): the program and its
#      installer; the unit and GUI tests, the program and the installer, all
#      under Wine;
#   2. the Release build: unit, GUI and program tests, and the end-to-end
#      system tests (when tests/system exists), the Windows program's under
#      Wine in the VM among them;
#   3. the unit, GUI and program tests built with the generic MIDI layer, the
#      one a macOS build has (JUCE's own outputs, no device watcher);
#   4. the same unit, GUI and program tests built with the thread sanitizer;
#   5. unit, GUI and program tests built with the address and undefined-
#      behaviour sanitizers, in Debug, so that JUCE's leak detector and
#      assertions are on as well;
#   6. a short run of each fuzz target (VELTRAVA_FUZZ_SECONDS each, default 60).
# Each build is a preset of CMakePresets.json (release, generic, tsan, asan,
# fuzz, windows), with a build folder of its own, which states every option it
# needs: CMake keeps options in its cache, and the run command builds the
# program alone with a preset of its own (program), so neither changes the
# other's. The test
# presets set the sanitizers' options and fail when they find no test. GUI
# tests need a display, so ctest runs under Xvfb.
#
# The steps run side by side where they can: the builds one at a time, with
# every core (and a lower priority), next to the runs that keep one core busy
# at most (the system tests' VM, Wine, the fuzzers) and next to one run of
# Linux tests at a time (the program allows one running copy, and the program
# and GUI tests of two builds would meet). Each step writes build/logs/STEP.log,
# printed whole under a header when the step ends, with the time it took; the
# first step that fails ends the others, and everything they started, and
# fails the run. The steps that run ctest in build/release keep their
# LastTest.log there too. The run ends with a table of each step's outcome
# and time.
#
#   scripts/test.sh [--keep-going] [STEP...]    STEP: as --list names them
#   scripts/test.sh --list
#
# Steps named run with the steps they need; --keep-going runs on past a
# failure (see usage below).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
# Paths below the project's folder are hashed relative to it, so a fresh clone
# elsewhere reuses what the compiler cache holds.
export CCACHE_BASEDIR="$PWD"

# xvfb N COMMAND...: COMMAND under a display of its own, the first free one from
# N up; steps that may start at the same moment start from different numbers.
xvfb() {
    local n="$1"
    shift
    xvfb-run -a -n "$n" -s "-screen 0 1280x1024x24" "$@"
}
# Builds give way to the runs beside them, which are timed.
configure() { nice -n 10 cmake --preset "$1"; }
build() { nice -n 10 cmake --build --preset "$1" -j"$jobs"; }

#------------------------------------------------------------------------------
# The steps. Each runs with set -e, in a subshell, its output in its log.

windows_build() {
    configure windows
    build windows
}
# end_wine: ends the Wine server of each of the Windows build's prefixes, and
# with it every program still running there (the tests' desktop among them):
# Wine's server leaves the process group of whoever started it, so ending a
# step's group does not reach it.
end_wine() {
    local prefix
    for prefix in build/windows/wine-prefix build/windows/tests/windows/*-prefix*; do
        [ -d "$prefix" ] || continue
        WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
        WINEPREFIX="$PWD/$prefix" timeout --foreground 10 wineserver -w 2>/dev/null || true
    done
}
windows_tests() {
    trap end_wine EXIT
    xvfb 110 ctest --preset windows --no-tests=error
}

release_configure() {
    configure release
}
release_build() {
    build release
}
# Four steps run ctest in build/release, one after another; each keeps its
# run's Testing/Temporary/LastTest.log (every test's whole output, the passed
# system cases' figures among it) as build/logs/STEP.LastTest.log.
release_ctest() {
    local step="$1" status=0
    shift
    "$@" --preset release --no-tests=error || status=$?
    cp build/release/Testing/Temporary/LastTest.log "$logs/$step.LastTest.log" 2>/dev/null || true
    return $status
}
# The system tests' VM (system.vm), while the program builds: it needs only
# the configured tree. The cases below find it built.
release_vm() {
    [ -d tests/system ] || { echo "(no system tests)"; return 0; }
    release_ctest release_vm ctest -R '^system\.vm$'
}
# The Release build's tests but the VM's cases, then the cases of the Linux
# program, then those of the Windows program, once its build is done.
release_tests() {
    release_ctest release_tests xvfb 120 ctest -E '^system\.'
}
system_tests() {
    [ -d tests/system ] || { echo "(no system tests)"; return 0; }
    release_ctest system_tests ctest -R '^system\.' -E '^system\.(wine-|boot\.wine$)'
}
system_wine_tests() {
    [ -d tests/system ] || { echo "(no system tests)"; return 0; }
    release_ctest system_wine_tests ctest -R '^system\.(vm|wine-.*|boot\.wine)$'
}

generic_build() {
    configure generic
    build generic
}
generic_tests() {
    xvfb 130 ctest --preset generic --no-tests=error
}

tsan_build() {
    configure tsan
    build tsan
}
tsan_tests() {
    xvfb 140 ctest --preset tsan --no-tests=error
}

asan_build() {
    configure asan
    build asan
}
asan_tests() {
    xvfb 150 ctest --preset asan --no-tests=error

    # JUCE's own checks print and carry on: its leak detector when the process
    # ends, an assertion where it fails. Any of them fails the run, except the one
    # assertion that two tooltip windows showing one tip set off (JUCE 7.0.5's
    # juce_TooltipWindow.cpp, line 141, in displayTipInternal): the panel and the
    # help window's content each own a tooltip window for the whole desktop, by
    # design, so both show the tip of a control the pointer rests on. Any other
    # tooltip assertion still fails the run.
    juce_reports="$(grep -E '^\*\*\* (Leaked objects detected|Dangling pointer deletion)|^JUCE Assertion failure in ' \
                        build/asan/Testing/Temporary/LastTest.log \
                    | grep -vx 'JUCE Assertion failure in juce_TooltipWindow\.cpp:141' || true)"
    if [ -n "$juce_reports" ]; then
        echo "JUCE's checks reported (see build/asan/Testing/Temporary/LastTest.log):"
        sort <<< "$juce_reports" | uniq -c
        return 1
    fi
}

fuzz_build() {
    configure fuzz
    build fuzz
}
fuzz_runs() {
    tests/fuzz/run.sh build/fuzz "${VELTRAVA_FUZZ_SECONDS:-60}"
}

#------------------------------------------------------------------------------
# The plan: STEP|TITLE|NEEDS|AFTER|WANTS. A step starts once every step it
# NEEDS has passed, every step it comes AFTER has ended (when that step runs
# at all), and it can have what it WANTS: "cores" (a build: one at a time) or
# "linux-tests" (the program and GUI tests on this machine: one run at a
# time); a "release-tree" step runs ctest in build/release, one at a time.
# Among the steps that can start, the first listed goes first.
plan=(
    "release_configure|Release configure|||cores release-tree"
    "release_build|Release build|release_configure||cores"
    "release_vm|System tests' VM (Release)|release_configure||release-tree"
    "release_tests|Release tests|release_build|release_vm|linux-tests release-tree"
    "system_tests|Release system tests (Linux program)|release_build release_vm|release_tests|release-tree"
    "windows_build|Windows build (MinGW-w64)|||cores"
    "windows_tests|Windows tests under Wine|windows_build||"
    "system_wine_tests|Release system tests (Windows program under Wine)|release_build release_vm windows_build|system_tests|release-tree"
    "generic_build|Generic MIDI layer build (as on macOS)|||cores"
    "generic_tests|Generic MIDI layer tests|generic_build||linux-tests"
    "tsan_build|Thread sanitizer build|||cores"
    "tsan_tests|Thread sanitizer tests|tsan_build||linux-tests"
    "fuzz_build|Fuzzing build (libFuzzer)|||cores"
    "fuzz_runs|Fuzzing|fuzz_build||"
    "asan_build|Address and undefined-behaviour sanitizer build (Debug)|||cores"
    "asan_tests|Address and undefined-behaviour sanitizer tests|asan_build||linux-tests"
)

declare -A title needs after wants state started took pid_step why
all_steps=()
for entry in "${plan[@]}"; do
    IFS='|' read -r step step_title step_needs step_after step_wants <<< "$entry"
    all_steps+=("$step")
    title[$step]="$step_title"
    needs[$step]="$step_needs"
    after[$step]="$step_after"
    wants[$step]="$step_wants"
done

usage() {
    cat <<'USAGE'
usage: scripts/test.sh [--keep-going] [STEP...]
       scripts/test.sh --list

With no STEP, every step runs; with steps named, those run and the steps they
need. --keep-going runs every step whatever fails (a step whose needs failed
does not run) and ends with each step's outcome and time; a failure still
fails the run. --list lists the steps and what each needs.
USAGE
}

keep_going=0
asked=()
for arg in "$@"; do
    case "$arg" in
        --list)
            printf '%-18s %-56s %s\n' STEP TITLE NEEDS
            for step in "${all_steps[@]}"; do
                printf '%-18s %-56s %s\n' "$step" "${title[$step]}" "${needs[$step]:--}"
            done
            exit 0 ;;
        --keep-going) keep_going=1 ;;
        -h|--help) usage; exit 0 ;;
        -*) usage >&2; exit 2 ;;
        *)
            step="${arg//-/_}"
            [ -n "${title[$step]:-}" ] || { echo "test.sh: no step '$arg' (scripts/test.sh --list lists them)" >&2; exit 2; }
            asked+=("$step") ;;
    esac
done

# The steps that run: those asked for and every step they need, in the plan's
# order; all of them when none is asked for.
declare -A chosen=()
choose() {
    local need
    [ -z "${chosen[$1]:-}" ] || return 0
    chosen[$1]=1
    for need in ${needs[$1]}; do choose "$need"; done
}
if [ ${#asked[@]} = 0 ]; then
    for step in "${all_steps[@]}"; do chosen[$step]=1; done
else
    for step in "${asked[@]}"; do choose "$step"; done
fi
order=()
for step in "${all_steps[@]}"; do
    [ -z "${chosen[$step]:-}" ] || { order+=("$step"); state[$step]=waiting; }
done

scripts/install-deps.sh --tests

logs=build/logs
mkdir -p "$logs"
for step in "${order[@]}"; do rm -f "$logs/$step.log" "$logs/$step.LastTest.log"; done

declare -A in_use=()
running=0
run_start=$SECONDS

# Each step in a process group of its own, so that all of it can be ended.
set -m

can_start() {
    local step="$1" need want
    for need in ${needs[$step]}; do
        [ "${state[$need]}" = passed ] || return 1
    done
    for need in ${after[$step]}; do
        case "${state[$need]:-}" in waiting|running) return 1 ;; esac
    done
    for want in ${wants[$step]}; do
        [ -z "${in_use[$want]:-}" ] || return 1
    done
}

# A step that waits for one that failed or did not run never runs.
blocked_by() {
    local need
    for need in ${needs[$1]}; do
        case "${state[$need]}" in
            failed|stopped|"not run") echo "$need"; return 0 ;;
        esac
    done
    return 1
}

start_step() {
    local step="$1" want
    for want in ${wants[$step]}; do in_use[$want]=$step; done
    state[$step]=running
    started[$step]=$SECONDS
    echo "== ${title[$step]}: started $((SECONDS - run_start)) s into the run (log: $logs/$step.log)"
    ( set -e; "$step" ) > "$logs/$step.log" 2>&1 < /dev/null &
    pid_step[$!]=$step
    running=$((running + 1))
}

print_log() {
    local step="$1" how="$2"
    echo
    echo "==== ${title[$step]} ($how): $logs/$step.log"
    cat "$logs/$step.log"
    echo "==== end of ${title[$step]}"
}

# A group's processes that still live (an ended process that nobody reaped
# stays listed, as a zombie, and counts as gone).
group_lives() { ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; }

# stop_all: ends every running step, all that it started with it: its group
# gets SIGTERM, and what still lives 10 s later SIGKILL. Wine's servers and
# the programs of their prefixes are in no step's group.
stop_all() {
    local p t alive
    for p in "${!pid_step[@]}"; do
        kill -TERM -- "-$p" 2>/dev/null || true
    done
    for t in $(seq 100); do
        alive=0
        for p in "${!pid_step[@]}"; do
            group_lives "$p" && { alive=1; break; }
        done
        [ "$alive" = 1 ] || break
        sleep 0.1
    done
    for p in "${!pid_step[@]}"; do
        kill -KILL -- "-$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    end_wine
}
trap 'stop_all; exit 130' INT TERM

failed=""
while :; do
    for step in "${order[@]}"; do
        [ "${state[$step]}" = waiting ] || continue
        if need="$(blocked_by "$step")"; then
            state[$step]="not run"
            why[$step]="${need} did not pass"
        elif can_start "$step"; then
            start_step "$step"
        fi
    done
    [ "$running" -gt 0 ] || break
    status=0
    wait -n -p done_pid || status=$?
    step="${pid_step[$done_pid]}"
    unset "pid_step[$done_pid]"
    running=$((running - 1))
    took[$step]=$((SECONDS - started[$step]))
    for want in ${wants[$step]}; do unset "in_use[$want]"; done
    if [ "$status" = 0 ]; then
        state[$step]=passed
        print_log "$step" passed
        echo "== ${title[$step]} took ${took[$step]} s"
        continue
    fi
    state[$step]=failed
    print_log "$step" "FAILED, status $status"
    echo "== ${title[$step]} took ${took[$step]} s"
    failed+="${failed:+ }$step"
    [ "$keep_going" = 1 ] && continue
    # The other steps end now; what they wrote so far follows.
    stop_all
    for p in "${!pid_step[@]}"; do
        other="${pid_step[$p]}"
        state[$other]=stopped
        took[$other]=$((SECONDS - started[$other]))
        print_log "$other" "stopped after ${title[$step]} failed"
        echo "== ${title[$other]} stopped after ${took[$other]} s"
    done
    break
done

echo
printf '  %-18s %-56s %-8s %s\n' STEP TITLE OUTCOME TIME
for step in "${order[@]}"; do
    outcome="${state[$step]}"
    [ "$outcome" != waiting ] || outcome="not run"
    if [ -n "${took[$step]:-}" ]; then
        printf '  %-18s %-56s %-8s %5d s\n' "$step" "${title[$step]}" "$outcome" "${took[$step]}"
    else
        printf '  %-18s %-56s %s\n' "$step" "${title[$step]}" "$outcome${why[$step]:+ (${why[$step]})}"
    fi
done
echo "== Whole run took $((SECONDS - run_start)) s"
[ -z "$failed" ] || { echo "FAILED: $(for step in $failed; do printf '%s; ' "${title[$step]}"; done | sed 's/; $//')"; exit 1; }
for step in "${order[@]}"; do
    [ "${state[$step]}" = passed ] || { echo "FAILED: ${title[$step]} never started"; exit 1; }
done
