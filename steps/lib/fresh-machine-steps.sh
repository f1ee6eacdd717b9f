# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by steps/places/fresh-machine and steps/check/release-as-written, which work in one fresh root: the
# root's folder (root), its user with sudo (user), the folder of the steps' logs (logs) and the
# commit (commit) are theirs to set.

# step NAME COMMAND...: runs one step with its output in its log, and says how long it took.
# The step runs as a job of its own and is waited for: run as the condition of an if, a
# function's failing commands would not stop it (set -e is ignored there), and a release that
# failed would pass as made.
step() {
  local name=$1 start=$SECONDS log pid
  log="$logs/$(tr -c 'a-z0-9\n' - <<<"$name").log"
  shift
  "$@" >"$log" 2>&1 &
  pid=$!
  if ! wait "$pid"; then
    tail -n 60 "$log" >&2
    echo "fresh machine: $name failed (log: $log)" >&2
    exit 1
  fi
  echo "fresh machine: $name: $((SECONDS - start)) s"
}

in_root() { bash "$repo/steps/places/fresh-root" run "$root" "$@"; }

# clone_into DIR: the commit, as git clone gives it, into DIR inside the root.
clone_into() { clone_commit "$root$1" "$commit"; }

# report_from USER DIR: scripts/report as USER in the clone DIR, which must print the report.
report_from() {
  in_root "$1" "cd $2 && bash scripts/report" >"$logs/report-$1.out"
  head -n 1 "$logs/report-$1.out" | grep -qx 'WASM Runtime Environment Report' ||
    { echo "no report on standard output:"; cat "$logs/report-$1.out"; return 1; }
}

# readme_block FIRST: README's command block that begins with the line starting FIRST, its indent
# taken off, as a user copies it.
readme_block() {
  awk -v first="    $1" 'index($0, first) == 1 { on = 1 } on && !/^    / { exit } on { print substr($0, 5) }' "$repo/README.md"
}
