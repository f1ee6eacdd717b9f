# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by the steps that sign: GnuPG with a home of its own, holding the one secret key of an
# armored key file without passphrase (TARSEL_SIGNING_KEY, as a CI secret hands it over). The
# secret key stays in that home, which signing_done removes; nothing else ever holds or prints it.

# Each function returns at its first failure, also where a caller's condition turns set -e off.

# signing_home DIR KEY_FILE: GnuPG's home in DIR (made anew) with the key of KEY_FILE; sets
# signing_key to its fingerprint and signing_time to the time every signature carries: the
# commit's, or the key's own creation where the key is newer, so that one key and one commit
# give the same signatures.
signing_home() {
  local created
  rm -rf "$1" && mkdir -m 700 -p "$1" || return
  export GNUPGHOME=$1
  gpg --batch --quiet --import "$2" 2>"$1/import.log" ||
    { cat "$1/import.log" >&2; echo "signing: $2 holds no OpenPGP key gpg can import" >&2; return 1; }
  mapfile -t secret < <(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "sec" { getline; print $10 }')
  [ ${#secret[@]} -eq 1 ] ||
    { echo "signing: $2 must hold one secret key, without passphrase; it holds ${#secret[@]}" >&2; return 1; }
  signing_key=${secret[0]}
  created=$(gpg --batch --with-colons --list-secret-keys "$signing_key" | awk -F: '$1 == "sec" { print $6; exit }')
  signing_time=$((created > SOURCE_DATE_EPOCH ? created : SOURCE_DATE_EPOCH))
}

# sign_file FILE OUT [--clearsign]: OUT, the armored detached signature of FILE (or FILE signed
# inline, for apt's InRelease).
sign_file() {
  local how=(--armor --detach-sign)
  [ "${3:-}" != --clearsign ] || how=(--clearsign)
  gpg --batch --quiet --yes --pinentry-mode loopback --passphrase '' --faked-system-time "$signing_time!" \
    --local-user "$signing_key" "${how[@]}" --output "$2" "$1" 2>"$GNUPGHOME/sign.log" ||
    { grep -v 'faked system time' "$GNUPGHOME/sign.log" >&2; echo "signing: gpg could not sign $1" >&2; return 1; }
}

# public_key OUT: the signing key's public part, armored.
public_key() { gpg --batch --quiet --no-auto-check-trustdb --armor --export "$signing_key" >"$1"; }

# signed_apt_repository OUT DEB...: an apt repository of DEB... in OUT (packaging/apt/repository,
# for every architecture of the table), its Release signed inline (InRelease) and detached
# (Release.gpg).
signed_apt_repository() {
  local out=$1
  shift
  python3 "$repo/packaging/apt/repository" "$out" "${release_archs[@]}" -- "$@" || return
  sign_file "$out/dists/stable/Release" "$out/dists/stable/InRelease" --clearsign || return
  sign_file "$out/dists/stable/Release" "$out/dists/stable/Release.gpg"
}

# signed_rpm_repository OUT RPM...: copies of RPM... signed with rpmsign, and repodata/ made by
# createrepo_c, its repomd.xml signed. Every time in it is the commit's.
signed_rpm_repository() {
  local out=$1 rpm
  shift
  mkdir -p "$out" || return
  for rpm in "$@"; do
    cp "$rpm" "$out/" || return
    # Debian's rpm names a gpg2 that Debian does not have.
    rpmsign --define "__gpg $(command -v gpg)" --define "_gpg_name $signing_key" \
      --define "_gpg_sign_cmd_extra_args --faked-system-time $signing_time!" --addsign "$out/${rpm##*/}" >"$GNUPGHOME/rpmsign.log" 2>&1 ||
      { cat "$GNUPGHOME/rpmsign.log" >&2; echo "signing: rpmsign could not sign ${rpm##*/}" >&2; return 1; }
    touch -d "@$SOURCE_DATE_EPOCH" "$out/${rpm##*/}" || return
  done
  createrepo_c --quiet --no-database --revision "$SOURCE_DATE_EPOCH" --set-timestamp-to-revision "$out" >/dev/null || return
  sign_file "$out/repodata/repomd.xml" "$out/repodata/repomd.xml.asc"
}

# signing_done: GnuPG's agent stopped and its home, with the secret key, removed.
signing_done() {
  [ -n "${GNUPGHOME:-}" ] || return 0
  gpgconf --kill all 2>/dev/null || true
  rm -rf "$GNUPGHOME"
  unset GNUPGHOME
}

# throwaway_key OUT: a new secret signing key, armored and without passphrase, in OUT (mode 0600),
# as a CI secret would hand one over; prints its fingerprint. Dated 2000, before any commit, so
# that two releases signed with it sign at their commit's time alike.
throwaway_key() {
  local home
  home=$(mktemp -d)
  if ! GNUPGHOME=$home gpg --batch --quiet --faked-system-time '20000101T000000!' --passphrase '' \
    --quick-gen-key "tarsel_probe release check <release-check@invalid>" ed25519 sign never 2>"$home/made.log"; then
    grep -v 'faked system time' "$home/made.log" >&2
    echo "signing: gpg could not make a key" >&2
    rm -rf "$home"
    return 1
  fi
  (umask 077 && GNUPGHOME=$home gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys >"$1")
  GNUPGHOME=$home gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }'
  GNUPGHOME=$home gpgconf --kill all 2>/dev/null || true
  rm -rf "$home"
}
