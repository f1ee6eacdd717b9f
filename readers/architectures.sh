# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The one reader of cmake/architectures.tsv: sourced by steps/lib/cross.sh and by the
# packaging, with repo set to the checkout.

# architecture_field ARCH COLUMN: one field of ARCH's row (deb gnu multiarch processor emulator
# uname rpm npm oci elf runs libraries), "-" where the row has none; fails for an architecture without a row.
architecture_field() {
  awk -F'\t+' -v arch="$1" -v column="$2" '
    BEGIN { split("deb gnu multiarch processor emulator uname rpm npm oci elf runs libraries", names, " "); for (i in names) at[names[i]] = i }
    !/^#/ && $1 == arch { print $at[column]; found = 1 }
    END { exit !found || !(column in at) }' "$repo/cmake/architectures.tsv" ||
    { echo "cmake/architectures.tsv has no $2 for the architecture $1" >&2; return 1; }
}

# outside_machine: "UNAME NPM ORDER" of a Linux machine no row serves (uname -m's name, Node's
# and its byte order): the first of a few the table does not hold, for the checks of what a
# machine without a package of its own is told. Fails where the table holds them all.
outside_machine() {
  local candidate
  for candidate in "riscv64 riscv64 LE" "loongarch64 loong64 LE"; do
    awk -F'\t+' -v u="${candidate%% *}" '!/^#/ && NF && $6 == u { held = 1 } END { exit held }' "$repo/cmake/architectures.tsv" &&
      { echo "$candidate"; return 0; }
  done
  echo "cmake/architectures.tsv holds every machine outside_machine knows: name another" >&2
  return 1
}

# The release's architectures, the table's first column in its order; the first is the machine
# the release is made on, and the others (cross_archs) are built there with cross compilers.
mapfile -t release_archs < <(awk -F'\t' '!/^#/ && NF { print $1 }' "$repo/cmake/architectures.tsv")
release_machine=${release_archs[0]}
cross_archs=("${release_archs[@]:1}")

# emulated ARCH: whether the build's binaries run under qemu-user rather than natively.
emulated() { [ "$(architecture_field "$1" emulator)" != - ]; }

