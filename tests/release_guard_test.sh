#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What keeps a release's record true and a failed one from looking finished: under
# steps/make/hold-dpkg another apt or dpkg run that starts meanwhile is kept out (apt waits, then
# fails; dpkg fails at once), the holder's command holds the locks itself until it ends, and
# they are free again after; a second holder waits, saying so; apt_update waits for a lists'
# lock held meanwhile. release_unfinished (the
# release's EXIT trap) leaves no build record, SBOM or SHA256SUMS after a failure, and
# everything after a success; a release stopped by SIGINT, SIGTERM or SIGHUP stops its builds
# and leaves nothing finished either, nor anything signed; the release's own environment.
source "$(dirname "$0")/../steps/lib/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A failed release and a finished one.
for status in 1 0; do
  dist="$scratch/dist-$status"
  mkdir -p "$dist"
  touch "$dist/tarsel-probe_1_amd64.deb" "$dist/tarsel_probe-1.build-record" "$dist/tarsel_probe-1.cdx.json" "$dist/SHA256SUMS"
  (trap 'release_unfinished $? "$dist"' EXIT; exit "$status") 2>"$scratch/said" && [ "$status" -ne 0 ] && fail "the trap changed the status"
  left=$(cd "$dist" && ls | paste -sd' ')
  if [ "$status" -ne 0 ]; then
    [ "$left" = "tarsel-probe_1_amd64.deb" ] || fail "a failed release left: $left"
    grep -q 'keeps no build record, SBOM or checksum file' "$scratch/said" || fail "a failed release said: $(cat "$scratch/said")"
  else
    [ "$left" = "SHA256SUMS tarsel-probe_1_amd64.deb tarsel_probe-1.build-record tarsel_probe-1.cdx.json" ] ||
      fail "a finished release kept only: $left"
  fi
done

# A release stopped by each signal while its builds run in the background, as side_by_side runs
# them: the builds stop with it, it ends with the status a shell shows for the signal, and its
# files, moved to dist/, hold nothing that only a finished release has.
cat >"$scratch/stopped-release" <<'SH'
source "$1/steps/lib/common.sh"
stage=$2 dist=$3
mkdir -p "$stage"
touch "$stage/tarsel-probe_1_amd64.deb" "$stage/tarsel_probe-1.build-record" "$stage/tarsel_probe-1.cdx.json" "$stage/SHA256SUMS"
trap 'release_ended $? "$stage" "$dist"' EXIT
stop_on_signals
{ sleep "$4"; } &
{ bash -c 'sleep "$0"' "$4"; } &
: >"$stage.ready"
wait
SH
number=4240
for signal in INT:130 TERM:143 HUP:129; do
  number=$((number + 1)) stage="$scratch/stage-${signal%:*}" dist="$scratch/stopped-${signal%:*}"
  # As from a terminal: the signals at their default, which a shell's & would set to ignored.
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp("bash", ["bash"] + sys.argv[1:])' \
    "$scratch/stopped-release" "$repo" "$stage" "$dist" "$number" 2>"$scratch/said" &
  release=$!
  for _ in $(seq 100); do [ -e "$stage.ready" ] && break; sleep 0.05; done
  sleep 0.2
  kill -s "${signal%:*}" "$release"
  status=0
  wait "$release" || status=$?
  [ "$status" -eq "${signal#*:}" ] || fail "a release stopped by SIG${signal%:*} ended with status $status"
  sleep 0.2
  ! pgrep -x -f "sleep $number" >/dev/null || { pkill -x -f "sleep $number"; fail "its builds outlived a release stopped by SIG${signal%:*}"; }
  left=$(cd "$dist" && ls | paste -sd' ')
  [ "$left" = "tarsel-probe_1_amd64.deb" ] && [ ! -e "$stage" ] || fail "a release stopped by SIG${signal%:*} left in dist/: $left"
done

# The release's own environment, taken as it starts, even where it was started with SIGINT
# ignored (as a shell's & starts it): the caller's build variables gone and named, its own kept,
# and SIGINT, sent to it alone while a step runs in front (in_front), ends it at once with 130,
# the step too.
cat >"$scratch/own-environment" <<'SH'
source "$1/steps/lib/common.sh"
own_environment "$0" "$@"
stop_on_signals
echo "CFLAGS=${CFLAGS-unset} GIT_DIR=${GIT_DIR-unset} PATH=$PATH TARSEL_KEPT=${TARSEL_KEPT-unset} LC_ALL=${LC_ALL-unset}" >"$2.env"
: >"$2.ready"
in_front sleep 4262
echo "went on" >"$2.env"
SH
mark="$scratch/own"
CFLAGS=-O0 GIT_DIR=/elsewhere TARSEL_KEPT=yes LC_ALL=C PATH="$scratch:$PATH" python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_IGN)
os.execvp("bash", ["bash"] + sys.argv[1:])' "$scratch/own-environment" "$repo" "$mark" 2>"$scratch/said" &
release=$!
for _ in $(seq 100); do [ -e "$mark.ready" ] && break; sleep 0.05; done
[ -e "$mark.ready" ] || fail "the release in its own environment did not start: $(cat "$scratch/said")"
sleep 0.2
kill -s INT "$release"
for _ in $(seq 100); do kill -0 "$release" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$release" 2>/dev/null; then
  pkill -x -f "sleep 4262" || true
  fail "a release started with SIGINT ignored went on for 5 s after SIGINT"
fi
status=0
wait "$release" || status=$?
[ "$status" -eq 130 ] || fail "a release started with SIGINT ignored, then sent SIGINT, ended with status $status"
sleep 0.2
! pgrep -x -f "sleep 4262" >/dev/null || { pkill -x -f "sleep 4262"; fail "the step in front outlived the release stopped by SIGINT"; }
got=$(cat "$mark.env")
[ "$got" = "CFLAGS=unset GIT_DIR=unset PATH=/usr/sbin:/usr/bin:/sbin:/bin TARSEL_KEPT=yes LC_ALL=C" ] ||
  fail "the release's own environment: $got"
grep -q "without these of the caller's: .*CFLAGS" "$scratch/said" && grep -q "without these of the caller's: .*GIT_DIR" "$scratch/said" ||
  fail "the release did not name the variables it left out: $(cat "$scratch/said")"

# A signed release stopped while it signs: GnuPG's home, with the secret key, is gone and its agent
# stopped, and nothing signed reaches dist/: the signatures, the key, the repositories and the
# inline-signed .dsc are removed, the unsigned files kept.
if command -v gpg >/dev/null && command -v gpg-agent >/dev/null; then
  cat >"$scratch/signing-release" <<'SH'
source "$1/steps/lib/common.sh"
source "$1/steps/lib/signing.sh"
stage=$2 dist=$3 keys=$4
mkdir -p "$stage/apt/dists/stable" "$stage/rpm" "$keys" "$keys.signed/apt"
touch "$keys.signed/SHA256SUMS.asc" "$keys.signed/apt/InRelease"
touch "$stage/tarsel-probe_1_amd64.deb" "$stage/tarsel_probe-1.tar.gz" "$stage/SHA256SUMS" "$stage/SHA256SUMS.asc" \
  "$stage/tarsel_probe-1.tar.gz.asc" "$stage/tarsel-probe_1.orig.tar.gz.asc" "$stage/tarsel-probe-release-key.asc" \
  "$stage/apt/dists/stable/InRelease" "$stage/rpm/tarsel-probe-1-1.x86_64.rpm" "$stage/tarsel-probe_1-1.dsc"
trap 'signed_release_ended $? "$stage" "$dist" "$keys" 1 "$keys.signed"' EXIT
stop_on_signals
throwaway_key "$keys/key.asc" >/dev/null
export SOURCE_DATE_EPOCH=0
signing_home "$keys/gnupg" "$keys/key.asc"
echo "signing" >"$keys/try" && sign_file "$keys/try" "$keys/try.asc"
: >"$stage.ready"
sleep 4250 & wait
SH
  stage="$scratch/signing-stage" dist="$scratch/signing-dist" keys="$scratch/signing-keys"
  bash "$scratch/signing-release" "$repo" "$stage" "$dist" "$keys" 2>"$scratch/said" &
  release=$!
  for _ in $(seq 200); do [ -e "$stage.ready" ] && break; sleep 0.05; done
  [ -e "$stage.ready" ] || fail "the signing release did not start: $(cat "$scratch/said")"
  pgrep -f "gpg-agent --homedir $keys/gnupg" >/dev/null || fail "no gpg-agent ran for the signing release's home"
  kill -TERM "$release"
  wait "$release" || true
  [ -z "$(ls -A "$keys")" ] || fail "a signing release stopped by SIGTERM left in its keys folder: $(ls -A "$keys" | paste -sd' ')"
  [ -z "$(ls -A "$keys.signed")" ] || fail "a signing release stopped by SIGTERM left signed: $(ls -A "$keys.signed" | paste -sd' ')"
  ! pgrep -f "gpg-agent --homedir $keys/gnupg" >/dev/null || fail "the signing release's gpg-agent outlived it"
  left=$(cd "$dist" && ls | paste -sd' ')
  [ "$left" = "tarsel-probe_1_amd64.deb tarsel_probe-1.tar.gz" ] || fail "a signing release stopped by SIGTERM left in dist/: $left"
  signed_stop="; a signing one, no key, agent or signed file"
else
  signed_stop="; a signing one: skipped, no gpg and gpg-agent here (the release installs both)"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "release_unfinished: a failed release keeps nothing finished; one stopped by a signal, nothing and no build$signed_stop"
  echo "skipped: only root may take dpkg's locks, which the rest is about"
  exit 77
fi
# Each holder waits for an apt or dpkg run outside the test (a machine's own upgrades) as apt
# waits, within the test's time limit.
wait_for=240
# Another apt run and a dpkg run start while the holder's command runs; both are kept out, and
# nothing is installed (dpkg --configure -a and apt-get check stop at the lock).
held=$(python3 "$steps/make/hold-dpkg" "$wait_for" bash -c '
  apt-get -o DPkg::Lock::Timeout=2 check >/dev/null 2>&1 & apt=$!
  dpkg --configure -a >/dev/null 2>&1; echo "dpkg $?"
  wait "$apt"; echo "apt $?"') || fail "hold-dpkg failed: $held"
grep -qx 'dpkg 2' <<<"$held" || fail "dpkg was not kept out: $held"
grep -qx 'apt 100' <<<"$held" || fail "apt was not kept out: $held"
# Free again: taken and let go at once, as dpkg itself would take it (a dpkg run would write its
# status file, which a release running beside this test as a user would take for a change).
python3 -c '
import fcntl, os
for path in ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock"):
    fcntl.lockf(os.open(path, os.O_RDWR), fcntl.LOCK_EX | fcntl.LOCK_NB)' ||
  fail "dpkg's locks are still held once the holder ended"
# A second holder waits for the first, saying so, and gives up at its time limit.
python3 "$steps/make/hold-dpkg" "$wait_for" sleep 3 &
first=$!
sleep 1
status=0
python3 "$steps/make/hold-dpkg" 1 true 2>"$scratch/second" || status=$?
wait "$first" || fail "the first holder failed"
[ "$status" -ne 0 ] || fail "a second holder took the locks the first held"
grep -q 'waiting for /var/lib/dpkg/lock-frontend' "$scratch/second" || fail "the second holder said: $(cat "$scratch/second")"
grep -q 'still held by another apt or dpkg run' "$scratch/second" || fail "the second holder said: $(cat "$scratch/second")"
# Stopped through its holder, as a user stops `bash scripts/package`: each signal to the holder's
# PID reaches its command in a PID namespace of its own (unshare --fork blocks them itself),
# whose traps run; the holder ends with the status a shell shows for the signal, within seconds,
# and every process of the command with it.
stopped=""
if unshare --pid --fork --kill-child=KILL --mount-proc true 2>/dev/null; then
  for signal in INT:130 TERM:143 HUP:129; do
    number=$((number + 1)) marker="$scratch/trapped-${signal%:*}"
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp("python3", ["python3"] + sys.argv[1:])' \
      "$steps/make/hold-dpkg" "$wait_for" unshare --pid --fork --kill-child=KILL --mount-proc bash -c '
        source "$1/steps/lib/common.sh"; stop_on_signals; trap "echo trapped >$2" EXIT
        sleep "$3" & : >"$2.ready"; wait' _ "$repo" "$marker" "$number" &
    holder=$!
    for _ in $(seq 100); do [ -e "$marker.ready" ] && break; sleep 0.05; done
    sleep 0.2
    kill -s "${signal%:*}" "$holder"
    for _ in $(seq 100); do kill -0 "$holder" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$holder" 2>/dev/null; then
      kill -KILL "$holder"
      fail "the holder went on 10 s after SIG${signal%:*}"
    fi
    status=0
    wait "$holder" || status=$?
    [ "$status" -eq "${signal#*:}" ] || fail "the holder stopped by SIG${signal%:*} ended with status $status"
    [ "$(cat "$marker" 2>/dev/null)" = trapped ] || fail "SIG${signal%:*} to the holder ran no trap of its command"
    ! pgrep -x -f "sleep $number" >/dev/null || { pkill -x -f "sleep $number"; fail "the command's processes outlived SIG${signal%:*} to the holder"; }
  done
  stopped="; SIGINT, SIGTERM and SIGHUP to the holder stop its command in its PID namespace, traps run"
fi
# apt_update waits for a lists' lock another apt run holds, saying so, and updates once it is free.
python3 -c '
import fcntl, os, sys, time
fd = os.open("/var/lib/apt/lists/lock", os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(8)' >"$scratch/lists-held" &
holder=$!
for _ in $(seq 50); do [ -s "$scratch/lists-held" ] && break; sleep 0.1; done
apt_update 2>"$scratch/update" || fail "apt_update failed once the lock was free: $(tail -n 3 "$scratch/update")"
wait "$holder"
grep -q '^apt-get update: waiting for the lock another apt run holds$' "$scratch/update" ||
  fail "apt_update did not say it waited: $(head -n 3 "$scratch/update")"
echo "dpkg's locks held: apt and dpkg kept out, free again after, a second holder waits$stopped; apt_update waits for the lists' lock; a failed release keeps nothing finished$signed_stop"
