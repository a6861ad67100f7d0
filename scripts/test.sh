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
# needs: CMake keeps options in its cache, and the run command configures the
# release build with the same preset, so neither changes the other's. The test
# presets set the sanitizers' options and fail when they find no test. GUI
# tests need a display, so ctest runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests

jobs="$(nproc)"
# Paths below the project's folder are hashed relative to it, so a fresh clone
# elsewhere reuses what the compiler cache holds.
export CCACHE_BASEDIR="$PWD"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

stage_start=$SECONDS
stage_done() { echo "== $1 took $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }

echo "== Windows build (MinGW-w64), tests under Wine"
cmake --preset windows
cmake --build --preset windows -j"$jobs"
"${xvfb[@]}" ctest --preset windows --no-tests=error
# The tests' Wine server lingers for a few seconds after its last program.
WINEPREFIX="$PWD/build/windows/wine-prefix" wineserver -k 2>/dev/null || true
stage_done "Windows build and tests"

echo "== Release build"
# The system tests take the Windows program from the build above.
cmake --preset release
cmake --build --preset release -j"$jobs"
"${xvfb[@]}" ctest --preset release --no-tests=error
stage_done "Release build and tests"

echo "== Generic MIDI layer build (as on macOS)"
cmake --preset generic
cmake --build --preset generic -j"$jobs"
"${xvfb[@]}" ctest --preset generic --no-tests=error
stage_done "Generic MIDI layer build and tests"

echo "== Thread sanitizer build"
cmake --preset tsan
cmake --build --preset tsan -j"$jobs"
"${xvfb[@]}" ctest --preset tsan --no-tests=error
stage_done "Thread sanitizer build and tests"

echo "== Address and undefined-behaviour sanitizer build (Debug)"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
"${xvfb[@]}" ctest --preset asan --no-tests=error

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
    exit 1
fi

stage_done "Address sanitizer build and tests"

echo "== Fuzzing (libFuzzer)"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
tests/fuzz/run.sh build/fuzz "${VELTRAVA_FUZZ_SECONDS:-60}"
stage_done "Fuzzing"
