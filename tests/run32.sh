#!/usr/bin/env bash
# run32.sh: runs 32-bit Windows console programs under 32-bit Wine on a machine whose kernel
# cannot execute 32-bit code (execve of any i386 ELF fails with ENOEXEC), as the zip's
# programs are; tests/run_32bit.sh runs the shipped programs through it.
#
# How: a small x86_64 Linux VM under QEMU, software emulation (TCG; KVM on request). The VM
# boots Debian's own kernel (it has ia32 emulation) with a tiny busybox initramfs and uses THIS machine's root file system over virtio-9p as its root, so the VM runs the
# host's own wine32:i386 (/usr/lib/wine/wine) on the host's files, at the same paths. An agent
# in the VM keeps a win32 prefix and a wineserver warm and runs requests that this script drops
# into a spool folder (argv, working folder, stdin, stdout mode), woken by a byte on a second
# serial port; it hands back stdout, stderr and the exit status byte for byte (files, no
# terminal anywhere). The first boot makes the prefix (wineboot, minutes under TCG) and keeps
# it as $RUN32_HOME/prefix.tar for later boots. CI: `run32.sh setup` first, `run32.sh stop` last.
#
# Usage:
#   run32.sh setup              install packages, build kernel+initramfs, boot the VM (idempotent)
#   run32.sh stop               power the VM off
#   run32.sh status             say whether the VM is up
#   run32.sh [-C DIR] PROG.exe [ARGS...]
#                               run PROG.exe under 32-bit Wine in DIR (default: the current
#                               folder); boots the VM first if needed. A first word that is
#                               not a .exe runs as a Linux command inside the VM.
# Stdout modes follow this script's own fd 1: a file or pipe gets the bytes; /dev/full and a
# closed fd 1 are reproduced inside the VM, so write-error paths behave as under plain Wine.
# Environment: RUN32_HOME (state, default /var/tmp/run32), RUN32_ACCEL (tcg|kvm, default tcg),
# RUN32_TIMEOUT (seconds per command, default 600), RUN32_MEM (MiB, default 2048),
# RUN32_BOOT_LIMIT (seconds of wall time for a boot, default 2400).
# Needs: root (apt-get, qemu with a passthrough 9p export of /). Debian 12 amd64.
set -euo pipefail

home=${RUN32_HOME:-/var/tmp/run32}
accel=${RUN32_ACCEL:-tcg}   # kvm: only where /dev/kvm is known to work (seen hanging here)
timeout_s=${RUN32_TIMEOUT:-600}
mem=${RUN32_MEM:-2048}
# QEMU 7.2 TCG: with SMAP on, the 32-bit iret that Wine returns to user code with page-faults
# in the guest kernel ("supervisor read access in user mode"); so SMAP is off.
cpu=${RUN32_CPU:-max,smap=off}

die() { echo "run32: $*" >&2; exit 125; }

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

install_packages() {
  local need=() p
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt-get update -qq
  fi
  for p in qemu-system-x86 busybox-static wine wine32:i386; do
    installed "$p" || need+=("$p")
  done
  if ((${#need[@]})); then
    echo "run32: installing ${need[*]}" >&2
    apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
  fi
}

# Debian's current amd64 kernel, unpacked (not installed): vmlinuz and the 9p/virtio modules.
prepare_kernel() {
  [[ -s $home/vmlinuz && -s $home/initrd.gz ]] && return 0
  local tmp pkg kver m
  tmp=$(mktemp -d)
  pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
  [[ -n $pkg ]] || { apt-get update -qq; pkg=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'); }
  [[ -n $pkg ]] || die "cannot find Debian's linux-image package"
  (cd "$tmp" && apt-get download -qq "$pkg" >&2)
  dpkg-deb -x "$tmp"/*.deb "$tmp/k"
  kver=$(ls "$tmp/k/lib/modules")
  mkdir -p "$tmp/initrd/bin" "$tmp/initrd/mod" "$tmp/initrd/proc" "$tmp/initrd/dev" "$tmp/initrd/newroot"
  cp /bin/busybox "$tmp/initrd/bin/busybox"
  for m in drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_modern_dev \
           drivers/virtio/virtio_pci_legacy_dev drivers/virtio/virtio_pci fs/netfs/netfs \
           fs/fscache/fscache net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p; do
    cp "$tmp/k/lib/modules/$kver/kernel/$m.ko" "$tmp/initrd/mod/"
  done
  cat > "$tmp/initrd/init" <<'EOF'
#!/bin/busybox sh
bb=/bin/busybox
$bb mount -t proc proc /proc
$bb mount -t devtmpfs dev /dev
for m in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p; do
  $bb insmod /mod/$m.ko || echo "run32-init: insmod $m failed"
done
$bb mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=mmap hostroot /newroot \
  || { echo "run32-init: cannot mount the host root"; $bb poweroff -f; }
for w in $($bb cat /proc/cmdline); do case $w in run32.home=*) home=${w#run32.home=};; esac; done
exec $bb chroot /newroot /bin/bash "$home/agent.sh" "$home"
EOF
  chmod +x "$tmp/initrd/init"
  (cd "$tmp/initrd" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1 > "$tmp/initrd.gz")
  mkdir -p "$home"
  cp "$tmp/k/boot/vmlinuz-$kver" "$home/vmlinuz.tmp" && mv "$home/vmlinuz.tmp" "$home/vmlinuz"
  cp "$tmp/initrd.gz" "$home/initrd.tmp" && mv "$home/initrd.tmp" "$home/initrd.gz"
  rm -rf "$tmp"
}

# The agent runs as PID 1 inside the VM, chrooted into the host's root over 9p.
write_agent() {
  cat > "$home/agent.sh.tmp" <<'EOF'
# run32 agent: PID 1 in the VM (bash from the host's root over 9p).
home=$1
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev
mount -t tmpfs run /run; mkdir -p /dev/shm /dev/pts; mount -t tmpfs shm /dev/shm; mount -t devpts pts /dev/pts
mkdir -p /run/user/0 && chmod 700 /run/user/0   # Debian's Wine puts its server socket there: VM-local
ln -sf /proc/self/fd /dev/fd 2>/dev/null
trap '' TERM INT HUP
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/run/home LANG=C.UTF-8
export WINEPREFIX=/run/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINESERVER=/usr/lib/wine/wineserver32
unset DISPLAY
mkdir -p "$HOME" "$home/spool"
log() { echo "run32-agent: $* ($(cut -d' ' -f1 /proc/uptime)s)" > /dev/console; }
log "up"
if [[ -s $home/prefix.tar ]] && tar -C /run -xf "$home/prefix.tar" 2>/dev/null; then
  log "prefix restored"
else
  rm -rf "$WINEPREFIX"
  /usr/lib/wine/wine wineboot -i >/dev/null 2>&1 </dev/null
  "$WINESERVER" -w
  tar -C /run -cf "$home/prefix.tar.tmp" prefix && mv "$home/prefix.tar.tmp" "$home/prefix.tar"
  log "prefix made"
fi
"$WINESERVER" -p >/dev/null 2>&1 </dev/null
/usr/lib/wine/wine cmd /c exit >/dev/null 2>&1 </dev/null
log "wine warm"
echo "$(cat /proc/sys/kernel/random/boot_id) $(cut -d' ' -f1 /proc/uptime)" > "$home/ready.tmp" && mv "$home/ready.tmp" "$home/ready"

run_one() {
  local d=$1 cwd mode status
  local -a argv envs
  mapfile -d '' -t argv < "$d/argv"
  mapfile -d '' -t envs < "$d/env"
  cwd=$(<"$d/cwd"); mode=$(<"$d/mode")
  # A program is run from a copy in the VM's own memory: over 9p a PE section larger than msize
  # (512,000) loads with zeros past that point, as Wine reads each section in one call.
  case ${argv[0],,} in
    *.exe) local copy=/dev/shm/exe-${d##*/}
           rm -rf "$copy"; mkdir -p "$copy" && cp "${argv[0]}" "$copy/" && argv[0]=$copy/${argv[0]##*/}
           argv=(/usr/lib/wine/wine "${argv[@]}");;
  esac
  (
    cd "$cwd" || exit 125
    for e in "${envs[@]}"; do export "$e"; done
    case $mode in
      full)   exec "${argv[@]}" <"$d/stdin" >/dev/full 2>"$d/stderr" ;;
      closed) exec "${argv[@]}" <"$d/stdin" >&- 2>"$d/stderr" ;;
      *)      exec "${argv[@]}" <"$d/stdin" >"$d/stdout" 2>"$d/stderr" ;;
    esac
  )
  status=$?
  rm -rf "/dev/shm/exe-${d##*/}"
  echo "$status" > "$d/status.tmp" && mv "$d/status.tmp" "$d/status"
}

# The host rings a doorbell (a byte on the second serial port) after each request; the agent
# sleeps on it, and looks at the spool at least once a second anyway.
stty -F /dev/ttyS1 raw -echo 2>/dev/null
exec 3</dev/ttyS1
while :; do
  for go in "$home"/spool/*/go; do
    [[ -e $go ]] || continue
    d=${go%/go}
    [[ -e $d/status ]] && continue
    run_one "$d"
  done
  [[ -e $home/poweroff ]] && { rm -f "$home/poweroff"; "$WINESERVER" -k; sync; echo o > /proc/sysrq-trigger; sleep 60; }
  read -r -s -n 1 -t 1 -u 3 _
done
EOF
  mv "$home/agent.sh.tmp" "$home/agent.sh"
}

vm_alive() { [[ -s $home/qemu.pid ]] && kill -0 "$(cat "$home/qemu.pid")" 2>/dev/null; }

boot_vm() {
  local a=tcg
  [[ $accel == kvm ]] && a=kvm
  rm -f "$home/ready" "$home/poweroff" "$home/qemu.pid"
  rm -rf "$home/spool"; mkdir -p "$home/spool"
  rm -f "$home/bell.in" "$home/bell.out"; mkfifo "$home/bell.in" "$home/bell.out"
  qemu-system-x86_64 -machine q35,accel="$a" -cpu "$cpu" -smp 2 -m "$mem" \
    -nodefaults -no-user-config -display none -nic none -no-reboot \
    -serial "file:$home/console.log" -serial "pipe:$home/bell" -daemonize -pidfile "$home/qemu.pid" \
    -kernel "$home/vmlinuz" -initrd "$home/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 run32.home=$home" \
    -fsdev local,id=hostroot,path=/,security_model=passthrough,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot
  # A first boot makes the Wine prefix under software emulation: 15-20 minutes on a loaded
  # 2-core machine. The deadline is wall-clock time; a line every minute says it is still going.
  local started=$SECONDS limit=${RUN32_BOOT_LIMIT:-2400} said=0
  until [[ -e $home/ready ]]; do
    vm_alive || die "the VM stopped while booting; see $home/console.log"
    ((SECONDS - started < limit)) || die "the VM did not come up in $limit s; see $home/console.log"
    if ((SECONDS - started >= said + 60)); then
      said=$((SECONDS - started))
      echo "run32: the VM is still booting ($said s; a first boot makes the Wine prefix)" >&2
    fi
    sleep 0.1
  done
}

setup() {
  mkdir -p "$home"
  exec 9>"$home/lock"
  flock 9
  if ! { vm_alive && [[ -e $home/ready ]]; }; then
    install_packages
    prepare_kernel
    write_agent
    boot_vm
  fi
  flock -u 9
  exec 9>&-
}

stop() {
  [[ -d $home ]] || return 0
  if vm_alive; then
    touch "$home/poweroff"
    printf x 1<>"$home/bell.in"
    local pid t=0; pid=$(cat "$home/qemu.pid")
    while kill -0 "$pid" 2>/dev/null && ((t++ < 100)); do sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill "$pid"
  fi
  rm -f "$home/ready" "$home/qemu.pid" "$home/poweroff"
}

run() {
  local cwd=$PWD
  if [[ ${1:-} == -C ]]; then cwd=$(cd "$2" && pwd); shift 2; fi
  (($#)) || die "no command"
  if ! { vm_alive && [[ -e $home/ready ]]; }; then setup; fi
  local d mode
  d=$(mktemp -d "$home/spool/req.XXXXXX")
  printf '%s\0' "$@" > "$d/argv"
  printf '%s' "$cwd" > "$d/cwd"
  # Locale and time zone pass through; Wine's own variables are the agent's.
  env -0 | grep -z -E '^(LANG|LC_[A-Z]+|TZ)=' > "$d/env" || true
  if [[ ! -e /proc/$$/fd/1 ]]; then mode=closed
  elif [[ $(readlink /proc/$$/fd/1) == /dev/full ]]; then mode=full
  else mode=captured; fi
  printf '%s' "$mode" > "$d/mode"
  if [[ -t 0 || ! -e /proc/$$/fd/0 ]]; then : > "$d/stdin"; else cat > "$d/stdin"; fi
  : > "$d/go"
  printf x 1<>"$home/bell.in"   # O_RDWR: never blocks, even with no reader
  local ticks=0 limit=$((timeout_s * 100))
  until [[ -e $d/status ]]; do
    if ((++ticks > limit)) || ! vm_alive; then
      rm -rf "$d"; die "no answer from the VM (timeout ${timeout_s}s or VM gone)"
    fi
    sleep 0.01
  done
  local status; status=$(<"$d/status")
  [[ $mode == captured && -e $d/stdout ]] && cat "$d/stdout"
  [[ -e $d/stderr ]] && cat "$d/stderr" >&2
  rm -rf "$d"
  return "$status"
}

case ${1:-} in
  setup) setup ;;
  stop) stop ;;
  status) if vm_alive && [[ -e $home/ready ]]; then echo "run32: up ($(cat "$home/ready"))"; else echo "run32: down"; exit 1; fi ;;
  ""|-h|--help) sed -n '2,30p' "$0"; exit 2 ;;
  *) run "$@" ;;
esac
