#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What the release takes for a checkout whose files are its commit's (tree_differs), in a scratch
# repository: every way a work tree can hold what the source tarball would not.
source "$(dirname "$0")/../steps/lib/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# fresh: a repository of one commit, with an ignored build folder.
fresh() {
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree" && cd "$scratch/tree" || exit 1
  git init -q . && printf '/build*/\n' >.gitignore && echo 'int main() {}' >probe.cpp && echo '#pragma once' >probe.hpp
  git add . && git -c user.name=t -c user.email=t@invalid commit -q -m one
}
rows=(
  "clean||^$"
  "edited|echo x >>probe.cpp|uncommitted changes"
  "assume-unchanged and edited|git update-index --assume-unchanged probe.cpp && echo x >>probe.cpp|does not look at: probe.cpp"
  "skip-worktree and edited|git update-index --skip-worktree probe.hpp && echo x >>probe.hpp|does not look at: probe.hpp"
  "an untracked header among the sources|echo '#error' >spawn.h|untracked files, which the build could take in: spawn.h"
  "a build folder, which .gitignore names|mkdir build-x && touch build-x/spawn.h|^$"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what change expected <<<"$row"
  fresh
  eval "$change"
  got=$(tree_differs "$scratch/tree")
  grep -q -E -- "$expected" <<<"$got" || fail "$what: '$got', where '$expected' was expected"
  echo "$what: ${got:-taken as the commit}"
done
echo "tree state: ${#rows[@]} checkouts, each judged as it must be"
