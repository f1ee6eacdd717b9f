# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by the test scripts that need a privilege: require_place chroot|mounts WHAT ends the
# test as skipped (exit 77), with the reason, where this place does not allow it (steps/places/place).
require_place() {
  local fact
  fact=$(bash "$(dirname "${BASH_SOURCE[0]}")/../../steps/places/place" "$1")
  if [ "$fact" != yes ]; then
    echo "skipped: $2 needs $1, which this place does not allow (${fact#no: })"
    exit 77
  fi
}
