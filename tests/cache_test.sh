#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The cache's two ways of writing an entry (steps/lib/cache.sh), as runs side by side meet them:
# kept_file makes an entry once while two runs want it at once, both taking the whole file, of
# the same entry or of two; a maker that fails or is killed leaves nothing under the entry's
# name; an entry past its days is made afresh. fetch_into leaves only whole files in the folder
# it fills. TARSEL_CACHE moves the cache.
set -euo pipefail
source "$(dirname "$0")/../steps/lib/cache.sh"
fail() { echo "FAIL: $*"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ "$(TARSEL_CACHE="$scratch/elsewhere" cache_dir)" = "$scratch/elsewhere" ] || fail "TARSEL_CACHE does not move the cache"

# slow_maker FILE: writes FILE in two halves a moment apart, counting its runs, as mmdebstrap
# writes a base for seconds.
slow_maker() {
  echo "run" >>"$scratch/runs-$(basename "${1##*.new.??????.}")"
  echo first >"$1"
  sleep 0.5
  echo second >>"$1"
}
export -f slow_maker
export scratch

# Two runs of one entry and one of another, all at once.
for entry in a a b; do
  kept_file "$scratch/cache/$entry.tar" 7 slow_maker >"$scratch/out-$entry-$RANDOM" 2>&1 &
done
wait
for entry in a b; do
  [ "$(cat "$scratch/cache/$entry.tar")" = $'first\nsecond' ] || fail "entry $entry holds: $(cat "$scratch/cache/$entry.tar")"
  [ "$(wc -l <"$scratch/runs-$entry.tar")" -eq 1 ] || fail "entry $entry was made $(wc -l <"$scratch/runs-$entry.tar") times"
done
left=$(cd "$scratch/cache" && ls -A | grep -v '\.lock$' | paste -sd' ')
[ "$left" = "a.tar b.tar" ] || fail "makers left in the cache: $left"

# A kept entry is taken as it is; one past its days is made afresh.
kept_file "$scratch/cache/a.tar" 7 false || fail "a kept entry was made again"
touch -d '9 days ago' "$scratch/cache/a.tar"
kept_file "$scratch/cache/a.tar" 7 slow_maker
[ "$(wc -l <"$scratch/runs-a.tar")" -eq 2 ] || fail "an entry 9 days old was kept for 7"

# A failing maker fails the call and leaves no entry and no half-made file.
half() { echo half >"$1"; return 3; }
status=0
kept_file "$scratch/cache/c.tar" 7 half || status=$?
[ "$status" -eq 3 ] || fail "a failing maker gave status $status"
left=$(cd "$scratch/cache" && ls -A | grep -v '\.lock$' | paste -sd' ')
[ "$left" = "a.tar b.tar" ] || fail "a failing maker left: $left"

# A maker killed half-way leaves no entry either: the next run makes it whole.
setsid bash -c 'source "$1/steps/lib/cache.sh"; kept_file "$2/cache/d.tar" 7 bash -c "echo half >\$0; sleep 30"' _ "$(dirname "$0")/.." "$scratch" &
maker=$!
for _ in $(seq 100); do compgen -G "$scratch/cache/.new.*" >/dev/null && break; sleep 0.05; done
compgen -G "$scratch/cache/.new.*" >/dev/null || fail "the maker to be killed never started"
kill -KILL -- -"$maker"
wait "$maker" 2>/dev/null || true
[ ! -e "$scratch/cache/d.tar" ] || fail "a killed maker left the entry: $(cat "$scratch/cache/d.tar")"
kept_file "$scratch/cache/d.tar" 7 slow_maker
[ "$(cat "$scratch/cache/d.tar")" = $'first\nsecond' ] || fail "after a killed maker, the entry holds: $(cat "$scratch/cache/d.tar")"
! compgen -G "$scratch/cache/.new.*" >/dev/null || fail "the killed maker's file outlived the next run: $(ls -A "$scratch/cache")"

# fetch_into: files appear whole or not at all, whoever else fetches; a failed fetch adds nothing.
slow_fetch() { echo first >"$1"; sleep 0.3; echo second >>"$1"; }
fetch_into "$scratch/debs" slow_fetch x.deb &
for _ in $(seq 20); do
  if [ -e "$scratch/debs/x.deb" ]; then
    [ "$(cat "$scratch/debs/x.deb")" = $'first\nsecond' ] || fail "fetch_into showed a half-written file"
  fi
  sleep 0.05
done
wait
status=0
fetch_into "$scratch/debs" bash -c 'echo half >y.deb; exit 5' || status=$?
[ "$status" -eq 5 ] || fail "a failed fetch gave status $status"
left=$(cd "$scratch/debs" && ls -A | paste -sd' ')
[ "$left" = "x.deb" ] || fail "fetch_into left: $left"
echo "kept_file: one maker for two runs at once, nothing left by a failed or killed one; fetch_into: whole files only"
