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
source "$here/../steps/lib/common.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A container's root still has some capabilities; a user without any has nothing to give up.
effective=$(setpriv --bounding-set="$container_capabilities" grep '^CapEff:' /proc/self/status 2>/dev/null || true)
if [ -z "$effective" ] || [[ $effective =~ ^CapEff:[[:space:]]*0+$ ]]; then
  echo "skipped: a container's root keeps some capabilities, and this user has none to start from"
  exit 77
fi
as_container() { env -u TARSEL_CHROOT -u TARSEL_MOUNTS -u TARSEL_USERNS setpriv --bounding-set="$container_capabilities" "$@"; }

mounts=$(as_container bash "$repo/steps/places/place" mounts)
[ "$mounts" != yes ] || fail "steps/places/place finds mounts allowed without sys_admin"

status=0
said=$(as_container bash "$here/piuparts_test.sh" "$build" "$version" "$arch") || status=$?
[ "$status" -eq 77 ] && grep -q '^skipped: ' <<<"$said" || fail "piuparts_test.sh ended $status: $said"

no_roots=$(as_container bash -c "source '$repo/steps/lib/common.sh' && why_no_roots")
[ -n "$no_roots" ] || fail "the release check would make a fresh machine without sys_admin"

# The launcher's rows that need a mount namespace skip themselves, and only they: a test whose
# rows all need one is skipped, one with some such rows passes on the others and names the rest.
# NoDescriptorFree is the static binary's alone, and this is the dynamic one.
must_skip="DescriptorsWithoutProc DevNullNotWritable LookUpInEveryShell NoDescriptorFree ShellCannotBeExecuted ShellFunctionIsNoProgram ShellThatRunsNothing"
partly_run="NoCommandCanStart"
report=$(as_container "$tests_binary" --gtest_filter='ParentState.*' 2>&1) || fail "ParentState with a container's capabilities: $report"
skipped=$(sed -n 's/^\[  SKIPPED \] ParentState\.\([A-Za-z]*\) (.*/\1/p' <<<"$report" | sort -u | paste -sd' ')
# A test this build skips wherever it runs (AddressSpaceLimits under mimalloc 3.0) is no
# container's doing: it must skip outside one too.
elsewhere=""
for name in $skipped; do
  [[ " $must_skip " != *" $name "* ]] || continue
  outside=$("$tests_binary" --gtest_filter="ParentState.$name" 2>&1) || fail "ParentState.$name outside a container: $outside"
  grep -q "^\[  SKIPPED \] ParentState\.$name " <<<"$outside" || fail "ParentState.$name skipped without sys_admin alone"
  elsewhere+=" $name"
done
[ "$(tr ' ' '\n' <<<"$skipped $elsewhere" | sed '/^$/d' | sort | uniq -u | paste -sd' ')" = "$must_skip" ] ||
  fail "ParentState tests skipped without sys_admin: '$skipped'; expected '$must_skip'${elsewhere:+ and$elsewhere, which skip everywhere}"
for name in $partly_run; do
  grep -q "^\[       OK \] ParentState\.$name " <<<"$report" || fail "ParentState.$name did not pass on the rows it could run"
done
grep -q '^rows not run here: no /dev/null: ' <<<"$report" || fail "NoCommandCanStart did not name its row that could not run"
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$report")
total=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' <<<"$report")
[ "$((passed + $(wc -w <<<"$must_skip $elsewhere")))" -eq "$total" ] || fail "$total ParentState tests, $passed passed besides the $(wc -w <<<"$must_skip $elsewhere") that must skip"

echo "with a container's capabilities: mounts $mounts; package.piuparts ${said#skipped: }; release check: two clones" \
  "($no_roots); ParentState: ${passed:-0} passed (${partly_run} on the rows it could run), skipped as they must: $must_skip"
