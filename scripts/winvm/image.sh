#!/bin/bash
# Builds, once per machine, the disk image of the small virtual machine in
# which the 32-bit Windows test programs run where this kernel cannot run
# 32-bit programs itself (Wine's 32-bit loader needs that).
#
#   scripts/winvm/image.sh          prints the image's folder, building it first if needed
#
# The image is a Debian bookworm root file system made by debootstrap, with
# its own kernel and initrd, Wine (32-bit, from the i386 architecture), Xvfb,
# ctest, sox and the libraries of the native zuver-aduz.  It is booted once
# writable to create the Wine prefix; every test run then boots it with
# -snapshot, so it never changes.  It lives in a cache outside the work tree
# (ZR_WINVM_CACHE, default /var/cache/zuver-aduz), in a folder named after a
# hash of this recipe, so a changed recipe builds a new image and every clone
# on the machine shares the same one.  A lock keeps two runs from building at
# once.  Needs root (debootstrap, chroot).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
SUITE=bookworm
MIRROR=${ZR_WINVM_MIRROR:-http://deb.debian.org/debian}
# What the tests run inside: Wine and a display for it, ctest, the shell
# tools of the test scripts, sox and the native denoiser's libraries.
PACKAGES_AMD64=(linux-image-amd64 initramfs-tools udev kmod procps xvfb xauth cmake sox libsndfile1)
PACKAGES_I386=(wine wine32:i386)
# Modules the initrd needs to find the root disk, and the shared folders.
INITRD_MODULES=(virtio_pci virtio_blk ext4 9p 9pnet 9pnet_virtio)

say() { echo "winvm: $*" >&2; }

cache_root() {
  local c=${ZR_WINVM_CACHE:-/var/cache/zuver-aduz}
  if mkdir -p "$c" 2>/dev/null && [ -w "$c" ]; then
    echo "$c"
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/zuver-aduz"
  fi
}

# The recipe: this script and the guest's init.
key=$(cat "$here/image.sh" "$here/guest-init" | sha256sum | cut -c1-16)
cache=$(cache_root)
image="$cache/winvm-$key"

if [ -f "$image/ready" ]; then
  echo "$image"
  exit 0
fi

mkdir -p "$cache"
exec 8>"$cache/winvm.lock"
if ! flock -n 8; then
  say "another run is building the image; waiting for it"
  flock 8
fi
if [ -f "$image/ready" ]; then
  echo "$image"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  say "building the test VM image needs root (debootstrap, chroot)" >&2
  exit 1
fi
for tool in debootstrap mkfs.ext4 qemu-system-x86_64; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

start=$(date +%s)
step() { say "[$(( $(date +%s) - start )) s] $*"; }

work="$cache/winvm-$key.tmp"
root="$work/root"
cleanup() {
  local m
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"
  done
  rm -rf "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$root"

step "building the test VM image in $image (once per machine; a few minutes)"
step "debootstrap $SUITE (minimal base)"
debootstrap --variant=minbase --include=ca-certificates "$SUITE" "$root" "$MIRROR" > "$work/debootstrap.log" 2>&1 || {
  tail -n 20 "$work/debootstrap.log" >&2; say "debootstrap failed"; exit 1; }

mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# No service starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
echo "deb $MIRROR $SUITE main" > "$root/etc/apt/sources.list"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
apt_install() {
  in_root apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 "$@" >> "$work/apt.log" 2>&1 || {
    tail -n 30 "$work/apt.log" >&2; say "installing $* failed"; exit 1; }
}

step "installing the kernel, Xvfb, ctest and sox"
in_root apt-get update -q > "$work/apt.log" 2>&1
apt_install "${PACKAGES_AMD64[@]}"

# The initrd holds only the listed modules (and what they need): a small
# initrd boots faster.
printf '%s\n' "${INITRD_MODULES[@]}" >> "$root/etc/initramfs-tools/modules"
echo "MODULES=list" > "$root/etc/initramfs-tools/conf.d/zr-modules"
in_root update-initramfs -u -k all >> "$work/apt.log" 2>&1 || {
  tail -n 30 "$work/apt.log" >&2; say "update-initramfs failed"; exit 1; }

step "installing Wine with the i386 architecture"
in_root dpkg --add-architecture i386
in_root apt-get update -q >> "$work/apt.log" 2>&1
# Which 32-bit programs the i386 packages' installation runs, if any: on a
# kernel without 32-bit execution they could only run through qemu-user.
if command -v strace >/dev/null; then
  strace -f -qq -e trace=execve -e signal=none -o "$work/i386-execs.trace" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 \
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 "${PACKAGES_I386[@]}" >> "$work/apt.log" 2>&1 || {
    tail -n 30 "$work/apt.log" >&2; say "installing ${PACKAGES_I386[*]} failed"; exit 1; }
  ran32=$(sed -n 's/.*execve("\([^"]*\)".*= 0$/\1/p' "$work/i386-execs.trace" | sort -u |
          while read -r f; do if file -L "$root$f" 2>/dev/null | grep -q 'ELF 32-bit'; then echo "$f"; fi; done |
          tr '\n' ' ')
  say "32-bit programs run while installing them: ${ran32:-none}"
  echo "${ran32:-none}" > "$work/i386-execs.log"
else
  apt_install "${PACKAGES_I386[@]}"
fi
in_root apt-get clean

# The guest's init, its file system table and a host name.
install -m 755 "$here/guest-init" "$root/sbin/zr-init"
echo "zr-winvm" > "$root/etc/hostname"
echo "/dev/vda / ext4 rw,noatime 0 1" > "$root/etc/fstab"

for m in dev/pts dev proc sys; do umount -l "$root/$m"; done
rm -f "$root/usr/sbin/policy-rc.d"

mkdir -p "$work/out"
cp -L "$root/vmlinuz" "$work/out/vmlinuz"
cp -L "$root/initrd.img" "$work/out/initrd.img"
# Room for the Wine prefix and the tests' scratch files.
used=$(du -sm "$root" | cut -f1)
size=$(( used + 1024 ))
step "packing the root file system (${used} MiB used, ${size} MiB image)"
mkfs.ext4 -q -F -L zr-winvm -d "$root" "$work/out/root.ext4" "${size}M"
rm -rf "$root"

# One writable boot creates the Wine prefix, so that every test run finds it
# ready (creating it takes most of a minute in the VM).
step "first boot: creating the Wine prefix inside the VM"
xchg="$work/xchg"
mkdir -p "$xchg"
printf 'prepare\n' > "$xchg/mode"
if ! "$here/boot" --writable "$work/out" "$xchg" 900 > "$work/prepare.log" 2>&1 ||
   [ "$(cat "$xchg/status" 2>/dev/null)" != 0 ]; then
  tail -n 40 "$work/prepare.log" >&2
  say "the first boot did not create the Wine prefix"
  exit 1
fi
grep -E '^zr-init:' "$work/prepare.log" | sed 's/^/winvm:   /' >&2 || true

mkdir -p "$work/out/logs"
cp "$work"/*.log "$work/out/logs/"
rm -rf "$image"
mv "$work/out" "$image"
touch "$image/ready"
step "image ready: $image ($(du -sm "$image" | cut -f1) MiB)"
# Older images of other recipes are not needed any more.
for old in "$cache"/winvm-????????????????; do
  [ -d "$old" ] && [ "$old" != "$image" ] && [ "$old" != "$work" ] && rm -rf "$old"
done
echo "$image"
