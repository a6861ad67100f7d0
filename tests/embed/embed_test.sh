#!/usr/bin/env bash
# Configures tests/embed (a build that adds the updater with add_subdirectory)
# into BUILD_DIR and compiles its program's one source against veltrava_core's
# headers and definitions; the updater's own libraries are not built again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
build_type="${2:-Release}"

rm -rf "$out"
cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE="$build_type" > "$out.configure.log" 2>&1 \
    || { cat "$out.configure.log"; echo "FAIL: the embedding build did not configure"; exit 1; }
if grep -q 'No SOURCES given' "$out.configure.log"; then
    cat "$out.configure.log"
    echo "FAIL: a library of the updater found no sources"
    exit 1
fi
cmake --build "$out" --target EmbeddedCheck.o > "$out.build.log" 2>&1 \
    || { cat "$out.build.log"; echo "FAIL: the embedding program did not compile against veltrava_core"; exit 1; }
echo "PASS: added as a subdirectory, veltrava_core linked"
