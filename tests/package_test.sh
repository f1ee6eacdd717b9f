#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Installs the build with cmake --install under a prefix and DESTDIR, then builds the Debian
# package for the build's target architecture, unpacks it into a scratch root and checks its
# files, its architecture, its manual page, the code it embeds and lintian, on both packages.
# Usage: package_test.sh BUILD_DIR VERSION DEB_ARCH [EMULATOR...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$1 version=$2 arch=$3
shift 3
emulator=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$repo/tests/support/link_map.sh"

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/tarsel >/dev/null
for f in opt/tarsel/bin/tarsel_probe opt/tarsel/share/man/man1/tarsel_probe.1.gz; do
  [ -f "$scratch/dest/$f" ] || fail "cmake --install did not put $f under DESTDIR"
done

cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null
deb="$scratch/pkg/$("$repo/readers/handed" "$build" deb)"
ddeb="$scratch/pkg/$("$repo/readers/handed" "$build" ddeb)"
[ "${deb##*/}" = "tarsel-probe_${version}_${arch}.deb" ] || fail "the build names its package ${deb##*/}"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/pkg")"
[ -f "$ddeb" ] || fail "no dbgsym package for $arch; cpack made: $(ls "$scratch/pkg")"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
dpkg -x "$deb" "$scratch/root"
files=$(cd "$scratch/root" && find . -type f | sort)
expected="./usr/bin/tarsel_probe
./usr/share/doc/tarsel-probe/changelog.gz
./usr/share/doc/tarsel-probe/copyright
./usr/share/man/man1/tarsel_probe.1.gz"
[ "$files" = "$expected" ] || fail "package files: $files"

# The packaged binary is built for the Architecture the package claims: the same ELF machine,
# class and byte order as that architecture's own C library, as Debian packages it (installed
# through multiarch, or unpacked into the build's sysroot).
reference=$(dpkg -L "libc6:$arch" 2>/dev/null | grep '/libc\.so\.6$' | head -n 1) || true
if [ -z "$reference" ] && grep -qx "Architecture: $arch" "$build/sysroot/packages/libc6/DEBIAN/control" 2>/dev/null; then
  reference=$(find "$build/sysroot/packages/libc6" -name libc.so.6 | head -n 1)
fi
[ -n "$reference" ] || fail "no libc6 package of $arch to compare the binary with"
elf_kind() { readelf -h "$1" | sed -n 's/^ *\(Class\|Data\|Machine\): *//p' | paste -sd' '; }
actual=$(elf_kind "$scratch/root/usr/bin/tarsel_probe") expected_kind=$(elf_kind "$reference")
[ "$actual" = "$expected_kind" ] || fail "packaged binary is $actual, but $arch's C library is $expected_kind"
# The table's ELF identity of the architecture, which the npm launcher checks a program by, is
# this binary's own.
elf=$(python3 -c '
import struct, sys
head = open(sys.argv[1], "rb").read(20)
order = {1: "LE", 2: "BE"}[head[5]]
machine = struct.unpack({"LE": "<H", "BE": ">H"}[order], head[18:20])[0]
print(f"{32 * head[4]}/{order}/{machine}")' "$scratch/root/usr/bin/tarsel_probe")
table_elf=$(source "$repo/readers/architectures.sh"; architecture_field "$arch" elf)
[ "$elf" = "$table_elf" ] || fail "cmake/architectures.tsv gives $arch's programs as $table_elf, the packaged binary is $elf"

# The dbgsym package holds the debug file of this very binary, under paths its md5sums can check.
build_id=$(readelf -n "$scratch/root/usr/bin/tarsel_probe" | sed -n 's/^ *Build ID: *//p')
dpkg -x "$ddeb" "$scratch/dbgsym"
[ -f "$scratch/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] || fail "no debug file for build ID $build_id"
dpkg-deb --ctrl-tarfile "$ddeb" | tar -xO ./md5sums >"$scratch/dbgsym.md5sums"
! grep -qv '^[0-9a-f]\{32\}  usr/' "$scratch/dbgsym.md5sums" &&
  (cd "$scratch/dbgsym" && md5sum --quiet -c "$scratch/dbgsym.md5sums") || fail "dbgsym md5sums: $(cat "$scratch/dbgsym.md5sums")"

# Computed by dpkg-shlibdeps from the libraries of the package's own architecture: exactly the
# packages of runtime-packages, and the mimalloc library (which differs from release to release)
# only where the build links the system's: the release's links it in.
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sort | paste -sd' ')
runtime=$(grep -v '^#' "$repo/packaging/deb/runtime-packages")
allocator=$("$repo/readers/handed" "$build" allocator)
wanted=$runtime
case "$allocator" in
  linked-in) ;;
  shared) wanted+=$'\n'$(tr ' ' '\n' <<<"$depends_names" | grep -x 'libmimalloc[0-9.]*' || echo "a libmimalloc package") ;;
  *) fail "the build hands over no allocator it linked (\"$allocator\")" ;;
esac
[ "$depends_names" = "$(sort <<<"$wanted" | paste -sd' ')" ] ||
  fail "Depends names $depends_names, where packaging/deb/runtime-packages names $(paste -sd' ' <<<"$runtime") and the build links mimalloc $allocator"

# The dbgsym package's documentation is the main package's, as in Debian's own dbgsym packages.
[ "$(readlink "$scratch/dbgsym/usr/share/doc/tarsel-probe-dbgsym")" = tarsel-probe ] ||
  fail "dbgsym package: usr/share/doc/tarsel-probe-dbgsym is no link to tarsel-probe"

# Code of other packages in the binary. The release's account of it (readers/embedded-code, which the
# copyright file, Static-Built-Using, the SBOM and the build record all read) names exactly what
# the linker's map says the link took from outside the build: each static archive that gave
# members and each start file loaded whole, and mimalloc's archive, compiled in the build from
# its source package where the static build is made. Each has a paragraph in the copyright file,
# the owner dpkg (or, for what the build compiled, the hand-over's static-owners) names for its
# file, and Static-Built-Using lists the sources of them all.
map="$build/tarsel_probe.map"
[ -f "$map" ] || fail "no link map $map"
compiled=$("$repo/readers/handed" "$build" static-owners 2>/dev/null | cut -f1,2 || true)
linked=$(linked_files "$map" "$build" | while read -r path; do
  case "$path" in "$(realpath "$build")"/*) grep -q "^$path	" <<<"$compiled" || continue ;; esac
  echo "$path"
done)
[ -n "$linked" ] || fail "the link map names no code from outside the build"
embedded=$(bash "$repo/readers/embedded-code" "$build")
recorded=$(cut -f1 <<<"$embedded" | sort)
[ "$(sed 's|.*/||' <<<"$linked" | sort)" = "$recorded" ] ||
  fail "embedded-code names $(paste -sd' ' <<<"$recorded"), the link took $(paste -sd' ' <<<"$linked")"
while read -r path; do
  name=${path##*/}
  grep -Eq "^Files:.*[[:space:]]$(sed 's/[.+]/\\&/g' <<<"$name")([[:space:]]|\$)" "$scratch/root/usr/share/doc/tarsel-probe/copyright" ||
    fail "copyright has no paragraph for $name, which the link took from $path"
  owner=$(awk -F'\t' -v p="$path" '$1 == p { print $2 }' <<<"$compiled")
  [ -n "$owner" ] || owner=$(dpkg-query -S "$path" 2>/dev/null | sed 's/: .*//;s/, .*//;s/:.*//') || fail "$path belongs to no package"
  [ "$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' <<<"$embedded")" = "$owner" ] ||
    fail "embedded-code's package for $name is not $owner, which dpkg says owns $path"
done <<<"$linked"
expected_field=$(awk -F'\t' '{ print $5 " (= " $6 ")" }' <<<"$embedded" | LC_ALL=C sort -u | paste -sd, | sed 's/,/, /g')
actual_field=$(dpkg-deb -f "$deb" Static-Built-Using)
[ "$actual_field" = "$expected_field" ] || fail "Static-Built-Using: '$actual_field', embedded-code says '$expected_field'"

# The manual: compressed as policy asks (no name, no time stamp in the gzip header), lint-clean.
gzip -t "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz"
[ "$(od -An -tx1 -j4 -N4 "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz" | tr -d ' ')" = 00000000 ] ||
  fail "manual page gzip carries a time stamp"
zcat "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz" > "$scratch/tarsel_probe.1"
mandoc -T lint -W warning "$scratch/tarsel_probe.1" || fail "mandoc lint"
# One version everywhere: the manual's and the changelog's come from the project's.
grep -q "^\.TH TARSEL_PROBE 1 .* \"tarsel_probe $version\"" "$scratch/tarsel_probe.1" || fail "manual page version"
zcat "$scratch/root/usr/share/doc/tarsel-probe/changelog.gz" | head -n 1 | grep -q "^tarsel-probe ($version) " ||
  fail "changelog version"
# And the text of its entry is CHANGELOG.md's, word for word, rewrapped: no ";" lost.
notes=$(awk -v v="## $version - " 'index($0, v) == 1 { on = 1; next } on && /^## / { exit } on' "$repo/CHANGELOG.md" |
  sed -n 's/^- //p; s/^  *//p' | tr -s ' \n' '  ')
packaged=$(zcat "$scratch/root/usr/share/doc/tarsel-probe/changelog.gz" | awk 'NR > 1 && /^ -- / { exit } NR > 1' |
  sed -n 's/^  \* //p; s/^    //p' | tr -s ' \n' '  ')
[ -n "$notes" ] && [ "$notes" = "$packaged" ] || fail "the changelog's entry is not CHANGELOG.md's: '$packaged' where CHANGELOG.md says '$notes'"
# Release notes follow the version: CHANGELOG.md has its entry, whose date the manual shows.
release_date=$(sed -n "s/^## $(sed 's/\./\\./g' <<<"$version") - \([0-9-]*\)\$/\1/p" "$repo/CHANGELOG.md")
[ -n "$release_date" ] || fail "CHANGELOG.md has no entry for version $version"
grep -q "^\.TH TARSEL_PROBE 1 $release_date " "$scratch/tarsel_probe.1" || fail "manual page date is not $release_date"
[ -z "$(groff -ww -z -man "$scratch/tarsel_probe.1" 2>&1)" ] || fail "groff warnings"

env PATH=/nonexistent "${emulator[@]}" "$scratch/root/usr/bin/tarsel_probe" | head -n 1 | grep -qx 'WASM Runtime Environment Report' ||
  fail "packaged binary does not print the report"

# Control-flow protection: the build compiles every object of its own for it, so the binary is
# marked exactly where the C library's start files are too (Debian 13's arm64 ones carry BTI and
# PAC; Debian 12's carry none, and the linker then drops the marking).
properties=$(readelf -n "$scratch/root/usr/bin/tarsel_probe" | sed -n 's/^ *Properties: *//p')
compiler=$("$repo/readers/handed" "$build" compiler)
start_file=$("$compiler" -print-file-name=Scrt1.o)
start_properties=$(readelf -n "$start_file" 2>/dev/null | sed -n 's/^ *Properties: *//p')
marked() { if [[ "$1" == *"$2"* ]]; then echo yes; else echo no; fi; }
for feature in IBT SHSTK BTI PAC; do
  if [ "$(marked "$properties" "$feature")" != "$(marked "$start_properties" "$feature")" ]; then
    fail "control-flow protection: the binary's properties are '${properties:-none}', its start file's ($start_file) '${start_properties:-none}': $feature differs"
  fi
done

# lintian learns Static-Built-Using, which dpkg knows and Debian 12's lintian does not yet.
lintian_tags=$(lintian --include-dir "$repo/packaging/deb/lintian" --pedantic -I --fail-on error,warning \
  "$deb" "$ddeb" 2>/dev/null) || fail "lintian: $lintian_tags"
# Built as Debian hardens its packages: lintian finds every flag's mark in the binary.
! grep -q 'hardening-' <<<"$lintian_tags" || fail "lintian: $(grep 'hardening-' <<<"$lintian_tags")"
echo "package ok: $(basename "$deb"), Depends: $depends; Static-Built-Using: $actual_field; properties: ${properties:-none}"
