#!/usr/bin/env bash
# Installs the build with cmake --install under a prefix and DESTDIR, then builds the Debian
# package, unpacks it into a scratch root and checks its files, its manual page and lintian.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/tarsel >/dev/null
for f in opt/tarsel/bin/tarsel_probe opt/tarsel/share/man/man1/tarsel_probe.1.gz; do
  [ -f "$scratch/dest/$f" ] || fail "cmake --install did not put $f under DESTDIR"
done

cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/tarsel-probe_*_amd64.deb)
dpkg -x "$deb" "$scratch/root"
files=$(cd "$scratch/root" && find . -type f | sort)
expected="./usr/bin/tarsel_probe
./usr/share/doc/tarsel-probe/changelog.gz
./usr/share/doc/tarsel-probe/copyright
./usr/share/man/man1/tarsel_probe.1.gz"
[ "$files" = "$expected" ] || fail "package files: $files"

depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libmimalloc2.0*) ;; *) fail "Depends lacks the mimalloc library: $depends" ;; esac

# The manual: compressed as policy asks (no name, no time stamp in the gzip header), lint-clean.
gzip -t "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz"
[ "$(od -An -tx1 -j4 -N4 "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz" | tr -d ' ')" = 00000000 ] ||
  fail "manual page gzip carries a time stamp"
zcat "$scratch/root/usr/share/man/man1/tarsel_probe.1.gz" > "$scratch/tarsel_probe.1"
mandoc -T lint -W warning "$scratch/tarsel_probe.1" || fail "mandoc lint"
[ -z "$(groff -ww -z -man "$scratch/tarsel_probe.1" 2>&1)" ] || fail "groff warnings"

"$scratch/root/usr/bin/tarsel_probe" | head -n 1 | grep -qx 'WASM Runtime Environment Report' ||
  fail "packaged binary does not print the report"

lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian"
echo "package ok: $(basename "$deb"), Depends: $depends"
