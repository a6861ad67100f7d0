#!/usr/bin/env bash
# The repair bench's soak, run by hand (it takes about 12 s a session): one
# --repeat 0 --log run in the VM over many pedal sessions, each a normal
# pedal, one that pauses 0.5-5 s at a random message, or one unplugged at a
# random message; every record is checked against that pedal's own log.
#
#   tests/system/soak-bench.sh [SESSIONS [SEED]]      (from the project's folder,
#                                                     after the Release build and
#                                                     ctest -R '^system\.vm$')
set -euo pipefail
cd "$(dirname "$0")/../.."
sessions="${1:-100}"
export VELTRAVA_SOAK_SESSIONS="$sessions"
[ -z "${2:-}" ] || export VELTRAVA_SOAK_SEED="$2"
# The VM's bound: 20 s a session, and 5 minutes more.
export VELTRAVA_VM_SECONDS=$(( sessions * 20 + 300 ))
b=build/release
start=$SECONDS
bash tests/system/run-case.sh pedal-soak "$b/vm" "$b/tests/system/work/pedal-soak" \
    "$b/Veltrava" "$b/generated/TamselDelayFirmware.syx" "$b/tests/system/veltrava_pick_hook" \
    "$b/tests/system/pedal_emulator" "$b/tests/system/rawmidi_recorder"
echo "soak: $(( SECONDS - start )) s in all"
