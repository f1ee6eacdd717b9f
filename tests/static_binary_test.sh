#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The static build is what it says it is: no interpreter and no shared library; position-
# independent where it is built static-pie; mimalloc in place of the C library's allocator;
# hardened (RELRO with BIND_NOW, stack protector, fortified calls); and, run natively, its
# RELRO region read-only while it runs. What it embeds from others is recorded exactly as the
# link map shows it, with the package or source package each file came from, and has a
# paragraph in its copyright file.
# Usage: static_binary_test.sh BINARY static-pie|static BUILD_DIR [EMULATOR...]
set -euo pipefail
binary=$1 kind=$2 build=$3
shift 3
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/support/link_map.sh"

headers=$(readelf -hlW "$binary")
dynamic=$(readelf -dW "$binary")
symbols=$(nm "$binary")
! grep -q 'INTERP' <<<"$headers" || fail "the binary names an interpreter"
! grep -q '(NEEDED)' <<<"$dynamic" || fail "the binary needs shared libraries: $(grep '(NEEDED)' <<<"$dynamic")"
case "$kind" in
  static-pie) grep -q 'Type: *DYN' <<<"$headers" || fail "a static-pie build that is no position-independent executable" ;;
  static) grep -q 'Type: *EXEC' <<<"$headers" || fail "a plain static build that is not an executable at a fixed address" ;;
  *) fail "unknown kind $kind" ;;
esac
grep -q 'GNU_RELRO' <<<"$headers" || fail "no RELRO segment"
[ "$kind" = static ] || grep -qE '\(FLAGS(_1)?\).*\b(BIND_NOW|NOW)\b' <<<"$dynamic" || fail "no BIND_NOW"
for gone in _int_malloc main_arena; do
  ! grep -qw "$gone" <<<"$symbols" || fail "the C library's allocator is linked in ($gone)"
done
grep -qw mi_malloc <<<"$symbols" || fail "no mimalloc"
grep -qw __stack_chk_fail <<<"$symbols" || fail "no stack protector"
grep -qE ' __[a-z_]+_chk$' <<<"$symbols" || fail "no fortified call"

# Everything the link took but the project's own objects and library: the C library's files,
# mimalloc's archive (built here from its source package) and the compiler's archives.
map="$build/tarsel_probe_static.map"
[ -f "$map" ] || fail "no link map $map"
own=$(realpath "$build")
linked=$(linked_files "$map" "$build" | grep -v -e "^$own/libtarsel_probe_lib\.a\$" -e "^$own/CMakeFiles/" || true)
embedded=$(bash "$(dirname "$0")/../readers/embedded-code" --static "$build")
recorded=$(cut -f1 <<<"$embedded" | sort)
[ "$(sed 's|.*/||' <<<"$linked" | sort)" = "$recorded" ] ||
  fail "readers/embedded-code names $(paste -sd' ' <<<"$recorded"), the link took $(paste -sd' ' <<<"$linked")"
libraries=$(realpath "$build/static-libraries")
while read -r path; do
  name=${path##*/}
  grep -Eq "^Files:.*[[:space:]]$(sed 's/[.+]/\\&/g' <<<"$name")([[:space:]]|\$)" "$build/copyright-static" ||
    fail "the static build's copyright has no paragraph for $name, which the link took from $path"
  case "$path" in
    "$libraries"/*) owner=$(awk -F'\t' -v p="${path#"$libraries"/}" '$1 == p { print $2 }' "$build/static-libraries/owners") ;;
    */libtarsel_mimalloc_static.a) owner=mimalloc ;;
    *) owner=$(dpkg-query -S "$path" 2>/dev/null | sed 's/: .*//;s/, .*//;s/:.*//') || fail "$path belongs to no package" ;;
  esac
  [ "$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' <<<"$embedded")" = "$owner" ] ||
    fail "readers/embedded-code's package for $name is not $owner, where $path came from"
done <<<"$linked"
grep -q "^libc\.a	libc6-dev	" <<<"$embedded" || fail "the C library is not recorded as embedded"
grep -q "^libtarsel_mimalloc_static\.a	mimalloc	" <<<"$embedded" || fail "mimalloc is not recorded as embedded"

if [ $# -gt 0 ]; then
  echo "static binary: checked; its RELRO region at run time: skipped: the emulator shows its own memory map"
  exit 0
fi
# A fake moon waits while the tool runs and copies the tool's memory map: the one process up
# the tree whose executable is the binary.
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
real=$(realpath "$binary")
cat >"$fakes/moon" <<EOF
#!/bin/sh
p=\$\$
while [ "\$p" -gt 1 ]; do
  p=\$(awk '/^PPid:/ { print \$2 }' /proc/\$p/status)
  if [ "\$(readlink /proc/\$p/exe)" = "$real" ]; then cat /proc/\$p/maps >"$fakes/maps"; break; fi
done
echo "moon 0.1.0"
EOF
chmod +x "$fakes/moon"
PATH="$fakes:/usr/bin:/bin" "$binary" >/dev/null
[ -s "$fakes/maps" ] || fail "the fake moon found no process of $real"
# The RELRO segment's first page, relocated by the load address (the lowest mapping of the file).
read -r relro_vaddr < <(awk '$1 == "GNU_RELRO" { print $3 }' <<<"$headers")
base=$(awk -v f="$real" '$6 == f { split($1, r, "-"); print r[1]; exit }' "$fakes/maps")
[ "$kind" = static-pie ] || base=0
page=$(((0x$base + relro_vaddr) & ~4095)) perms=
while read -r range mode _; do
  if ((0x${range%-*} <= page && page < 0x${range#*-})); then perms=$mode; break; fi
done <"$fakes/maps"
[ "$perms" = "r--p" ] || fail "the RELRO region at $(printf %x "$page") is $perms while the tool runs, not read-only"
echo "static binary: checked, its RELRO region read-only while it runs"
