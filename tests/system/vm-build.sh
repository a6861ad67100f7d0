#!/usr/bin/env bash
# Builds the virtual machine that the system tests boot, or reuses the one
# already in VMDIR when it was built from the same recipe.
#
#   vm-build.sh VMDIR [--wine]
#
# --wine adds Wine (Debian's wine and wine64) to the root file system, as a
# layer of its own: a VM built before without it gets it on top, with no new
# debootstrap.
#
# VMDIR gets:
#   vmlinuz       Debian 12's own kernel (the package that linux-image-amd64
#                 depends on, fetched with apt-get download, unpacked, not installed)
#   vmlinux       the same kernel uncompressed, an ELF image that qemu starts at
#                 its PVH entry point: the compressed one's decompressor alone
#                 takes about 3 s under emulation, in every case's boot (left
#                 out when the image cannot be unpacked; run-case.sh then boots
#                 vmlinuz)
#   initrd.gz     static busybox with the virtio and 9p modules; its /init mounts
#                 the root file system over 9p and runs the test's guest/boot.sh
#   rootfs/       a minimal Debian 12 (debootstrap --variant=minbase) with the ALSA
#                 tools, Xvfb, tmux, GNU time and the libraries that the
#                 updater needs, the kernel's sound modules and the USB ones
#                 for the emulated pedals (dummy_hcd, gadgetfs, the kernel's
#                 MIDI gadget function usb_f_midi, snd-usb-audio)
#   modules/      the initramfs's modules, kept for rebuilding the initramfs
#   base-recipe   what the kernel and the root file system were built from; a
#                 change rebuilds everything
#   initrd-recipe what the initramfs was built from; a change rebuilds only it
#   build-seconds how long the last full build took
#   wine-recipe   (--wine) what the Wine layer was built from; a change rebuilds
#                 everything, as packages that the layer no longer wants would
#                 stay installed otherwise
#   wine-seconds  how long the Wine layer took
#   rootfs/opt/wine-prefix
#                 the Wine prefix, made once here (wineboot takes 10 s and more
#                 under emulation); the prefix's copies of Wine's own DLLs are
#                 hard links to the installed ones
#   rootfs/opt/wine-prefix.tar
#                 the guest's writable copy of the prefix, mostly symbolic links
#                 into it (the guest's root is read-only; guest/lib.sh,
#                 wine_setup)
#
# Needs root (debootstrap, chroot), network access to the configured Debian
# mirror only, and the packages that scripts/install-deps.sh --tests installs.
set -euo pipefail

[ -n "${1:-}" ] || { echo "usage: vm-build.sh VMDIR [--wine]" >&2; exit 2; }
want_wine=0
case "${2:-}" in
    "") ;;
    --wine) want_wine=1 ;;
    *) echo "usage: vm-build.sh VMDIR [--wine]" >&2; exit 2 ;;
esac
mkdir -p "$1"
vmdir="$(cd "$1" && pwd)"
[ "$vmdir" != / ] || exit 2
here="$(cd "$(dirname "$0")" && pwd)"

# What goes into the root file system besides minbase. The updater links
# libasound, freetype, libpng and libjpeg and loads the X libraries at run time.
guest_packages=(
    alsa-utils kmod tmux time
    xvfb x11-utils xauth xdotool x11-apps
    libasound2 libfreetype6 libpng16-16 libjpeg62-turbo libbrotli1 libstdc++6
    libx11-6 libxext6 libxinerama1 libxrandr2 libxcursor1 libxrender1
    fonts-dejavu-core
)

# Modules the initramfs loads, in dependency order, to reach the 9p root.
initramfs_modules=(
    drivers/virtio/virtio_ring drivers/virtio/virtio
    drivers/virtio/virtio_pci_modern_dev drivers/virtio/virtio_pci_legacy_dev
    drivers/virtio/virtio_pci
    fs/netfs/netfs fs/fscache/fscache
    net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p
)

# Modules the root file system gets besides the sound ones, with everything
# they depend on: the emulated pedal's USB side (dummy_hcd, a host and a
# device controller in one, and gadgetfs, a device written in user space), a
# second pedal made by the kernel's own MIDI gadget function over configfs
# (usb_f_midi, with libcomposite), and what snd-usb-audio needs outside sound/
# (the USB core, the media controller).
usb_modules=(
    drivers/usb/gadget/udc/dummy_hcd drivers/usb/gadget/legacy/gadgetfs
    drivers/usb/gadget/function/usb_f_midi
    sound/usb/snd-usb-audio
)

# Bump when the steps that make the kernel or the root file system change.
base_steps=2
base_recipe="$(echo "$base_steps ${guest_packages[*]} ${initramfs_modules[*]} ${usb_modules[*]}" | sha256sum | cut -c1-16)"
initrd_recipe="$( { echo "$base_recipe"; cat "$here/guest/initramfs-init"; } | sha256sum | cut -c1-16)"

# The Wine layer: the packages (no recommends: the program needs no sound
# server, OpenGL, printing or extra fonts) and the prefix.
wine_packages=(wine wine64)
wine_prefix=/opt/wine-prefix
# Bump when the steps of the Wine layer change.
wine_steps=2
wine_recipe="$(echo "$base_recipe $wine_steps ${wine_packages[*]} $wine_prefix" | sha256sum | cut -c1-16)"

# vmlinux from vmlinuz: the compressed kernel is the bzImage's payload, found
# by its format's magic bytes; what it unpacks to must be an ELF image with a
# PVH entry point (the note Xen's PVH boot and qemu read).
extract_vmlinux() {
    local format magic offset tmp="$vmdir/vmlinux.partial"
    rm -f "$vmdir/vmlinux" "$tmp"
    for format in 'xz:\xfd7zXZ\x00' 'zstd:\x28\xb5\x2f\xfd' 'gzip:\x1f\x8b\x08'; do
        magic="${format#*:}"
        format="${format%%:*}"
        command -v "$format" > /dev/null || continue
        # (grep finds no magic with status 1: that format is simply not there.)
        offset="$(LC_ALL=C grep -obUaP -m 1 "$magic" "$vmdir/vmlinuz" | head -n 1 | cut -d: -f1 || true)"
        [ -n "$offset" ] || continue
        # The decompressor complains of what follows the payload: the image
        # is judged by what it is.
        tail -c +"$((offset + 1))" "$vmdir/vmlinuz" | "$format" -dc > "$tmp" 2> /dev/null || true
        if command -v readelf > /dev/null \
           && grep -q 'Unknown note type: (0x00000012)' <<< "$(LC_ALL=C readelf -n "$tmp" 2> /dev/null || true)"; then
            mv "$tmp" "$vmdir/vmlinux"
            echo "VM: kernel unpacked for a direct boot ($format, $(( $(stat -c %s "$vmdir/vmlinux") / 1048576 )) MB)"
            return 0
        fi
        rm -f "$tmp"
    done
    echo "VM: the kernel could not be unpacked; the cases boot the compressed one"
}

# The initramfs: static busybox, the modules, and /init.
build_initramfs() {
    local busybox_bin tmp
    busybox_bin="$(command -v busybox)"
    if ldd "$busybox_bin" >/dev/null 2>&1; then
        echo "VM: $busybox_bin is not static (install busybox-static)" >&2
        exit 1
    fi
    tmp="$vmdir/initramfs"
    rm -rf "$tmp"
    mkdir -p "$tmp"/{bin,dev,proc,sys,newroot,modules}
    cp "$busybox_bin" "$tmp/bin/busybox"
    cp "$vmdir"/modules/*.ko "$vmdir/modules/order" "$tmp/modules/"
    cp "$here/guest/initramfs-init" "$tmp/init"
    chmod 755 "$tmp/init"
    (cd "$tmp" && find . | cpio -o -H newc --quiet | gzip -1) > "$vmdir/initrd.gz.partial"
    mv "$vmdir/initrd.gz.partial" "$vmdir/initrd.gz"
    rm -rf "$tmp"
    echo "$initrd_recipe" > "$vmdir/initrd-recipe"
}

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "VM: building the VM needs root (debootstrap, chroot)" >&2
        exit 1
    fi
}

# While the Wine layer installs, the root file system has the host's /proc
# mounted: it goes again on every exit.
chroot_proc=""
release_proc() {
    if [ -n "$chroot_proc" ] && mountpoint -q "$chroot_proc"; then
        umount "$chroot_proc"
    fi
    chroot_proc=""
}
trap release_proc EXIT

# The Wine layer, on top of the root file system ROOT.
build_wine_layer() {
    local root="$1" t0=$SECONDS before after tool
    for tool in chroot hardlink du; do
        command -v "$tool" >/dev/null || { echo "VM: $tool is missing" >&2; exit 1; }
    done
    rm -f "$vmdir/wine-recipe"
    ! mountpoint -q "$root/proc" || umount "$root/proc"
    before=$(du -sm "$root" | cut -f1)
    echo "VM: adding Wine (${wine_packages[*]})"

    # apt-get in the chroot: with the host's name servers (the root file
    # system's copy dates from debootstrap), no services started.
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    chroot_proc="$root/proc"
    mount -t proc proc "$chroot_proc"
    {
        chroot "$root" apt-get update -q \
        && DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -q --no-install-recommends "${wine_packages[@]}" \
        && chroot "$root" apt-get clean
    } > "$vmdir/wine-apt.log" 2>&1 \
        || { tail -n 20 "$vmdir/wine-apt.log" >&2; echo "VM: installing Wine failed (log: $vmdir/wine-apt.log)" >&2; exit 1; }
    rm -f "$root/usr/sbin/policy-rc.d"
    echo "VM: Wine installed ($((SECONDS - t0)) s, $(grep -c '^Setting up ' "$vmdir/wine-apt.log") packages)"

    # The prefix, for root (the guest runs everything as root). Without Mono
    # and Gecko, which wineboot would offer to download. Two settings for a
    # display with no window manager and no GPU, each worth seconds under
    # emulation: windows not managed (Wine waits 2 s for a window manager to
    # take each window that shows or hides), and Direct3D without OpenGL (the
    # program's DXGI calls would have wined3d try llvmpipe for 10 s and more).
    rm -rf "${root:?}$wine_prefix"
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root \
        WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        sh -ec 'wine wineboot -i
                wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f
                wine reg add "HKCU\\Software\\Wine\\Direct3D" /v renderer /d no3d /f
                wineserver -w' > "$vmdir/wine-prefix.log" 2>&1 \
        || { tail -n 20 "$vmdir/wine-prefix.log" >&2; echo "VM: making the Wine prefix failed (log: $vmdir/wine-prefix.log)" >&2; exit 1; }
    release_proc
    rm -rf "$root"/tmp/.wine-* "$root"/tmp/wine-*
    [ -f "$root$wine_prefix/system.reg" ] || { echo "VM: wineboot made no prefix in $wine_prefix" >&2; exit 1; }
    rm -f "$root$wine_prefix/wineserver"    # the last session's, remade by the next
    hardlink -q -c "$root$wine_prefix" "$root/usr/lib/x86_64-linux-gnu/wine"

    # What the guest unpacks into its own writable prefix: the prefix's folders
    # holding symbolic links to its files, except for the registry, which Wine
    # rewrites, and the drive links (C: is ../drive_c), which must lead into
    # the copy: those are real copies. One archive to read over 9p instead of
    # the prefix's 800 files and 110 folders to look at.
    chroot "$root" sh -ec "
        rm -rf /tmp/prefix-links
        cp -as $wine_prefix/. /tmp/prefix-links
        cp -a --remove-destination $wine_prefix/dosdevices/. /tmp/prefix-links/dosdevices/
        for f in system.reg user.reg userdef.reg; do cp --remove-destination $wine_prefix/\$f /tmp/prefix-links/; done
        tar -C /tmp/prefix-links -cf $wine_prefix.tar .
        rm -rf /tmp/prefix-links"

    after=$(du -sm "$root" | cut -f1)
    echo "$((SECONDS - t0))" > "$vmdir/wine-seconds"
    echo "$wine_recipe" > "$vmdir/wine-recipe"
    echo "VM: Wine layer built in $((SECONDS - t0)) s (root file system $before MB -> $after MB, the prefix's own files $(find "$root$wine_prefix" -type f -links 1 -print0 | du -cm --files0-from=- | tail -n 1 | cut -f1) MB)"
}

wine_state() {
    if [ ! -f "$vmdir/wine-recipe" ]; then echo absent
    elif [ "$(cat "$vmdir/wine-recipe")" = "$wine_recipe" ]; then echo current
    else echo stale
    fi
}

if [ -f "$vmdir/base-recipe" ] && [ "$(cat "$vmdir/base-recipe")" = "$base_recipe" ] \
   && [ -f "$vmdir/vmlinuz" ] && [ -f "$vmdir/modules/order" ] && [ -x "$vmdir/rootfs/bin/bash" ] \
   && { [ "$want_wine" = 0 ] || [ "$(wine_state)" != stale ]; }; then
    start=$SECONDS
    if [ ! -f "$vmdir/vmlinux" ] || [ "$vmdir/vmlinux" -ot "$vmdir/vmlinuz" ]; then
        extract_vmlinux
    fi
    if [ ! -f "$vmdir/initrd.gz" ] || [ "$(cat "$vmdir/initrd-recipe" 2>/dev/null)" != "$initrd_recipe" ]; then
        build_initramfs
        echo "VM: initramfs rebuilt"
    fi
    if [ "$want_wine" = 1 ] && [ "$(wine_state)" = absent ]; then
        need_root
        build_wine_layer "$vmdir/rootfs"
        echo "VM: reusing $vmdir with Wine added (its full build took $(cat "$vmdir/build-seconds" 2>/dev/null || echo '?') s)"
        echo "VM build time: $((SECONDS - start)) s (Wine added)"
        exit 0
    fi
    echo "VM: reusing $vmdir (its full build took $(cat "$vmdir/build-seconds" 2>/dev/null || echo '?') s$([ "$want_wine" = 0 ] || echo ", its Wine layer $(cat "$vmdir/wine-seconds" 2>/dev/null || echo '?') s"))"
    echo "VM build time: $((SECONDS - start)) s (cached)"
    exit 0
fi

need_root

for tool in qemu-system-x86_64 debootstrap busybox cpio apt-get dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "VM: $tool is missing (scripts/install-deps.sh --tests installs it)" >&2; exit 1; }
done

start=$SECONDS
echo "VM: building in $vmdir"
# (A run that was killed while the Wine layer installed leaves /proc mounted.)
! mountpoint -q "$vmdir/rootfs/proc" || umount "$vmdir/rootfs/proc"
rm -rf --one-file-system "$vmdir"
mkdir -p "$vmdir/download"
cd "$vmdir"

# The Debian mirror that apt uses here (deb822 .sources or one-line sources.list).
find_mirror() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             {
                 uris = ""; suites = ""
                 for (i = 1; i <= NF; i++) {
                     if ($i ~ /^URIs:/)   { uris = $i;   sub(/^URIs:[ \t]*/, "", uris) }
                     if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
                 }
                 if ((" " suites " ") ~ / bookworm / && uris != "") { split(uris, u, /[ \t]+/); print u[1]; exit }
             }' "$f"
    done
    [ -f /etc/apt/sources.list ] || return 0
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } if ($(i + 1) == "bookworm") { print $i; exit } }' /etc/apt/sources.list
}
mirror="$(find_mirror | head -n 1 || true)"
[ -n "$mirror" ] || { echo "VM: no Debian bookworm mirror found in apt's sources" >&2; exit 1; }

# 1. The kernel: the package that linux-image-amd64 depends on, unpacked only.
# It downloads while debootstrap runs.
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends:/ { print $2; exit }'; }
kpkg="$(kernel_package)"
if [ -z "$kpkg" ]; then
    apt-get update -qq
    kpkg="$(kernel_package)"
fi
[ -n "$kpkg" ] || { echo "VM: cannot tell which kernel package linux-image-amd64 depends on" >&2; exit 1; }
kver="${kpkg#linux-image-}"
(cd download && apt-get download -q "$kpkg") > download.log 2>&1 &
download_pid=$!

# 2. The root file system.
debootstrap --variant=minbase --include="$(IFS=,; echo "${guest_packages[*]}")" \
    bookworm rootfs.partial "$mirror" > debootstrap.log 2>&1 \
    || { tail -n 20 debootstrap.log >&2; echo "VM: debootstrap failed (log: $vmdir/debootstrap.log)" >&2; exit 1; }
rm -f rootfs.partial/var/cache/apt/archives/*.deb
echo "VM: root file system ($((SECONDS - start)) s)"

wait "$download_pid" || true
deb="$(ls download/"$kpkg"_*.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || { cat download.log >&2; echo "VM: apt-get download $kpkg failed" >&2; exit 1; }
dpkg-deb -x "$deb" kernel
cp "kernel/boot/vmlinuz-$kver" vmlinuz
extract_vmlinux
kmods="kernel/lib/modules/$kver"
echo "VM: kernel $kver ($((SECONDS - start)) s)"

# The kernel's sound modules and the USB ones with what they depend on, with
# their index. The package has no modules.dep: the root file system's depmod
# makes one for the whole package (moved in and out, not copied).
mkdir -p "rootfs.partial/lib/modules/$kver/kernel"
cp -a "$kmods/kernel/sound" "rootfs.partial/lib/modules/$kver/kernel/"
mv kernel rootfs.partial/tmp/kernel
chroot rootfs.partial /sbin/depmod -b /tmp/kernel "$kver"
mv rootfs.partial/tmp/kernel kernel
for m in "${usb_modules[@]}"; do
    grep "^kernel/$m\.ko:" "$kmods/modules.dep" | tr -d ':' | tr ' ' '\n'
done | sort -u | while read -r ko; do
    [ -n "$ko" ] || continue
    [ -f "$kmods/$ko" ] || { echo "VM: $ko is not in the kernel package" >&2; exit 1; }
    mkdir -p "rootfs.partial/lib/modules/$kver/$(dirname "$ko")"
    cp "$kmods/$ko" "rootfs.partial/lib/modules/$kver/$ko"
done || exit 1
for m in "${usb_modules[@]}"; do
    [ -f "rootfs.partial/lib/modules/$kver/kernel/$m.ko" ] || { echo "VM: kernel/$m.ko is not in the kernel package" >&2; exit 1; }
done
cp "$kmods"/modules.order "$kmods"/modules.builtin* "rootfs.partial/lib/modules/$kver/"
chroot rootfs.partial /sbin/depmod -a "$kver"

# A static busybox in the guest for its synchronous power-off.
cp "$(command -v busybox)" rootfs.partial/usr/local/bin/busybox

# 3. The initramfs, from the modules that reach the 9p root.
mkdir -p modules
for m in "${initramfs_modules[@]}"; do
    cp "$kmods/kernel/$m.ko" modules/
    basename "$m" >> modules/order
done
build_initramfs

rm -rf kernel download
mv rootfs.partial rootfs
echo "$((SECONDS - start))" > build-seconds
echo "$base_recipe" > base-recipe
[ "$want_wine" = 0 ] || build_wine_layer "$vmdir/rootfs"
echo "VM: built in $((SECONDS - start)) s ($(du -sh rootfs | cut -f1) root file system, initramfs $(du -h initrd.gz | cut -f1))"
echo "VM build time: $((SECONDS - start)) s"
