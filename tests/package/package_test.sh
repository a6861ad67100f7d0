#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# scratch root and checks what a user's machine would get: the program, its
# desktop entry, its icons, its documentation; lintian finds no error; apt
# could install it here; and the unpacked program starts and shows its window
# (under the display ctest runs under).
#
#   package_test.sh BUILD_DIR
set -u
build="$1"
scratch="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg-deb -f "$deb" Depends | grep -q "libasound2" || fail "the dependencies lack libasound2: $(dpkg-deb -f "$deb" Depends)"

root="$scratch/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"

for f in usr/bin/veltrava-updater \
         usr/share/applications/veltrava-updater.desktop \
         usr/share/icons/hicolor/128x128/apps/veltrava-updater.png \
         usr/share/icons/hicolor/512x512/apps/veltrava-updater.png \
         usr/share/doc/veltrava-updater/copyright \
         usr/share/doc/veltrava-updater/changelog.Debian.gz \
         usr/share/man/man1/veltrava-updater.1.gz; do
    [ -s "$root/$f" ] || fail "the package lacks $f"
done
[ -x "$root/usr/bin/veltrava-updater" ] || fail "the program is not executable"

for size in 128 512; do
    geometry=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/veltrava-updater.png")
    [ "$geometry" = "${size}x${size}" ] || fail "the ${size}px icon is $geometry"
done

desktop-file-validate "$root/usr/share/applications/veltrava-updater.desktop" \
    || fail "the desktop entry is not valid"
grep -q '^Exec=veltrava-updater$' "$root/usr/share/applications/veltrava-updater.desktop" \
    || fail "the desktop entry does not start the installed program"

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" | tee "$scratch/lintian.log"
[ "${PIPESTATUS[0]}" = 0 ] || fail "lintian reports errors"

if [ "$(id -u)" = 0 ]; then
    apt-get install --simulate --no-download "$deb" > "$scratch/apt.log" 2>&1 \
        || { cat "$scratch/apt.log"; fail "apt could not install the package"; }
fi

"$root/usr/bin/veltrava-updater" > /dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + 20))
until xdotool search --onlyvisible --name '^Veltrava version 1\.0\.01 - R473$' > /dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || fail "the unpacked program ended at start"
    [ $SECONDS -lt $deadline ] || fail "the unpacked program showed no window"
    sleep 0.1
done

echo "PASS: package"
