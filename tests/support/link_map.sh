# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by the package tests: what a link took, read from the linker's map.

# linked_files MAP BUILD_DIR: each static archive that gave members to the binary and each
# object file loaded whole, as a real path (the map names them relative to BUILD_DIR, where the
# link ran), one a line, sorted.
linked_files() {
  local map=$1 build=$2 file
  {
    sed -n '/^Archive member included/,/^Discarded input sections/s/^\([^ (]*\.a\)(.*/\1/p' "$map"
    sed -n 's/^LOAD \([^ ]*\.o\)$/\1/p' "$map"
  } | while read -r file; do (cd "$build" && realpath "$file"); done | sort -u
}
