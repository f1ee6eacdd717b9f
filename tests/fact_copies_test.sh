#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Facts named in one place and copied into README and the manual for their readers: each copy
# must be what that place holds. The apt repository's .sources file (readers/apt_layout.py),
# as README's printf line writes it; the shells the look-up is tried under (tests/shells.tsv),
# as README names them and the test command's installs, and as the manual groups them by how
# each names a runtime found through an empty PATH entry.
source "$(dirname "$0")/../steps/lib/common.sh"
source "$repo/readers/apt_repository.sh"
fail() { echo "FAIL: $*"; exit 1; }

line=$(grep -E "^    printf '[^']*' >/etc/apt/sources.list.d/tarsel-probe.sources\$" "$repo/README.md") ||
  fail "README.md has no printf line writing /etc/apt/sources.list.d/tarsel-probe.sources"
[ "$(wc -l <<<"$line")" -eq 1 ] || fail "README.md writes tarsel-probe.sources more than once"
format=${line#    printf \'}
format=${format%%\' >*}
# shellcheck disable=SC2059 # README's own format, as the user's shell runs it
written=$(printf "$format")
made=$(repository_sources PROJECT-ADDRESS/apt /etc/apt/keyrings/tarsel-probe.asc)
[ "$written" = "$made" ] || fail "README's .sources is not what readers/apt_layout.py gives:
$(diff <(echo "$made") <(echo "$written"))"

# joined WORD NAME...: the names as prose lists them, "A, B WORD C" (WORD "," for "A, B, C").
joined() { local word=$1; shift; awk -v word="$word" '{ n[NR] = $0 } END { for (i = 1; i <= NR; i++) s = s (i == 1 ? "" : i < NR ? ", " : word == "," ? ", " : " " word " ") n[i]; print s }' < <(printf '%s\n' "$@"); }
# shells COLUMN VALUE: the names of the rows whose COLUMN (3 package, 4 empty) is VALUE, or is
# not - where VALUE is !-.
shells() { awk -F'\t' -v c="$1" -v v="$2" '!/^#/ && NF && (v == "!-" ? $c != "-" : v == "" || $c == v) { print $1 }' "$repo/tests/shells.tsv"; }
mapfile -t every < <(shells 4 "")
mapfile -t installed < <(shells 3 '!-')
mapfile -t bare < <(shells 4 bare)
mapfile -t dotted < <(shells 4 dotted)
mapfile -t joined_rows < <(shells 4 joined)
readme=$(tr '\n' ' ' <"$repo/README.md")
manual=$(tr '\n' ' ' <"$repo/packaging/common/tarsel_probe.1.in")
for want in "\`/bin/sh\` is ($(joined or "${every[@]}"))" "the shells $(joined and "${installed[@]}");"; do
  [[ $readme == *"$want"* ]] || fail "README.md does not say \"$want\", as tests/shells.tsv has it"
done
for want in "named bare by some shells ($(joined , "${bare[@]}"))" \
  "shows it; $(joined and "${dotted[@]}") names it .IR dir/./runtime" "$(joined and "${joined_rows[@]}") .IR dir/runtime ,"; do
  [[ $manual == *"$want"* ]] || fail "the manual does not say \"$want\", as tests/shells.tsv has it"
done
echo "fact copies: README's .sources is readers/apt_layout.py's; README's and the manual's shells are tests/shells.tsv's"
