#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Windows build (MinGW-w64, the "windows" preset): the program and its
#      installer; the unit and GUI tests, the program and the installer, all
#      under Wine;
#   2. the Release build: unit, GUI and program tests, and the end-to-end
#      system tests (when tests/system exists), the Windows program's under
#      Wine in the VM among them;
#   3. the same unit, GUI and program tests built with the thread sanitizer;
#   4. unit, GUI and program tests built with the address and undefined-
#      behaviour sanitizers, in Debug, so that JUCE's leak detector and
#      assertions are on as well;
#   5. a short run of each fuzz target (VELTRAVA_FUZZ_SECONDS each, default 60).
# GUI tests need a display, so ctest runs under Xvfb. Every configure states
# the options it needs, as CMake keeps options in its cache (the run command
# configures build/release without tests), and every ctest run fails when it
# finds no test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs="$(nproc)"
# Paths below the project's folder are hashed relative to it, so a fresh clone
# elsewhere reuses what the compiler cache holds.
export CCACHE_BASEDIR="$PWD"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

stage_start=$SECONDS
stage_done() { echo "== $1 took $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }

echo "== Windows build (MinGW-w64), tests under Wine"
# The preset states every option itself.
cmake --preset windows
cmake --build --preset windows -j"$jobs"
"${xvfb[@]}" ctest --preset windows
# The tests' Wine server lingers for a few seconds after its last program.
WINEPREFIX="$PWD/build/windows/wine-prefix" wineserver -k 2>/dev/null || true
stage_done "Windows build and tests"

echo "== Release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELTRAVA_SANITIZER= -DVELTRAVA_FUZZ=OFF \
    -DVELTRAVA_BUILD_TESTS=ON -DVELTRAVA_BUILD_BENCH=ON -DVELTRAVA_SYSTEM_TESTS=ON \
    -DVELTRAVA_WINDOWS_PROGRAM="$PWD/build/windows/Veltrava.exe"
cmake --build build/release -j"$jobs"
(cd build/release && "${xvfb[@]}" ctest --no-tests=error --output-on-failure)
stage_done "Release build and tests"

echo "== Thread sanitizer build"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRAVA_SANITIZER=thread -DVELTRAVA_FUZZ=OFF \
    -DVELTRAVA_BUILD_TESTS=ON -DVELTRAVA_BUILD_BENCH=OFF -DVELTRAVA_SYSTEM_TESTS=OFF
cmake --build build/tsan -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
(cd build/tsan && "${xvfb[@]}" ctest --no-tests=error --output-on-failure)
stage_done "Thread sanitizer build and tests"

echo "== Address and undefined-behaviour sanitizer build (Debug)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVELTRAVA_SANITIZER=address -DVELTRAVA_FUZZ=OFF \
    -DVELTRAVA_BUILD_TESTS=ON -DVELTRAVA_BUILD_BENCH=OFF -DVELTRAVA_SYSTEM_TESTS=OFF
cmake --build build/asan -j"$jobs"
(cd build/asan \
    && ASAN_OPTIONS="detect_leaks=1 check_initialization_order=1 strict_init_order=1 detect_stack_use_after_return=1" \
       UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
       "${xvfb[@]}" ctest --no-tests=error --output-on-failure)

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
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRAVA_FUZZ=ON \
    -DVELTRAVA_SANITIZER= -DVELTRAVA_BUILD_TESTS=OFF -DVELTRAVA_BUILD_BENCH=OFF -DVELTRAVA_SYSTEM_TESTS=OFF
cmake --build build/fuzz -j"$jobs" --target fuzzers
tests/fuzz/run.sh build/fuzz "${VELTRAVA_FUZZ_SECONDS:-60}"
stage_done "Fuzzing"
