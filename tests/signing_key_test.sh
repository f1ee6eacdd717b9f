#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What the release does with the signing key it is handed (steps/lib/signing.sh), with keys made here
# for each row: every key fault refused before anything is built, in one line naming the cause,
# and every signature taken only from the one key the release publishes.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$repo/steps/lib/signing.sh"
for tool in gpg gpg-agent gpgv sqv; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool here (the test command installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'GNUPGHOME="$work/maker" gpgconf --kill all 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The commit's time the rows sign at: a day ago.
export SOURCE_DATE_EPOCH=$(( $(date +%s) - 86400 ))

# One GnuPG home makes every key; make NAME EXPIRY [PASSPHRASE [USAGE]] prints its fingerprint,
# with the secret key exported to $work/NAME.asc (mode 0600), as a CI secret hands one over.
export GNUPGHOME="$work/maker"
mkdir -m 700 "$GNUPGHOME"
make() {
  local name=$1 expiry=$2 passphrase=${3:-} usage=${4:-sign} fpr
  gpg --batch --quiet --pinentry-mode loopback --passphrase "$passphrase" --faked-system-time '20000101T000000!' \
    --quick-gen-key "$name <$name@invalid>" ed25519 "$usage" "$expiry" >/dev/null 2>&1
  fpr=$(gpg --batch --with-colons --list-keys "$name@invalid" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
  (umask 077 && gpg --batch --pinentry-mode loopback --passphrase "$passphrase" --armor --export-secret-keys "$fpr" >"$work/$name.asc")
  echo "$fpr"
}
good=$(make good never)
make locked never secret >/dev/null
# Dated 2000: expired long ago, or expiring tomorrow, two days, from now.
make expired 2000-06-01 >/dev/null
soon=$(make soon "$(date -u -d "+2 days" +%Y%m%dT%H%M%S)")
revoked=$(make revoked never)
# The revocation certificate gpg made with the key, its guard against an import by mistake (a
# ":" before the armor line) taken off.
sed 's/^:-----BEGIN/-----BEGIN/' "$GNUPGHOME/openpgp-revocs.d/$revoked.rev" >"$work/revocation.asc"
gpg --batch --quiet --import "$work/revocation.asc" 2>/dev/null
(umask 077 && gpg --batch --armor --export-secret-keys "$revoked" >"$work/revoked.asc")
# A primary key that only certifies, dated 2000, and its signing subkey made now, after the
# commit: the release signs at the subkey's creation, before which gpg has no key to sign with.
newer=$(make newer never '' cert)
gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-add-key "$newer" ed25519 sign never 2>/dev/null
(umask 077 && gpg --batch --armor --export-secret-keys "$newer" >"$work/newer.asc")
# A primary key that never expires, and the signing subkey gpg signs with (the newer), which
# expires in ten days: apt refuses the repository once it has.
short=$(make short never)
gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-add-key "$short" ed25519 sign 10d 2>/dev/null
(umask 077 && gpg --batch --armor --export-secret-keys "$short" >"$work/short.asc")
# A key weaker than RELEASE.md asks for.
gpg --batch --quiet --pinentry-mode loopback --passphrase '' --faked-system-time '20000101T000000!' \
  --quick-gen-key "weak <weak@invalid>" rsa2048 sign never >/dev/null 2>&1
(umask 077 && gpg --batch --armor --export-secret-keys "weak@invalid" >"$work/weak.asc")
other=$(make other never)
(umask 077 && cat "$work/good.asc" "$work/other.asc" >"$work/two.asc")
cp "$work/good.asc" "$work/open.asc" && chmod 0644 "$work/open.asc"
unset GNUPGHOME

# take KEY_VALUE: take_signing_key's outcome with TARSEL_SIGNING_KEY set to KEY_VALUE, in a
# child; prints "ok FILE", or "refused: LINE" with the one line it said.
take() {
  (
    export TARSEL_SIGNING_KEY=$1
    if take_signing_key 2>"$work/said"; then
      # The key's place is gone from the environment of whatever runs next.
      if env | grep -q '^TARSEL_SIGNING_KEY='; then echo "still exported"; else echo "ok $signing_key_file"; fi
    else
      [ "$(wc -l <"$work/said")" -eq 1 ] || { echo "more than one line: $(cat "$work/said")"; exit 0; }
      echo "refused: $(cat "$work/said")"
    fi
  )
}
rows=(
  "good|$work/good.asc|^ok $work/good.asc\$"
  "newer signing subkey|$work/newer.asc|^ok "
  "empty variable|| is set but empty"
  "no such file|$work/none.asc|names no file"
  "open to others|$work/open.asc|open to group or others \\(mode 644\\)"
  "passphrase|$work/locked.asc|has a passphrase"
  "revoked|$work/revoked.asc|is revoked"
  "expired|$work/expired.asc|expired on 2000-06-01"
  "expiring within the publishing time|$work/soon.asc|expires on .*within the $publish_days days"
  "two secret keys|$work/two.asc|must hold one secret key"
  "a signing subkey expiring within the publishing time|$work/short.asc|the signing subkey [0-9A-F]{16} of the key $short expires on .*within the $publish_days days"
  "a 2048-bit RSA key|$work/weak.asc|is 2048-bit RSA, weaker than RELEASE.md asks"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what value expected <<<"$row"
  got=$(take "$value")
  grep -q -E -- "$expected" <<<"$got" || fail "$what: '$got', where '$expected' was expected"
  echo "$what: ${got:0:160}"
done
# The key's check keeps its GnuPG home in the folder the release names (its tmpfs as root), and
# leaves nothing there: where that folder cannot hold it, the check fails.
mkdir -m 700 "$work/scratch"
got=$(signing_scratch="$work/scratch" take "$work/good.asc")
[ "$got" = "ok $work/good.asc" ] && [ -z "$(ls -A "$work/scratch")" ] ||
  fail "the key checked in the release's folder: '$got', left: $(ls -A "$work/scratch" | paste -sd' ')"
got=$(signing_scratch="$work/no-such-folder" take "$work/good.asc")
[[ $got == refused:* ]] || fail "the key checked where its folder is missing: '$got'"
echo "the key's check in the folder named: kept there, and nothing left"
# Unset, the release is unsigned: no key, no error.
got=$(unset TARSEL_SIGNING_KEY; take_signing_key && echo "unsigned:${signing_key_file}")
[ "$got" = "unsigned:" ] || fail "an unset TARSEL_SIGNING_KEY gave '$got'"

# Signatures, as the signature check takes them: by the key published, from a file of it alone.
echo "the release's SHA256SUMS" >"$work/sums"
sign_with() {
  local key=$1 out=$2
  (signing_home "$work/home-$out" "$key" && sign_file "$work/sums" "$work/$out" && signing_done)
}
sign_with "$work/good.asc" good.sig
sign_with "$work/other.asc" other.sig
sign_with "$work/newer.asc" newer.sig
GNUPGHOME="$work/maker" gpg --batch --armor --export "$good" >"$work/good.pub"
GNUPGHOME="$work/maker" gpg --batch --armor --export "$good" "$other" >"$work/both.pub"
GNUPGHOME="$work/maker" gpg --batch --armor --export "$newer" >"$work/newer.pub"
signer_rows=(
  "the release key's signature|good.pub|$good|good.sig|^$"
  "a signing subkey's signature|newer.pub|$newer|newer.sig|^$"
  "a second key in the key file, which made the signature|both.pub|$good|other.sig|must hold $good alone"
  "a second key in the key file, the release key's signature|both.pub|$good|good.sig|must hold $good alone"
  "another key's signature|good.pub|$good|other.sig|gpgv refused"
)
for row in "${signer_rows[@]}"; do
  IFS='|' read -r what key fpr sig expected <<<"$row"
  got=$(signed_by "$work/$key" "$fpr" "$work/$sig" "$work/sums") || true
  grep -q -E -- "$expected" <<<"$got" || fail "$what: '$got', where '$expected' was expected"
  echo "$what: ${got:-taken}"
done
echo "signing key: ${#rows[@]} keys and ${#signer_rows[@]} signatures, each as it must be"
