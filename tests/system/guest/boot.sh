#!/bin/bash
# PID 1 of the test VM, started by the initramfs on the read-only 9p root with
# the work folder at /mnt:
#   /mnt/guest/   these scripts
#   /mnt/in/      the program and the images
#   /mnt/out/     what the running case leaves for the host: guest.log,
#                 status, the recordings; moved to /mnt/cases/NAME/out once
#                 the case has ended
#   /mnt/ocr/     screenshots that the host reads with OCR, and its answers
#   /mnt/current  the case that runs, and the uptime at its start
# The cases to run, in turn, are "veltrava_cases=NAME,NAME,..." on the kernel
# command line. Between two cases the guest is brought back to its state at
# boot (guest_reset); where that fails, it powers off, and the host boots it
# again for the cases left. The VM powers itself off at the end; the host
# bounds each case.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for d in /tmp /run /var/tmp /var/lib/xkb; do
    mount -t tmpfs tmpfs "$d"
done

export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME" /tmp/rec /mnt/cases

cases=""
for word in $(cat /proc/cmdline); do
    case "$word" in veltrava_cases=*) cases="${word#veltrava_cases=}" ;; esac
done

cut -d' ' -f1 /proc/uptime > /mnt/booted

. /mnt/guest/lib.sh
guest_baseline

set -- ${cases//,/ }
for case_name in "$@"; do
    shift
    rm -rf /mnt/out "/mnt/cases/$case_name"
    mkdir -p /mnt/out "/mnt/cases/$case_name"
    read -r case_start _ < /proc/uptime
    echo "$case_name $case_start" > /mnt/current
    (
        . /mnt/guest/window_helpers.sh
        . /mnt/guest/lib.sh
        . /mnt/guest/cases.sh
        echo "guest: kernel up $(cut -d' ' -f1 /proc/uptime) s when the case started"
        run_case "$case_name"
    ) > /mnt/out/guest.log 2>&1
    echo $? > /mnt/out/status.partial
    awk -v a="$case_start" '{ printf "%.1f\n", $1 - a }' /proc/uptime > /mnt/out/seconds

    cp /tmp/rec/* /mnt/out/ 2>/dev/null
    mv /mnt/out/status.partial /mnt/out/status
    mv /mnt/out "/mnt/cases/$case_name/out"
    sync
    [ $# = 0 ] || guest_reset > "/mnt/cases/$case_name/reset.log" 2>&1 || break
done
rm -f /mnt/current
sync
busybox poweroff -f
