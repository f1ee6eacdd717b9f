#!/bin/sh
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The same report as a plain shell script, the way a user might write it instead.
moon=$(moon --version 2>/dev/null) && [ -n "$moon" ] || moon=unknown
printf 'WASM Runtime Environment Report\n================================\nVersion:\n  MoonBit : %s\n\n' "$moon"
echo 'Installed WASM Runtimes:'
nl='
'
cr=$(printf '\r')
# Puts a multi-line version answer on one line, a space for each line break.
flatten() {
  rest=$1 flat=
  while :; do
    case $rest in
      *["$nl$cr"]*) head=${rest%%["$nl$cr"]*}; flat="$flat$head "; rest=${rest#"$head"?} ;;
      *) flat="$flat$rest"; return ;;
    esac
  done
}
missing=
found=
for rt in wasmtime wasmer wazero node bun deno; do
  if path=$(which "$rt" 2>/dev/null) && [ -n "$path" ]; then
    found=1
    flag=--version
    [ "$rt" = wazero ] && flag=version
    if version=$("$rt" "$flag" 2>/dev/null) && [ -n "$version" ]; then
      flatten "$version"
      echo "  [X] $rt ($flat) [$path]"
    else
      echo "  [X] $rt [$path]"
    fi
  else
    missing="$missing $rt"
  fi
done
[ -n "$found" ] || echo '  (no WASM runtimes detected on this system)'
printf '\nUninstalled Runtimes:\n'
for rt in $missing; do echo "  [ ] $rt"; done
