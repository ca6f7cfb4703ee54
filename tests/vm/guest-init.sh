#!/bin/busybox sh
# /init of the system test VM's initramfs. It mounts the host's root file system
# (read-only, over 9p) and the results folder (writable), gives them the kernel's
# own /proc, /sys and /dev, and runs the scenario script there as root. The kernel
# hands the unknown options of its command line (ostravel_*=...) to this script's
# environment.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

for m in $(cat /modules/order); do
    insmod "/modules/$m" || echo "guest: could not load $m"
done

H=/host
if ! mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot $H; then
    echo "guest: the host's files could not be mounted"
    poweroff -f
fi

mount -t proc proc $H/proc
mount -t sysfs sysfs $H/sys
mount -t devtmpfs devtmpfs $H/dev
mkdir -p $H/dev/pts $H/dev/shm
# What udev would make: bash's process substitution needs /dev/fd.
ln -s /proc/self/fd $H/dev/fd
ln -s /proc/self/fd/0 $H/dev/stdin
ln -s /proc/self/fd/1 $H/dev/stdout
ln -s /proc/self/fd/2 $H/dev/stderr
mount -t devpts devpts $H/dev/pts
mount -t tmpfs tmpfs $H/dev/shm

# The guest's /tmp is its own; a checkout or build folder that lies in the host's
# /tmp stays visible through it, read-only like the rest.
mkdir -p /hosttmp
mount --bind $H/tmp /hosttmp
mount -t tmpfs tmpfs $H/tmp
for p in "$ostravel_out" "$ostravel_build" "$ostravel_kernel" "$ostravel_script"; do
    case "$p" in
        /tmp/?*)
            top=$(echo "$p" | cut -d/ -f3)
            if [ ! -d "$H/tmp/$top" ]; then
                mkdir -p "$H/tmp/$top"
                mount --bind "/hosttmp/$top" "$H/tmp/$top"
            fi
            ;;
    esac
done
mount -t tmpfs tmpfs $H/run
mount -t 9p -o trans=virtio,version=9p2000.L,rw,msize=262144 results "$H$ostravel_out"

chroot $H /bin/bash "$ostravel_script" > "$H$ostravel_out/guest.log" 2>&1
echo $? > "$H$ostravel_out/guest.exit"
sync
poweroff -f
