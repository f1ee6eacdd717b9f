# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What this place allows, as steps/places/place finds by trying: sourced through steps/common.sh.

# learn_place: TARSEL_CHROOT, TARSEL_MOUNTS and TARSEL_USERNS, each "yes" or "no: REASON"
# (steps/places/place), tried once and exported, so that the tests take the same answers.
learn_place() {
  TARSEL_CHROOT=$(bash "$steps/places/place" chroot)
  TARSEL_MOUNTS=$(bash "$steps/places/place" mounts)
  TARSEL_USERNS=$(bash "$steps/places/place" userns)
  export TARSEL_CHROOT TARSEL_MOUNTS TARSEL_USERNS
}

# why_no_roots: nothing where a fresh root can be made and entered here (mounts and chroot,
# steps/places/place), else why not, on one line.
why_no_roots() {
  local mounts chroot
  mounts=$(bash "$steps/places/place" mounts) chroot=$(bash "$steps/places/place" chroot)
  { [ "$mounts" = yes ] || echo "mounts: ${mounts#no: }"; [ "$chroot" = yes ] || echo "chroot: ${chroot#no: }"; } | paste -sd';' | sed 's/;/; /g'
}

# require_roots STEP: ends STEP, saying why, where no fresh root can be made and entered.
require_roots() {
  local no_roots
  no_roots=$(why_no_roots)
  [ -z "$no_roots" ] || { echo "$1 makes and enters a root, which this place does not allow: $no_roots" >&2; exit 1; }
}

# The capabilities a container's root has by default: no sys_admin, so no mounts.
container_capabilities=-all,+chown,+dac_override,+fowner,+fsetid,+kill,+setgid,+setuid,+setpcap,+setfcap,+net_bind_service,+net_raw,+sys_chroot,+mknod,+audit_write
