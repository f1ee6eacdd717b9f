#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# ensure_packages (steps/lib/apt.sh) under the test command's one apt run: a package that run did not
# list is refused before apt or dpkg is asked anything, even one that is installed, since a
# machine without it would install it in the middle of a build; a listed one passes as before.
source "$(dirname "$0")/../steps/lib/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
dpkg-query -W -f='${Status}' bash 2>/dev/null | grep -q 'install ok installed' ||
  { echo "skipped: dpkg does not know bash here, and the rows need one installed package"; exit 77; }

status=0
output=$(TARSEL_LISTED="coreutils dpkg" ensure_packages bash 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "an installed package outside the list was accepted"
grep -qx 'bash is asked for after the one apt run, which did not list it: add it to that run.s list' <<<"$output" ||
  fail "the refusal does not name the package: $output"
# A name that only contains a listed one's, or is contained in one, is not listed.
(TARSEL_LISTED="bash-completion dpkg" ensure_packages bash >/dev/null 2>&1) && fail "bash taken as listed by bash-completion"
TARSEL_LISTED="coreutils bash dpkg" ensure_packages bash || fail "a listed, installed package was refused"
TARSEL_LISTED= ensure_packages bash || fail "no list, and an installed package was refused"
echo "one apt run: an unlisted package refused though installed, a listed one accepted"
