#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The npm main package's command, as packaging/npm/pack makes it, in node_modules folders laid
# out by hand, whose platform packages hold a script that says which package ran: which one
# each half (sh and node) runs, that the shell's part runs no process on the way where a
# client's layout puts the command, that both halves hand on the program's status, signals and
# arguments, the one line where nothing can run and what it advises, under sh -e and zsh, through
# links whatever ls is told, through a registered qemu only where its handler is enabled, from
# /node_modules at the root, and where the kernel refuses the program.
# Rows that need node, root or a mount namespace skip where this place has none, and say so.
# Its one argument: a static busybox, for the root of busybox alone.
busybox=${1:-}
source "$(dirname "$0")/../steps/common.sh"
fail_count=0 lines=()
pass() { lines+=("ok: $1"); }
fail() { lines+=("FAIL: $1"); fail_count=$((fail_count + 1)); }
skip() { lines+=("skipped: $1"); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=1 bash "$repo/packaging/npm/pack" --main 0.0.0 "$work" >/dev/null
tar -xzf "$work/tarsel_probe-0.0.0.tgz" -C "$work"
launcher="$work/package/bin/tarsel_probe"
if grep -q '"os"' "$work/package/package.json"; then fail "the main package names an os: a project depending on it fails to install elsewhere"; fi
cpu=$(architecture_field "$(dpkg --print-architecture)" npm)
have_node=yes
command -v node >/dev/null || have_node=

# A platform package whose program says it ran and with what; FAKE_STATUS is its exit status,
# FAKE_SIGNAL a signal it sends itself, FAKE_READY a file it writes before it waits for SIGTERM.
platform() {
  mkdir -p "$1/@tarsel-probe/linux-$2/bin"
  cat >"$1/@tarsel-probe/linux-$2/bin/tarsel_probe" <<SH
#!/bin/sh
if [ -n "\${FAKE_READY:-}" ]; then
  trap 'echo "TERM reached linux-$2" >"\$FAKE_READY.got"; exit 143' TERM
  echo >"\$FAKE_READY"
  while :; do sleep 0.05; done
fi
[ -z "\${FAKE_SIGNAL:-}" ] || kill -s "\$FAKE_SIGNAL" \$\$
echo "ran linux-$2:\$*"
exit "\${FAKE_STATUS:-0}"
SH
  chmod +x "$1/@tarsel-probe/linux-$2/bin/tarsel_probe"
}
# project DIR CPU...: npm's layout, the command in .bin a link to the package's own file.
project() {
  local dir=$1
  shift
  mkdir -p "$dir/node_modules/tarsel_probe/bin" "$dir/node_modules/.bin"
  cp "$launcher" "$dir/node_modules/tarsel_probe/bin/tarsel_probe"
  ln -s ../tarsel_probe/bin/tarsel_probe "$dir/node_modules/.bin/tarsel_probe"
  for each in "$@"; do platform "$dir/node_modules" "$each"; done
}
# expect NAME STATUS OUTPUT COMMAND...: COMMAND's status and its standard output and error.
expect() {
  local name=$1 status=$2 want=$3 out got=0
  shift 3
  out=$(timeout 20 "$@" 2>&1) || got=$?
  if [ "$got" = "$status" ] && [ "$out" = "$want" ]; then pass "$name"; else fail "$name: exit $got, said: $out"; fi
}
# both NAME STATUS OUTPUT FILE ARGS...: expect, with FILE run by sh and by node.
both() {
  local name=$1 status=$2 want=$3 file=$4
  shift 4
  expect "$name (sh)" "$status" "$want" "$file" "$@"
  if [ -n "$have_node" ]; then expect "$name (node)" "$status" "$want" node "$file" "$@"; else skip "$name (node): no node here"; fi
}

# Which package runs: this machine's, also beside another's; a 32-bit one its kernel runs.
other=$(for arch in "${release_archs[@]}"; do emulated "$arch" && { architecture_field "$arch" npm; break; }; done)
project "$work/own" "$cpu"
both "this machine's package" 0 "ran linux-$cpu:a b" "$work/own/node_modules/.bin/tarsel_probe" a b
project "$work/two" "$other" "$cpu"
both "this machine's package beside linux-$other" 0 "ran linux-$cpu:" "$work/two/node_modules/.bin/tarsel_probe"
case $cpu in
  x64 | arm64)
    narrow=$([ "$cpu" = x64 ] && echo ia32 || echo arm)
    project "$work/narrow" "$narrow"
    both "the $narrow package alone on $cpu" 0 "ran linux-$narrow:" "$work/narrow/node_modules/.bin/tarsel_probe" ;;
  *) skip "a 32-bit package on a 64-bit kernel: $cpu has none" ;;
esac

# The layouts the shell's part knows: found with no process but the program.
mkdir -p "$work/nested/node_modules/.bin" "$work/nested/node_modules/tarsel_probe/node_modules"
cp "$launcher" "$work/nested/node_modules/.bin/tarsel_probe"
platform "$work/nested/node_modules/tarsel_probe/node_modules" "$cpu"
mkdir -p "$work/global/bin" "$work/global/lib/node_modules/tarsel_probe/bin"
cp "$launcher" "$work/global/lib/node_modules/tarsel_probe/bin/tarsel_probe"
ln -s ../lib/node_modules/tarsel_probe/bin/tarsel_probe "$work/global/bin/tarsel_probe"
platform "$work/global/lib/node_modules/tarsel_probe/node_modules" "$cpu"
mkdir -p "$work/global-flat/bin" "$work/global-flat/lib/node_modules/tarsel_probe/bin"
cp "$launcher" "$work/global-flat/lib/node_modules/tarsel_probe/bin/tarsel_probe"
ln -s ../lib/node_modules/tarsel_probe/bin/tarsel_probe "$work/global-flat/bin/tarsel_probe"
platform "$work/global-flat/lib/node_modules" "$cpu"
if command -v strace >/dev/null; then
  for layout in own/node_modules/.bin nested/node_modules/.bin own/node_modules/tarsel_probe/bin global/bin global-flat/bin; do
    out=$(strace -f -qq -e trace=execve -o "$work/trace" "$work/$layout/tarsel_probe" 2>&1) || true
    execs=$(grep -c 'execve(' "$work/trace")
    if [ "$out" = "ran linux-$cpu:" ] && [ "$execs" -eq 2 ]; then pass "$layout: the program, no process on the way"
    else fail "$layout: $execs processes started, said: $out"; fi
  done
else
  skip "the layouts' processes: no strace here"
fi

# The program's end, as the shell's exec leaves it: its status, and a signal's shown as 128 and
# its number.
FAKE_STATUS=3 both "the program's exit status" 3 "ran linux-$cpu:" "$work/own/node_modules/.bin/tarsel_probe"
FAKE_SIGNAL=PIPE both "the program ended by SIGPIPE" 141 "" "$work/own/node_modules/.bin/tarsel_probe"
if [ -n "$have_node" ]; then
  ready="$work/ready"
  FAKE_READY=$ready node "$work/own/node_modules/.bin/tarsel_probe" &
  node_pid=$!
  for _ in $(seq 200); do [ -f "$ready" ] && break; sleep 0.05; done
  kill -TERM "$node_pid"
  status=0
  wait "$node_pid" || status=$?
  if [ "$status" -eq 143 ] && [ -f "$ready.got" ]; then pass "SIGTERM to node reaches the program"
  else fail "SIGTERM to node: node's status $status, the program $( [ -f "$ready.got" ] && echo got it || echo never got it)"; fi
  pkill -f "$work/own/node_modules/@tarsel-probe" 2>/dev/null || true
else
  skip "SIGTERM to node: no node here"
fi

# Nothing to run: one line, with what to do in the running client's words, never a command
# that adds a hard dependency.
project "$work/none"
for agent in "" npm/10.8.2 pnpm/9.1.0 yarn/1.22.22 yarn/4.5.0 bun/1.1.30; do
  sh_out=$(npm_config_user_agent=$agent "$work/none/node_modules/.bin/tarsel_probe" 2>&1) && sh_status=0 || sh_status=$?
  node_out=$sh_out node_status=1
  [ -z "$have_node" ] || { node_out=$(npm_config_user_agent=$agent node "$work/none/node_modules/.bin/tarsel_probe" 2>&1) && node_status=0 || node_status=$?; }
  lock=$(case $agent in npm/*) echo package-lock.json ;; pnpm/*) echo pnpm-lock.yaml ;; yarn/*) echo yarn.lock ;; bun/*) echo bun.lock ;; *) echo "the lock file" ;; esac)
  if [ "$sh_status" -eq 1 ] && [ "$node_status" -eq 1 ] && [ "$sh_out" = "$node_out" ] &&
    [[ $sh_out == "tarsel_probe: the package @tarsel-probe/linux-$cpu, which holds the program for this machine, is not installed: "*"left out"*"remove $lock and node_modules"* ]] &&
    [[ $sh_out != *"install @tarsel-probe"* && $sh_out != *"add @tarsel-probe"* ]]; then
    pass "the missing package's line under ${agent:-no client}"
  else
    fail "the missing package's line under ${agent:-no client}: sh $sh_status: $sh_out / node $node_status: $node_out"
  fi
done

# The shell's part under -e and -u, and zsh given the file.
missing=$("$work/none/node_modules/.bin/tarsel_probe" 2>&1 || true)
for shell in "sh -e" "bash -eu" "mksh -e" "busybox sh -eu" "zsh" "yash -e"; do
  set -- $shell
  if ! command -v "$1" >/dev/null; then skip "$shell: not installed"; continue; fi
  expect "$shell, the package there" 0 "ran linux-$cpu:x" "$@" "$work/own/node_modules/tarsel_probe/bin/tarsel_probe" x
  expect "$shell, through .bin" 0 "ran linux-$cpu:" "$@" "$work/own/node_modules/.bin/tarsel_probe"
  expect "$shell, the package missing" 1 "$missing" "$@" "$work/none/node_modules/.bin/tarsel_probe"
done

# A user's chain of links, one name holding " -> ", whatever GNU ls is told of quoting.
mkdir -p "$work/links/a" "$work/links/b"
ln -s "$work/own/node_modules/.bin/tarsel_probe" "$work/links/a/probe"
ln -s ../a/probe "$work/links/b/x -> y"
for style in literal c shell-always locale escape; do
  QUOTING_STYLE=$style expect "a chain of links, QUOTING_STYLE=$style" 0 "ran linux-$cpu:" "$work/links/b/x -> y"
done

# The program the kernel refuses: its execute bit lost, or node_modules mounted noexec.
project "$work/modes" "$cpu"
chmod -x "$work/modes/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
program="$work/modes/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
both "the program without its execute bit" 1 \
  "tarsel_probe: the program $program is not executable, as a package unpacked without its files' modes leaves it: install tarsel_probe again, or run chmod +x $program" \
  "$work/modes/node_modules/.bin/tarsel_probe"

# The rows that mount run in a mount namespace of their own, where one can be made.
namespaces=yes
[ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null || namespaces=
if [ -n "$namespaces" ]; then
  mkdir "$work/noexec"
  project "$work/noexec-source" "$cpu"
  program="$work/noexec/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
  line="tarsel_probe: the program $program may not be run here: node_modules is on a file system mounted noexec (or a security policy refuses it); install tarsel_probe on another file system"
  for runner in sh node; do
    [ "$runner" = sh ] || [ -n "$have_node" ] || { skip "noexec (node): no node here"; continue; }
    expect "node_modules mounted noexec ($runner)" 1 "$line" unshare -m -- bash -c \
      'mount -t tmpfs -o noexec tmpfs "$1" && cp -a "$2/." "$1/" && exec "$3" "$1/node_modules/tarsel_probe/bin/tarsel_probe"' \
      bash "$work/noexec" "$work/noexec-source" "$runner"
  done
else
  skip "node_modules mounted noexec: no mount namespace here (root and unshare -m)"
fi

# Another processor's package runs through its registered qemu only, the handler enabled. A
# binfmt_misc folder of the row's making stands in for the kernel's.
if [ -n "$namespaces" ] && [ -d /proc/sys/fs/binfmt_misc ]; then
  project "$work/foreign" "$other"
  qemu=$(sed -n "s/^    $other) qemu=\(.*\) ;;$/\1/p" "$launcher")
  another=$(sed -n "s/^    $cpu) qemu=\(.*\) ;;$/\1/p" "$launcher")
  refused="tarsel_probe: the package installed here, @tarsel-probe/linux-$other, holds the program for another processor; this machine needs @tarsel-probe/linux-$cpu: install tarsel_probe again on this machine"
  for row in "enabled $qemu:enabled:0" "enabled $qemu:disabled:1" "enabled $another:enabled:1" "disabled $qemu:enabled:1" "enabled -::1"; do
    IFS=: read -r first state status <<<"$row"
    global=${first% *} handler=${first#* }
    fake="$work/binfmt-$global-$handler-$state"
    mkdir -p "$fake"
    echo "$global" >"$fake/status"
    [ "$handler" = - ] || printf '%s\ninterpreter /usr/libexec/qemu-binfmt/x\nflags: OCF\n' "$state" >"$fake/$handler"
    want="ran linux-$other:"
    [ "$status" -eq 0 ] || want=$refused
    for runner in "" node; do
      [ -z "$runner" ] || [ -n "$have_node" ] || continue
      expect "linux-$other, binfmt_misc $global, handler $handler $state${runner:+ (node)}" "$status" "$want" unshare -m -- bash -c \
        'mount --bind "$1" /proc/sys/fs/binfmt_misc && shift && exec "$@"' bash "$fake" $runner "$work/foreign/node_modules/.bin/tarsel_probe"
    done
  done
else
  skip "another processor's package through binfmt_misc: no mount namespace here"
fi

# The last place Node's resolution looks: /node_modules, in a root of busybox alone: a static
# one (the build's, given as the first argument), as a dynamic one finds no libraries there.
root="$work/root"
mkdir -p "$root/bin" "$root/dev" "$root/opt/tool/bin" "$root/node_modules"
if [ -z "$busybox" ] || ! [ -x "$busybox" ]; then
  skip "/node_modules at the root: no busybox given to the test"
elif LC_ALL=C readelf -l "$busybox" 2>/dev/null | grep -q 'Requesting program interpreter'; then
  skip "/node_modules at the root: the busybox given, $busybox, is not static"
elif [ "$(id -u)" -eq 0 ] && mknod -m 666 "$root/dev/null" c 1 3 2>/dev/null; then
  cp "$busybox" "$root/bin/busybox"
  ln -s busybox "$root/bin/sh"
  cp "$launcher" "$root/opt/tool/bin/tarsel_probe"
  platform "$root/node_modules" "$cpu"
  expect "/node_modules at the root" 0 "ran linux-$cpu:" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin chroot "$root" /bin/sh /opt/tool/bin/tarsel_probe
else
  skip "/node_modules at the root: not root (a root of its own needs chroot and mknod)"
fi

printf '%s\n' "${lines[@]}"
[ "$fail_count" -eq 0 ] || { echo "npm launcher: $fail_count failed"; exit 1; }
echo "npm launcher: ${#lines[@]} rows"
