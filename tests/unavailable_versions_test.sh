#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What the rebuild from a build record says before it installs anything: of the pinned versions,
# exactly those this machine's apt sources do not hold (a record older than the mirror), and the
# snapshot archive's sources lines for the record's time.
source "$(dirname "$0")/../steps/lib/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
held=$(dpkg-query -W -f='${Version}' coreutils 2>/dev/null) && [ "$(candidate coreutils)" = "$held" ] ||
  { echo "skipped: apt here does not offer the coreutils dpkg has, which the rows pin"; exit 77; }
gone=$(unavailable_versions "coreutils=$held" "bash=0.0-gone" "dpkg=0.0-gone" | sort | paste -sd' ')
[ "$gone" = "bash=0.0-gone dpkg=0.0-gone" ] || fail "the versions said to be gone: '$gone'"
[ -z "$(unavailable_versions "coreutils=$held")" ] || fail "a version apt holds was said to be gone"
lines=$(snapshot_sources 1798232583 bookworm)
expected="deb [check-valid-until=no] SNAPSHOT/archive/debian/20261225T210303Z bookworm main
deb [check-valid-until=no] SNAPSHOT/archive/debian/20261225T210303Z bookworm-updates main
deb [check-valid-until=no] SNAPSHOT/archive/debian-security/20261225T210303Z bookworm-security main"
[ "$lines" = "$expected" ] || fail "the snapshot archive's lines: $lines"
echo "unavailable versions: the two gone named, the one held not; the snapshot archive's lines for the record's time"
