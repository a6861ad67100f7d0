#!/usr/bin/env bash
# Runs each libFuzzer target for SECONDS (default 60) from its committed seed
# corpus (tests/fuzz/corpus/<target>). New inputs that the fuzzer keeps go to
# BUILD_DIR/fuzz-corpus/<target>, and an input that crashes, leaks, times out
# or breaks a checked property to BUILD_DIR/fuzz-artifacts/<target>/; the run
# then fails. Build the targets first (see cmake/Fuzz.cmake).
#
#   tests/fuzz/run.sh [BUILD_DIR] [SECONDS]     defaults: build/fuzz, 60
#
# The loader's target shows message boxes, so it runs under Xvfb.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/fuzz}"
seconds="${2:-60}"

# The longest input each target is given: images and file contents of a few
# kilobytes (a file's size comes from the input's header, not its length),
# command lines of a few hundred bytes.
declare -A max_len=([upload]=4096 [command_line]=512 [file_loader]=4096)

status=0

for target in upload command_line file_loader; do
    bin="$build/fuzz_$target"
    work="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target"
    log="$build/fuzz-$target.log"
    mkdir -p "$work" "$artifacts"

    runner=()
    options=()
    if [ "$target" = file_loader ]; then
        runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
        # Each message box leaves some of JUCE's caches a little larger, which
        # sends libFuzzer scanning the whole heap for leaks after every such
        # input (a quarter of a second each). The loader's own leaks are the
        # address sanitizer build's to find, in the unit and GUI tests.
        options=(-detect_leaks=0)
    fi

    echo "-- fuzz_$target, ${seconds} s"
    set +e
    "${runner[@]}" "$bin" -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]}" \
        "${options[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$here/corpus/$target" > "$log" 2>&1
    result=$?
    set -e

    # The closing lines: runs, coverage, corpus, and the final statistics.
    grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log" || true
    grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$log" | tail -2 || true

    if [ $result -ne 0 ]; then
        echo "fuzz_$target FAILED (status $result); the input is in $artifacts/, the log in $log:"
        grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | tail -60
        status=1
    fi
done

exit $status
