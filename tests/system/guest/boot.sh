#!/bin/bash
# PID 1 of the test VM, started by the initramfs on the read-only 9p root with
# the work folder at /mnt:
#   /mnt/guest/   these scripts
#   /mnt/in/      the program and the images
#   /mnt/out/     what the case leaves for the host: guest.log, status, the
#                 recordings
#   /mnt/ocr/     screenshots that the host reads with OCR, and its answers
# The case to run is "veltrava_case=NAME" on the kernel command line. The VM
# powers itself off at the end; the host bounds the whole run.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for d in /tmp /run /var/tmp /var/lib/xkb; do
    mount -t tmpfs tmpfs "$d"
done

export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME" /tmp/rec /mnt/out

case_name=""
for word in $(cat /proc/cmdline); do
    case "$word" in veltrava_case=*) case_name="${word#veltrava_case=}" ;; esac
done

cut -d' ' -f1 /proc/uptime > /mnt/out/booted

(
    . /mnt/guest/window_helpers.sh
    . /mnt/guest/lib.sh
    . /mnt/guest/cases.sh
    echo "guest: kernel up $(cut -d' ' -f1 /proc/uptime) s when the test script started"
    run_case "$case_name"
) > /mnt/out/guest.log 2>&1
echo $? > /mnt/out/status.partial

cp /tmp/rec/* /mnt/out/ 2>/dev/null
mv /mnt/out/status.partial /mnt/out/status
sync
busybox poweroff -f
