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
source "$(dirname "$0")/../steps/lib/common.sh"
fail_count=0 lines=()
pass() { lines+=("ok: $1"); }
fail() { lines+=("FAIL: $1"); fail_count=$((fail_count + 1)); }
skip() { lines+=("skipped: $1"); }

# Every folder below holds a space, as a project's path may.
work=$(mktemp -d "${TMPDIR:-/tmp}/npm launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=1 bash "$repo/packaging/npm/pack" --main 0.0.0 "$work" >/dev/null
tar -xzf "$work/tarsel_probe-0.0.0.tgz" -C "$work"
launcher="$work/package/bin/tarsel_probe"
if grep -q '"os"' "$work/package/package.json"; then fail "the main package names an os: a project depending on it fails to install elsewhere"; fi
cpu=$(architecture_field "$(dpkg --print-architecture)" npm)
have_node=yes
command -v node >/dev/null || have_node=

# A platform package whose program says it ran and with what, each argument bracketed;
# FAKE_STATUS is its exit status, FAKE_SIGNAL a signal it sends itself, FAKE_READY a file it
# writes its pid to before it waits for SIGTERM, SIGINT or SIGHUP.
platform() {
  mkdir -p "$1/@tarsel-probe/linux-$2/bin"
  cat >"$1/@tarsel-probe/linux-$2/bin/tarsel_probe" <<SH
#!/bin/sh
if [ -n "\${FAKE_READY:-}" ]; then
  trap 'echo "TERM reached linux-$2" >"\$FAKE_READY.got"; exit 143' TERM
  trap 'echo "INT reached linux-$2" >"\$FAKE_READY.got"; exit 130' INT
  trap 'echo "HUP reached linux-$2" >"\$FAKE_READY.got"; exit 129' HUP
  echo \$\$ >"\$FAKE_READY.pid" && mv "\$FAKE_READY.pid" "\$FAKE_READY"
  while :; do sleep 0.05; done
fi
[ -z "\${FAKE_SIGNAL:-}" ] || kill -s "\$FAKE_SIGNAL" \$\$
printf 'ran linux-$2:'
[ \$# -eq 0 ] || printf '[%s]' "\$@"
echo
exit "\${FAKE_STATUS:-0}"
SH
  chmod +x "$1/@tarsel-probe/linux-$2/bin/tarsel_probe"
  printf '{\n  "name": "@tarsel-probe/linux-%s",\n  "version": "%s",\n  "os": [\n    "linux"\n  ]\n}\n' "$2" "${FAKE_VERSION:-0.0.0}" \
    >"$1/@tarsel-probe/linux-$2/package.json"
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
# expect NAME STATUS OUTPUT COMMAND...: COMMAND's status, and OUTPUT on the one stream it
# belongs to, the other empty: standard error for the launcher's own failure (status 1, the
# fakes never end so), standard output for the rest, the program's.
expect() {
  local name=$1 status=$2 want=$3 out err got=0
  shift 3
  out=$(timeout 20 "$@" 2>"$work/stderr") || got=$?
  err=$(cat "$work/stderr")
  if [ "$got" = "$status" ] && { { [ "$status" != 1 ] && [ "$out" = "$want" ] && [ -z "$err" ]; } ||
    { [ "$status" = 1 ] && [ "$err" = "$want" ] && [ -z "$out" ]; }; }; then
    pass "$name"
  else
    fail "$name: exit $got, standard output: $out, standard error: $err"
  fi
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
both "this machine's package, its arguments as given" 0 "ran linux-$cpu:[a][b  c][][*]" "$work/own/node_modules/.bin/tarsel_probe" a "b  c" "" "*"
project "$work/two" "$other" "$cpu"
both "this machine's package beside linux-$other" 0 "ran linux-$cpu:" "$work/two/node_modules/.bin/tarsel_probe"
case $cpu in
  x64 | arm64)
    narrow=$([ "$cpu" = x64 ] && echo ia32 || echo arm)
    project "$work/narrow" "$narrow"
    both "the $narrow package alone on $cpu" 0 "ran linux-$narrow:" "$work/narrow/node_modules/.bin/tarsel_probe" ;;
  *) skip "a 32-bit package on a 64-bit kernel: $cpu has none" ;;
esac

# A platform package the project added itself, kept at the top by a later upgrade that nests
# the new one in the main package: the nested one runs, as Node's resolution takes it.
project "$work/upgraded" "$cpu"
sed -i 's/ran linux-/ran the old linux-/' "$work/upgraded/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
platform "$work/upgraded/node_modules/tarsel_probe/node_modules" "$cpu"
both "an older platform package at the top, the newer nested" 0 "ran linux-$cpu:" "$work/upgraded/node_modules/.bin/tarsel_probe"

# npm's linked layout (node_modules/tarsel_probe a link into the store, the platform package
# beside it there) with no ls on PATH; a user's own link there, which only ls can follow.
store="$work/linked/node_modules/.store/tarsel_probe@0.0.0/node_modules"
mkdir -p "$store/tarsel_probe/bin" "$work/linked/node_modules/.bin" "$work/no-ls" "$work/own-link"
cp "$launcher" "$store/tarsel_probe/bin/tarsel_probe"
echo '{}' >"$store/tarsel_probe/package.json"
platform "$store" "$cpu"
ln -s .store/tarsel_probe@0.0.0/node_modules/tarsel_probe "$work/linked/node_modules/tarsel_probe"
ln -s ../tarsel_probe/bin/tarsel_probe "$work/linked/node_modules/.bin/tarsel_probe"
ln -s "$work/linked/node_modules/tarsel_probe/bin/tarsel_probe" "$work/own-link/tarsel_probe"
expect "npm's linked layout, no ls on PATH" 0 "ran linux-$cpu:" env PATH="$work/no-ls" /bin/sh "$work/linked/node_modules/.bin/tarsel_probe"
expect "a user's link, no ls on PATH" 1 \
  "tarsel_probe: the command $work/own-link/tarsel_probe is a link, and no ls on PATH ($work/no-ls) can follow it to the package's folder: run it with a PATH that holds ls, or run the package's bin/tarsel_probe itself" \
  env PATH="$work/no-ls" /bin/sh "$work/own-link/tarsel_probe"
expect "a user's link, ls on PATH" 0 "ran linux-$cpu:" "$work/own-link/tarsel_probe"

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
# Each signal a user or a terminal sends node reaches the program, and node ends as it did. Node
# starts as from a terminal, with SIGINT at its default, which a shell's & would set to ignored.
for signal in TERM:143 INT:130 HUP:129; do
  name=${signal%:*} want=${signal#*:}
  if [ -z "$have_node" ]; then skip "SIG$name to node: no node here"; continue; fi
  ready="$work/ready-$name"
  FAKE_READY=$ready python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp("node", ["node"] + sys.argv[1:])' \
    "$work/own/node_modules/.bin/tarsel_probe" &
  node_pid=$!
  for _ in $(seq 200); do [ -f "$ready" ] && break; sleep 0.05; done
  kill -s "$name" "$node_pid" 2>/dev/null || true
  status=0
  timeout 20 tail --pid="$node_pid" -f /dev/null || true
  wait "$node_pid" || status=$?
  got=$(cat "$ready.got" 2>/dev/null || echo "nothing")
  if [ "$status" -eq "$want" ] && [ "$got" = "$name reached linux-$cpu" ]; then pass "SIG$name to node reaches the program"
  else fail "SIG$name to node: node's status $status, the program got: $got"; fi
  kill -KILL "$(cat "$ready" 2>/dev/null)" "$node_pid" 2>/dev/null || true
done

# A signal the program dies of is the command's own death, seen as its parent sees it: the shell
# half is the program (exec), the node half dies of the same signal.
died() { python3 -c 'import subprocess, sys; print(subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode)' "$@"; }
for runner in "" node; do
  [ -z "$runner" ] || [ -n "$have_node" ] || { skip "the program's SIGTERM, node: no node here"; continue; }
  got=$(FAKE_SIGNAL=TERM died $runner "$work/own/node_modules/.bin/tarsel_probe")
  if [ "$got" = -15 ]; then pass "the program killed by SIGTERM: so is the command${runner:+ ($runner)}"
  else fail "the program killed by SIGTERM${runner:+ ($runner)}: the command's end is $got, not the signal"; fi
done
# The shell half hands its own process to the program: a SIGTERM sent to the command's pid is
# the program's.
ready="$work/ready-sh"
FAKE_READY=$ready "$work/own/node_modules/.bin/tarsel_probe" &
sh_pid=$!
for _ in $(seq 200); do [ -f "$ready" ] && break; sleep 0.05; done
program_pid=$(cat "$ready" 2>/dev/null || echo none)
kill -TERM "$sh_pid" 2>/dev/null || true
status=0
wait "$sh_pid" || status=$?
if [ "$program_pid" = "$sh_pid" ] && [ "$status" -eq 143 ] && [ -f "$ready.got" ]; then pass "the shell half is the program's process"
else fail "the shell half: the program's pid $program_pid, the command's $sh_pid, its status $status"; fi
kill -KILL "$program_pid" "$sh_pid" 2>/dev/null || true

# Node's permission model, which lets node start no program: one line.
if [ -z "$have_node" ]; then
  skip "node's permission model: no node here"
elif ! node --experimental-permission --allow-fs-read='*' -e '' 2>/dev/null; then
  skip "node's permission model: this node ($(node --version)) has none"
else
  program="$work/own/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
  NODE_OPTIONS="--experimental-permission --allow-fs-read=*" expect "node's permission model (node)" 1 \
    "tarsel_probe: node's permission model (--experimental-permission, here from NODE_OPTIONS or node's command line) does not let node start the program $program: allow it with --allow-child-process, or run the program itself" \
    node "$work/own/node_modules/.bin/tarsel_probe"
  NODE_OPTIONS="--experimental-permission --allow-fs-read=*" expect "node's permission model (sh)" 0 "ran linux-$cpu:" \
    "$work/own/node_modules/.bin/tarsel_probe"
fi

# Every row of the architecture table, each machine faked: uname -m on PATH and, in a mount
# namespace, the kernel's name (/proc/sys/kernel/arch) for the shell half; os.machine() and
# process.arch for the node half. Each runs its own package. Machines Node names as a row's
# (armv6l, i586, big-endian ppc64), with that package installed, and a machine of no row are
# all unserved, in one line.
cat >"$work/fake-machine.cjs" <<'JS'
const os = require("os");
os.machine = () => process.env.FAKE_MACHINE;
Object.defineProperty(process, "arch", { value: process.env.FAKE_ARCH });
if (process.env.FAKE_ENDIANNESS) os.endianness = () => process.env.FAKE_ENDIANNESS;
if (process.env.FAKE_SYSTEM) {
  os.type = () => process.env.FAKE_SYSTEM;
  Object.defineProperty(process, "platform", { value: process.env.FAKE_SYSTEM.toLowerCase() });
}
JS
# as-machine MACHINE ARCH ENDIANNESS RUNNER COMMAND...: COMMAND on the faked machine, of the
# system FAKE_SYSTEM names (Linux where unset).
cat >"$work/as-machine" <<'SH'
#!/usr/bin/env bash
machine=$1 arch=$2 endianness=$3 runner=$4 system=${FAKE_SYSTEM:-Linux}
fakes=$FAKES/uname-$system-$1
shift 4
mkdir -p "$fakes"
printf '#!/bin/sh\ncase $1 in -m) echo %s ;; -s) echo %s ;; esac\n' "$machine" "$system" >"$fakes/uname"
chmod +x "$fakes/uname"
echo "$machine" >"$fakes/arch"
if [ "$runner" = node ]; then
  exec env PATH="$fakes:$PATH" FAKE_MACHINE="$machine" FAKE_ARCH="$arch" FAKE_ENDIANNESS="$endianness" \
    node --require "$FAKES/fake-machine.cjs" "$@"
elif [ -n "$NAMESPACES" ]; then
  exec unshare -m -- bash -c 'mount --bind "$1/arch" /proc/sys/kernel/arch && PATH=$1:$PATH exec "${@:2}"' bash "$fakes" "$@"
fi
PATH="$fakes:$PATH" exec "$@"
SH
chmod +x "$work/as-machine"
namespaces=yes
[ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null || namespaces=
export FAKES=$work NAMESPACES=$namespaces
sources_line=$(sed -n 's/^unserved="is not one the npm packages serve, \(.*\)"$/\1/p' "$launcher")
# on_machine NAME STATUS OUTPUT MACHINE ARCH COMMAND: expect, from each half, on the faked
# machine.
on_machine() {
  local name=$1 status=$2 want=$3 machine=$4 arch=$5 command=$6 runner
  for runner in sh node; do
    [ "$runner" = sh ] || [ -n "$have_node" ] || { skip "$name (node): no node here"; continue; }
    expect "$name ($runner)" "$status" "$want" "$work/as-machine" "$machine" "$arch" "" "$runner" "$command"
  done
}
for arch in "${release_archs[@]}"; do
  row_cpu=$(architecture_field "$arch" npm) row_machine=$(architecture_field "$arch" uname)
  project "$work/machine-$row_cpu" "$row_cpu"
  on_machine "on $row_machine, linux-$row_cpu" 0 "ran linux-$row_cpu:" "$row_machine" "$row_cpu" \
    "$work/machine-$row_cpu/node_modules/.bin/tarsel_probe"
done
# Each pair of processors one kernel runs the programs of: the 64-bit machine with only the
# 32-bit package installed runs it.
# Each pair of processors one kernel runs the programs of, from the table's runs column: the
# wider machine's uname and Node names, and the narrower one's Node name.
native_pairs=()
for arch in "${release_archs[@]}"; do
  runs=$(architecture_field "$arch" runs)
  [ "$runs" = - ] && continue
  for narrow in ${runs//,/ }; do
    native_pairs+=("$(architecture_field "$arch" uname) $(architecture_field "$arch" npm) $(architecture_field "$narrow" npm)")
  done
done
[ ${#native_pairs[@]} -gt 0 ] || fail "the table's runs column names no pair of processors"
for pair in "${native_pairs[@]}"; do
  read -r row_machine row_cpu narrow <<<"$pair"
  project "$work/pair-$row_cpu" "$narrow"
  on_machine "on $row_machine, linux-$narrow alone" 0 "ran linux-$narrow:" "$row_machine" "$row_cpu" \
    "$work/pair-$row_cpu/node_modules/.bin/tarsel_probe"
done
# Another system, on every processor a row serves, with nothing installed: unserved, in one line.
project "$work/elsewhere"
for arch in "${release_archs[@]}"; do
  row_cpu=$(architecture_field "$arch" npm) row_machine=$(architecture_field "$arch" uname)
  FAKE_SYSTEM=Darwin on_machine "Darwin $row_machine: unserved" 1 \
    "tarsel_probe: this machine (Darwin $row_machine) is not one the npm packages serve, $sources_line" \
    "$row_machine" "$row_cpu" "$work/elsewhere/node_modules/.bin/tarsel_probe"
done
for row in "armv6l arm LE" "i586 ia32 LE" "ppc64 ppc64 BE" "$(outside_machine)"; do
  read -r row_machine row_cpu endianness <<<"$row"
  project "$work/unserved-$row_machine" "$row_cpu"
  for runner in sh node; do
    [ "$runner" = sh ] || [ -n "$have_node" ] || { skip "$row_machine (node): no node here"; continue; }
    [ "$runner" = node ] || [ -n "$namespaces" ] || [ "$row_machine" != i586 ] ||
      { skip "$row_machine (sh): its kernel's name needs a mount namespace here"; continue; }
    expect "on $row_machine, linux-$row_cpu installed: unserved ($runner)" 1 \
      "tarsel_probe: this machine (Linux $row_machine) is not one the npm packages serve, $sources_line" \
      "$work/as-machine" "$row_machine" "$row_cpu" "$endianness" "$runner" "$work/unserved-$row_machine/node_modules/.bin/tarsel_probe"
  done
done

# Nothing to run: one line, on standard error alone, with the first step that works for the
# running client in its words (npm's lock file bug named only where npm may be the client),
# never a command that adds a hard dependency.
project "$work/none"
bug="npm's known bug npm/cli#4828"
for row in "|$bug|; if it is still missing, remove the lock file and node_modules and install again" \
  "npm/10.8.2|$bug|; run npm install without --omit=optional; if it is still missing, remove package-lock.json and node_modules and run npm install" \
  "pnpm/9.1.0||; run pnpm install without --no-optional" "yarn/1.22.22||; run yarn install --check-files without --ignore-optional" \
  "yarn/4.5.0||; run yarn install" "bun/1.1.30||; run bun install without --omit=optional"; do
  IFS='|' read -r agent named step <<<"$row"
  for runner in "" node; do
    [ -z "$runner" ] || [ -n "$have_node" ] || { skip "the missing package's line under ${agent:-no client} (node): no node here"; continue; }
    out=$(npm_config_user_agent=$agent $runner "$work/none/node_modules/.bin/tarsel_probe" 2>"$work/stderr") && status=0 || status=$?
    err=$(cat "$work/stderr")
    if [ "$status" -eq 1 ] && [ -z "$out" ] && [ "$(wc -l <"$work/stderr")" -eq 1 ] &&
      [[ $err == "tarsel_probe: the package @tarsel-probe/linux-$cpu, which holds the program for this machine, is not installed: the optional dependencies were left out"*"$step" ]] &&
      { [ -n "$named" ] && [[ $err == *"$named"* ]] || { [ -z "$named" ] && [[ $err != *npm/cli* ]]; }; } &&
      [[ $err != *"install @tarsel-probe"* && $err != *"add @tarsel-probe"* ]]; then
      pass "the missing package's line under ${agent:-no client}${runner:+ ($runner)}"
    else
      fail "the missing package's line under ${agent:-no client}${runner:+ ($runner)}: exit $status, standard output: $out, standard error: $err"
    fi
  done
done

# The shell's part under -e and -u, and zsh given the file.
missing=$("$work/none/node_modules/.bin/tarsel_probe" 2>&1 || true)
for shell in "sh -e" "bash -eu" "mksh -e" "${busybox:-busybox} sh -eu" "zsh" "yash -e"; do
  set -- $shell
  if ! command -v "$1" >/dev/null; then skip "$shell: not installed"; continue; fi
  expect "$shell, the package there" 0 "ran linux-$cpu:[x]" "$@" "$work/own/node_modules/tarsel_probe/bin/tarsel_probe" x
  expect "$shell, through .bin" 0 "ran linux-$cpu:" "$@" "$work/own/node_modules/.bin/tarsel_probe"
  expect "$shell, the package missing" 1 "$missing" "$@" "$work/none/node_modules/.bin/tarsel_probe"
done

# A user's chain of links, one name holding " -> ", whatever GNU ls is told of quoting, and one
# in a folder whose name a pattern would take for a set of characters.
mkdir -p "$work/links/a" "$work/links/b" "$work/links/[x]"
ln -s "$work/own/node_modules/.bin/tarsel_probe" "$work/links/a/probe"
ln -s ../a/probe "$work/links/b/x -> y"
for style in literal c shell-always locale escape; do
  QUOTING_STYLE=$style expect "a chain of links, QUOTING_STYLE=$style" 0 "ran linux-$cpu:" "$work/links/b/x -> y"
done
ln -s ../a/probe "$work/links/[x]/probe"
expect "a link in a folder named [x]" 0 "ran linux-$cpu:" "$work/links/[x]/probe"

# A platform package of another version than the main one (a partial upgrade, a stale lock
# file): refused by both halves, naming both versions and the client's install; one written on
# one line, as a client may write it, is read as well.
project "$work/versions" "$cpu"
FAKE_VERSION=0.0.1 platform "$work/versions/node_modules" "$cpu"
for agent in "npm/10.8.2 node/v20" "pnpm/9.0.0 npm/? node/v20" "yarn/1.22.22 npm/? node/v20" "bun/1.1.0" ""; do
  case $agent in npm/*) step="run npm install" ;; pnpm/*) step="run pnpm install" ;; yarn/*) step="run yarn install" ;;
    bun/*) step="run bun install" ;; *) step="install tarsel_probe again with the project's package manager" ;; esac
  npm_config_user_agent=$agent both "linux-$cpu 0.0.1 beside tarsel_probe 0.0.0${agent:+ under ${agent%% *}}" 1 \
    "tarsel_probe: the package installed here, @tarsel-probe/linux-$cpu, is version 0.0.1, and tarsel_probe is 0.0.0 (a partial upgrade or a stale lock file leaves them apart): $step" \
    "$work/versions/node_modules/.bin/tarsel_probe"
done
printf '{"name":"@tarsel-probe/linux-%s","version":"0.0.2","os":["linux"]}' "$cpu" >"$work/versions/node_modules/@tarsel-probe/linux-$cpu/package.json"
npm_config_user_agent= both "a platform package.json on one line, of another version" 1 \
  "tarsel_probe: the package installed here, @tarsel-probe/linux-$cpu, is version 0.0.2, and tarsel_probe is 0.0.0 (a partial upgrade or a stale lock file leaves them apart): install tarsel_probe again with the project's package manager" \
  "$work/versions/node_modules/.bin/tarsel_probe"

# The program the kernel refuses: its execute bit lost, or node_modules mounted noexec.
project "$work/modes" "$cpu"
chmod -x "$work/modes/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
program="$work/modes/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
both "the program without its execute bit" 1 \
  "tarsel_probe: the program $program is not executable, as a package unpacked without its files' modes leaves it: install tarsel_probe again, or run chmod +x $program" \
  "$work/modes/node_modules/.bin/tarsel_probe"

# A program the kernel refuses to run: this machine's package holding an ELF file of a machine
# no kernel runs, of the other byte order or class, or no program at all (a download cut short).
# Node's spawn would hand the file to the shell as a script, and the shell's exec would fail in
# its own words (or run it as a script); each half says so in one line instead.
# elf CLASS ORDER MACHINE: printf's escapes for the first bytes of an ELF program (an
# executable, version 1, the GNU/Linux ABI), MACHINE the machine's two bytes as escapes.
elf() { echo "\\x7fELF\\x0$1\\x0$2\\x01\\x03\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x03\\x00$3\\x01\\x00\\x00\\x00\\x0a"; }
IFS=/ read -r own_bits own_order _ <<<"$(architecture_field "$(dpkg --print-architecture)" elf)"
own_class=$((own_bits / 32)) own_data=1 other_data=2
[ "$own_order" = LE ] || own_data=2 other_data=1
fixtures=("another machine's program:$(elf "$own_class" "$own_data" '\xef\xbe')"
  "a program of the other byte order:$(elf "$own_class" "$other_data" '\x16\x16')"
  "a file cut short:\\x7fEL" "no program at all:root:x:0:0::/root:/bin/sh\\n")
[ "$own_class" -eq 1 ] || fixtures+=("a 32-bit program:$(elf 1 "$own_data" '\x03\x03')")
for fixture in "${fixtures[@]}"; do
  project "$work/refused" "$cpu"
  printf "${fixture#*:}" >"$work/refused/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
  both "${fixture%%:*} in linux-$cpu" 1 \
    "tarsel_probe: the package installed here, @tarsel-probe/linux-$cpu, holds a program this machine (Linux $(uname -m)) cannot run: install tarsel_probe again on this machine" \
    "$work/refused/node_modules/.bin/tarsel_probe"
  rm -rf "$work/refused"
done
# Where a 64-bit kernel would run the 32-bit package, a 64-bit program in it is refused.
for pair in "${native_pairs[@]}"; do
  read -r row_machine row_cpu narrow <<<"$pair"
  project "$work/narrow-$row_cpu" "$narrow"
  printf "$(elf 2 1 '\xb7\x00')" >"$work/narrow-$row_cpu/node_modules/@tarsel-probe/linux-$narrow/bin/tarsel_probe"
  on_machine "on $row_machine, a 64-bit program in linux-$narrow" 1 \
    "tarsel_probe: the package installed here, @tarsel-probe/linux-$narrow, holds a program this machine (Linux $row_machine) cannot run: install tarsel_probe again on this machine" \
    "$row_machine" "$row_cpu" "$work/narrow-$row_cpu/node_modules/.bin/tarsel_probe"
done
# This machine's own program, as built, runs from each half, under each shell and locale.
if [ -n "${TARSEL_STATIC_BINARY:-}" ] && [ -x "$TARSEL_STATIC_BINARY" ]; then
  project "$work/real" "$cpu"
  cp "$TARSEL_STATIC_BINARY" "$work/real/node_modules/@tarsel-probe/linux-$cpu/bin/tarsel_probe"
  want=$("$TARSEL_STATIC_BINARY" 2>&1 | head -1)
  for runner in "sh" "bash" "mksh" "${busybox:-busybox} sh" "zsh" "yash" "node"; do
    set -- $runner
    if ! command -v "$1" >/dev/null; then skip "the release's own program under $runner: not installed"; continue; fi
    for locale in C C.UTF-8; do
      got=$(LC_ALL=$locale timeout 20 "$@" "$work/real/node_modules/.bin/tarsel_probe" 2>&1 | head -1)
      if [ -n "$want" ] && [ "$got" = "$want" ]; then pass "the release's own program under $runner, LC_ALL=$locale"
      else fail "the release's own program under $runner, LC_ALL=$locale: $got"; fi
    done
  done
else
  skip "the release's own program under each shell: TARSEL_STATIC_BINARY names no program of this machine"
fi

# The rows that mount run in a mount namespace of their own, where one can be made.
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
  # A machine that cannot name its processor (no uname on PATH, the kernel's name unreadable)
  # runs the one package there is.
  expect "no uname and no kernel's name: the package there (sh)" 0 "ran linux-$cpu:" unshare -m -- bash -c \
    'mount --bind /dev/null /proc/sys/kernel/arch && PATH=$1 exec /bin/sh "$2"' bash "$work/no-ls" "$work/own/node_modules/.bin/tarsel_probe"
else
  skip "node_modules mounted noexec: no mount namespace here (root and unshare -m)"
  skip "no uname and no kernel's name (sh): no mount namespace here (root and unshare -m)"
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
