#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# cmake/architectures.tsv is the one list of architectures. README's table of their names is a
# copy, row for row, which must not drift; and no prose counts them ("six architectures", "five
# cross builds", "seven builds"), since a new row would leave the count wrong and nothing failing.
source "$(dirname "$0")/../steps/lib/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
expected=$(for arch in "${release_archs[@]}"; do
  printf '| %s | `%s` | `%s` | `%s` | `linux/%s` |\n' "$arch" "$(architecture_field "$arch" uname)" \
    "$(architecture_field "$arch" rpm)" "$(architecture_field "$arch" npm)" "$(architecture_field "$arch" oci)"
done)
shown=$(awk '/^\| Debian \(`\.deb`\) \|/ { on = 1; getline; next } on && /^\|/ { print; next } on { exit }' "$repo/README.md")
[ -n "$shown" ] || fail "README.md has no table of architecture names"
[ "$shown" = "$expected" ] || fail "README.md's table of architectures is not cmake/architectures.tsv's:
$(diff <(echo "$expected") <(echo "$shown"))"
counted=$(cd "$repo" && grep -rniE --exclude="${0##*/}" \
  '\b(three|four|five|six|seven|eight|nine|ten|[3-9]) (other )?(architectures|cross builds|cross compilers|platform packages|builds)\b' \
  README.md RELEASE.md scripts steps packaging cmake tests bench || true)
[ -z "$counted" ] || fail "prose that counts the architectures:
$counted"
echo "architectures: README's table is the table's ${#release_archs[@]} rows, and no prose counts them"
