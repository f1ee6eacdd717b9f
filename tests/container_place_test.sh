#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The checks that need mounts, once more with only the capabilities a container's root has (no
# sys_admin): each must say that it is skipped and why, never fail, and the release check must
# fall back to two clones on this machine. The place is learnt afresh for it.
# Usage: container_place_test.sh BUILD_DIR VERSION DEB_ARCH TESTS_BINARY
set -euo pipefail
build=$1 version=$2 arch=$3 tests_binary=$4
here=$(dirname "$0")
source "$here/../steps/common.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A container's root still has some capabilities; a user without any has nothing to give up.
effective=$(setpriv --bounding-set="$container_capabilities" grep '^CapEff:' /proc/self/status 2>/dev/null || true)
if [ -z "$effective" ] || [[ $effective =~ ^CapEff:[[:space:]]*0+$ ]]; then
  echo "skipped: a container's root keeps some capabilities, and this user has none to start from"
  exit 77
fi
as_container() { env -u TARSEL_CHROOT -u TARSEL_MOUNTS setpriv --bounding-set="$container_capabilities" "$@"; }

mounts=$(as_container bash "$repo/steps/place" mounts)
[ "$mounts" != yes ] || fail "steps/place finds mounts allowed without sys_admin"

status=0
said=$(as_container bash "$here/piuparts_test.sh" "$build" "$version" "$arch") || status=$?
[ "$status" -eq 77 ] && grep -q '^skipped: ' <<<"$said" || fail "piuparts_test.sh ended $status: $said"

no_roots=$(as_container bash -c "source '$repo/steps/common.sh' && why_no_roots")
[ -n "$no_roots" ] || fail "the release check would make a fresh machine without sys_admin"

# The launcher's rows that need a mount namespace skip themselves; every other row still passes.
report=$(as_container "$tests_binary" --gtest_filter='ParentState.*' 2>&1) || fail "ParentState with a container's capabilities: $report"
skipped=$(grep -o '^\[  SKIPPED \] ParentState\.[A-Za-z]*' <<<"$report" | sort -u | wc -l)
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$report")
[ "$skipped" -gt 0 ] || fail "no ParentState row skipped itself without sys_admin"

echo "with a container's capabilities: mounts $mounts; package.piuparts ${said#skipped: }; release check: two clones" \
  "($no_roots); ParentState: ${passed:-0} passed, $skipped skipped"
