#!/usr/bin/env bash
# The system test against a real Linux kernel's USB-MIDI stack: boots Debian's kernel
# in qemu with two USB MIDI gadgets on dummy_hcd, a unit ("Ostravel", answered by
# ostravel-unit) and another device ("Other Synth"), and drives the real editor
# against them: --list, --backup, --restore, an unplug in the middle of a restore,
# the window under Xvfb through unplug and replug, the MIDI page's port names and the
# read-out benchmark. The scenarios are tests/vm/scenarios.sh.
#
#   OSTRAVEL_BUILD_DIR=...   the build folder to test (default: build)
#
# Installs what is missing, builds, prints one line per check and "N passed, M failed";
# exits 1 when a check failed.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

OSTRAVEL_PACKAGES+=(qemu-system-x86 busybox-static cpio kmod xdotool imagemagick x11-utils)
ostravel_install_packages

BUILD_DIR="${OSTRAVEL_BUILD_DIR:-$OSTRAVEL_ROOT/build}"
ostravel_configure "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target Ostravel ostravel-unit ostravel_bench ostravel_tests -j "$(ostravel_jobs)" >&2

VM_DIR="$BUILD_DIR/vm"
OUT="$VM_DIR/out"
mkdir -p "$VM_DIR"
rm -rf "$OUT"
mkdir -p "$OUT"

# --- Debian's kernel, unpacked once per build folder ------------------------------------
KERNEL_ROOT="$VM_DIR/kernel"
if [ ! -f "$KERNEL_ROOT/ready" ]; then
    echo "Fetching Debian's kernel package" >&2
    rm -rf "$KERNEL_ROOT"
    mkdir -p "$KERNEL_ROOT/deb"
    image=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
    [ -n "$image" ] || { echo "run-vm-tests: no kernel package found for linux-image-amd64" >&2; exit 2; }
    (cd "$KERNEL_ROOT/deb" && apt-get download "$image" >&2)
    dpkg-deb -x "$KERNEL_ROOT"/deb/*.deb "$KERNEL_ROOT"
    rm -rf "$KERNEL_ROOT/deb"
    version=$(ls "$KERNEL_ROOT/lib/modules" | head -n 1)
    depmod -b "$KERNEL_ROOT" "$version"
    touch "$KERNEL_ROOT/ready"
fi
KERNEL_VERSION=$(ls "$KERNEL_ROOT/lib/modules" | head -n 1)

# --- The initramfs: busybox and the modules that reach the host's files -----------------
INITRAMFS="$VM_DIR/initramfs"
rm -rf "$INITRAMFS"
mkdir -p "$INITRAMFS"/{bin,proc,sys,dev,host,modules}
cp /bin/busybox "$INITRAMFS/bin/busybox"
cp "$OSTRAVEL_ROOT/tests/vm/guest-init.sh" "$INITRAMFS/init"
for m in virtio_pci 9pnet_virtio 9p; do
    modprobe -d "$KERNEL_ROOT" -S "$KERNEL_VERSION" --show-depends "$m"
done | awk '$1 == "insmod" && ! seen[$2]++ { print $2 }' | while read -r ko; do
    cp "$ko" "$INITRAMFS/modules/"
    basename "$ko" >> "$INITRAMFS/modules/order"
done
(cd "$INITRAMFS" && find . | cpio -o -H newc --quiet | gzip -1 > "$VM_DIR/initramfs.gz")

# --- The VM -----------------------------------------------------------------------------
echo "Booting Debian's kernel $KERNEL_VERSION in qemu (software emulation)" >&2
started=$(date +%s)
timeout 900 qemu-system-x86_64 \
    -machine q35,accel=tcg -cpu max -smp 2 -m 3072 \
    -nodefaults -nographic -serial mon:stdio -no-reboot \
    -kernel "$KERNEL_ROOT/boot/vmlinuz-$KERNEL_VERSION" \
    -initrd "$VM_DIR/initramfs.gz" \
    -append "console=ttyS0 quiet panic=-1 ostravel_out=$OUT ostravel_build=$BUILD_DIR ostravel_kernel=$KERNEL_ROOT ostravel_script=$OSTRAVEL_ROOT/tests/vm/scenarios.sh" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$OUT,mount_tag=results,security_model=none,multidevs=remap" \
    < /dev/null > "$VM_DIR/console.log" 2>&1
vm_status=$?
echo "The VM ran $(( $(date +%s) - started )) s" >&2

# --- What it found ----------------------------------------------------------------------
results="$OUT/results.txt"
if [ ! -s "$results" ] || [ "$(cat "$OUT/guest.exit" 2> /dev/null)" != 0 ]; then
    echo "run-vm-tests: the scenarios did not run to the end (qemu exit $vm_status)" >&2
    tail -n 30 "$VM_DIR/console.log" >&2
    if [ -f "$OUT/guest.log" ]; then tail -n 40 "$OUT/guest.log" >&2; fi
    echo "FAIL vm.completed: the scenarios did not run to the end" >> "$results"
fi

cat "$results"

if [ -f "$OUT/bench.txt" ]; then
    editor=$(awk '$1 ~ /^handshakeOverUsb\/.*_median$/ { print $2 }' "$OUT/bench.txt")
    bare=$(awk '$1 ~ /^handshakeOverUsbWithoutEditor\/.*_median$/ { print $2 }' "$OUT/bench.txt")
    if [ -n "$editor" ] && [ -n "$bare" ]; then
        echo "Read-out over USB (median of 7, 135 requests): editor $editor ms, bare round trips $bare ms, ratio $(awk -v e="$editor" -v b="$bare" 'BEGIN { printf "%.3f", e / b }')"
    fi
fi

passed=$(grep -c '^PASS' "$results" || true)
failed=$(grep -c '^FAIL' "$results" || true)
if [ "$failed" -gt 0 ]; then
    echo "Logs: $OUT" >&2
    tail -n 40 "$OUT/guest.log" >&2
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
