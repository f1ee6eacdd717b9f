#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What steps/make/tarball-check takes for a commit's source tarball: git archive's tarball of a plain
# checkout, and none that a checkout's own git settings changed (export-ignore and export-subst
# in .git/info/attributes, a file's mode), nor one with a file more or a link changed, each
# refused in one line naming the file.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
command -v git >/dev/null || { echo "skipped: no git here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
git init -q "$work/tree"
cd "$work/tree"
mkdir -p src
printf 'int main() { return 0; }\n' >src/main.cpp
printf '$Format:%%H$\n' >VERSION
printf '#!/bin/sh\n' >run.sh && chmod +x run.sh
ln -s src/main.cpp link
git add -A && git -c user.name=t -c user.email=t@invalid commit -q -m one
commit=$(git rev-parse HEAD)
# archive TARBALL: git archive's tarball of the commit under top/, as the release makes it.
archive() { git -c tar.umask=022 archive --format=tar --prefix=top/ HEAD | gzip -n >"$1"; }
# check TARBALL: the check's status and its one line.
check() {
  local status=0
  python3 "$repo/steps/make/tarball-check" "$work/tree" "$commit" "$1" top 2>"$work/said" || status=$?
  [ "$(wc -l <"$work/said")" -le 1 ] || fail "more than one line: $(cat "$work/said")"
  echo "$status $(cat "$work/said")"
}
archive "$work/plain.tgz"
got=$(check "$work/plain.tgz")
[ "$got" = "0 " ] || fail "a plain checkout's tarball was refused: $got"
echo "plain: taken"
rows=(
  "export-ignore|src/main.cpp export-ignore|src/main.cpp is in the commit and not in the tarball"
  "export-subst|VERSION export-subst|VERSION differs from the commit's"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what attribute expected <<<"$row"
  echo "$attribute" >.git/info/attributes
  archive "$work/$what.tgz"
  rm .git/info/attributes
  got=$(check "$work/$what.tgz")
  [[ $got == "1 "*"$expected"* ]] || fail "$what: '$got', where '$expected' was expected"
  echo "$what: refused"
done
# Tarballs changed after git made them: a file more, a mode lost, a link elsewhere.
tar -xzf "$work/plain.tgz" -C "$work" && cp -a "$work/top" "$work/clean"
changes=(
  "a file more|touch top/src/extra.h|src/extra.h is in the tarball and not in the commit"
  "a mode lost|chmod -x top/run.sh|run.sh is executable in the commit and is not in the tarball"
  "a link elsewhere|ln -sfn /etc/passwd top/link|link is not the commit's link"
  "a file changed|echo '// more' >>top/src/main.cpp|src/main.cpp differs from the commit's"
)
for row in "${changes[@]}"; do
  IFS='|' read -r what change expected <<<"$row"
  rm -rf "$work/top" && cp -a "$work/clean" "$work/top"
  (cd "$work" && eval "$change" && tar -czf "$work/changed.tgz" top)
  got=$(check "$work/changed.tgz")
  [[ $got == "1 "*"$expected"* ]] || fail "$what: '$got', where '$expected' was expected"
  echo "$what: refused"
done
echo "tarball check: a plain tarball taken, ${#rows[@]} settings and ${#changes[@]} changes refused"
