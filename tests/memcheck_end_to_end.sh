#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Runs the built binary under valgrind memcheck on a host with every runtime and on one with none:
# no memory errors, nothing definitely or indirectly lost.
set -euo pipefail
binary=$1
valgrind=$(command -v valgrind)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/all" "$scratch/none"
fake() {
  printf '#!/bin/sh\n%s\n' "$2" > "$scratch/all/$1"
  chmod +x "$scratch/all/$1"
}
fake which "[ -x \"$scratch/all/\$1\" ] && echo \"$scratch/all/\$1\""
fake moon "printf 'moon 0.1\\nmoonc 0.1\\n'"
for runtime in wasmtime wasmer wazero node bun deno; do
  fake "$runtime" "printf '$runtime 1.0\\r\\nbuilt today\\n'"
done

# mimalloc stands in for malloc; the synonym lets memcheck track its calls as it would libc's:
# in its shared library, or, linked in, in the program itself (NONE).
synonym=NONE
if LC_ALL=C readelf -d "$binary" | grep -q 'NEEDED.*libmimalloc'; then synonym='*mimalloc*'; fi
for host in all none; do
  log="$scratch/$host.log"
  if ! PATH="$scratch/$host" "$valgrind" --tool=memcheck --soname-synonyms=somalloc="$synonym" \
        --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
        --log-file="$log" "$binary" > "$scratch/$host.out"; then
    cat "$log"
    exit 1
  fi
  echo "== $host runtimes"
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|in use at exit|All heap blocks' "$log" | sed 's/^==[0-9]*== *//'
  # Nothing tracked would pass every check above.
  if grep -q 'total heap usage: 0 allocs' "$log"; then
    echo "memcheck saw no allocation: its synonym ($synonym) missed the allocator"
    exit 1
  fi
  grep -q '^Installed WASM Runtimes:$' "$scratch/$host.out"
done
