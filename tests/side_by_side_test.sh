#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# side_by_side (steps/lib/common.sh), which runs the release's architectures at once: never more
# than it is allowed at a time, but really more than one; every item's output shown, in the
# items' order; and one item's failure, in the middle, fails the whole with that item named,
# while the items after it still run.
source "$(dirname "$0")/../steps/lib/common.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/running"
fail() { echo "FAIL: $*"; exit 1; }

# job ITEM: counts the jobs running as it starts; a waits until b has started, so that two at
# once must have happened; c fails.
job() {
  touch "$scratch/running/$1"
  ls "$scratch/running" | wc -l >>"$scratch/counts"
  if [ "$1" = a ]; then
    for _ in $(seq 100); do [ -e "$scratch/running/b" ] && break; sleep 0.1; done
    [ -e "$scratch/running/b" ] || echo "b never ran beside a"
  fi
  sleep 0.2
  rm "$scratch/running/$1"
  [ "$1" != c ] || { echo "c went wrong"; return 4; }
  echo "done $1"
}

status=0
output=$(side_by_side 2 "$scratch/logs" job a b c d e 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "a failing item, and side_by_side succeeded: $output"
grep -qx 'failed: c' <<<"$output" || fail "the failed item is not named: $output"
grep -q 'b never ran' <<<"$output" && fail "a and b did not run at once: $output"
max=$(sort -n "$scratch/counts" | tail -n 1)
[ "$max" -le 2 ] || fail "$max items ran at once, with 2 allowed"
[ "$(wc -l <"$scratch/counts")" -eq 5 ] || fail "not every item ran: $(cat "$scratch/counts")"
# Every item's output, in the items' order, then the failed one's end again.
shown=$(grep -E '^(done [a-e]|c went wrong)$' <<<"$output" | paste -sd' ')
[ "$shown" = "done a done b c went wrong done d done e c went wrong" ] || fail "the logs shown: $shown"

# All succeeding: success, and nothing named as failed.
ok() { echo "ok $1"; }
output=$(side_by_side 3 "$scratch/logs-ok" ok x y 2>&1) || fail "side_by_side failed with every item succeeding: $output"
[ "$(paste -sd' ' <<<"$output")" = "ok x ok y" ] || fail "the output of succeeding items: $output"
echo "side_by_side: at most 2 at once, really 2, a failure in the middle named, every log in order"
