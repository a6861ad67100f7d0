#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Release build: unit, GUI and program tests, and the end-to-end
#      system tests (when tests/system exists);
#   2. the same unit and GUI tests built with the thread sanitizer.
# GUI tests need a display, so ctest runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs="$(nproc)"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

echo "== Release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELTRAVA_SYSTEM_TESTS=ON
cmake --build build/release -j"$jobs"
(cd build/release && "${xvfb[@]}" ctest --output-on-failure)

echo "== Thread sanitizer build"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRAVA_SANITIZER=thread -DVELTRAVA_BUILD_BENCH=OFF
cmake --build build/tsan -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
(cd build/tsan && "${xvfb[@]}" ctest --output-on-failure -E '^program\.')
