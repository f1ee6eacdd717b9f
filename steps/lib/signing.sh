# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by the steps that sign: GnuPG with a home of its own, holding the one secret key of an
# armored key file without passphrase (TARSEL_SIGNING_KEY, as a CI secret hands it over). The
# secret key stays in that home, which signing_done removes; nothing else ever holds or prints it.

# Each function returns at its first failure, also where a caller's condition turns set -e off.

# How long a release may take from its signing to its publication (RELEASE.md): a key that
# expires sooner is refused before anything is built, as apt would refuse its repository.
publish_days=30

# take_signing_key: the key file TARSEL_SIGNING_KEY names, checked before anything is built, in
# signing_key_file (empty where the variable is unset: an unsigned release). The variable is
# unset, so that no later process learns where the key is. Needs SOURCE_DATE_EPOCH, the time the
# signatures will carry. One line naming the cause, and status 1, for a set but empty variable
# (a CI whose secret is missing), a file that is not there, one that group or others may read
# (as ssh refuses a private key), and each fault check_signing_key finds.
take_signing_key() {
  signing_key_file=""
  [ -n "${TARSEL_SIGNING_KEY+set}" ] || return 0
  local given=$TARSEL_SIGNING_KEY file mode
  unset TARSEL_SIGNING_KEY
  [ -n "$given" ] ||
    { echo "signing: TARSEL_SIGNING_KEY is set but empty (is the CI's secret missing?); unset it for an unsigned release" >&2; return 1; }
  file=$(realpath -- "$given" 2>/dev/null) && [ -f "$file" ] ||
    { echo "signing: TARSEL_SIGNING_KEY names no file: $given" >&2; return 1; }
  mode=$(stat -c %a -- "$file") || return
  [ $((8#$mode & 8#077)) -eq 0 ] ||
    { echo "signing: $given is open to group or others (mode $mode); a secret key must be its owner's alone: chmod 600 it" >&2; return 1; }
  check_signing_key "$file" || return
  signing_key_file=$file
}

# check_signing_key KEY_FILE: whether the release can sign with KEY_FILE's key, tried in a GnuPG
# home of its own in signing_scratch (a folder the caller names, the release's tmpfs as root;
# mktemp's folder elsewhere), removed after: one secret key, no passphrase, and the key gpg will
# sign with (the newest of those that may sign now, primary or subkey) not revoked, valid now and
# for publish_days more, of a strength RELEASE.md asks (RSA and DSA of 3072 bits or more, or an
# elliptic curve of 256 bits or more), and a signature made at the release's time.
check_signing_key() {
  local home status=0
  home=$(mktemp -d "${signing_scratch:-${TMPDIR:-/tmp}}/check.XXXXXX") || return
  (
    signing_home "$home/gnupg" "$1" || exit
    until=$(( $(date +%s) + publish_days * 86400 ))
    keys=$(signing_keys)
    [ -n "$keys" ] || { echo "signing: the key $signing_key has no key that may sign" >&2; exit 1; }
    grep -q -v '^r ' <<<"$keys" || { echo "signing: the key $signing_key is revoked" >&2; exit 1; }
    chosen=$(signing_with <<<"$keys")
    if [ -z "$chosen" ]; then
      echo "signing: the key $signing_key expired on $(date -u -d "@$(awk '{ print $3 }' <<<"$keys" | sort -n | tail -n 1)" +%F)" >&2
      exit 1
    fi
    read -r _ _ expires algorithm length curve id <<<"$chosen"
    which="the key $signing_key"
    [ "$id" = "${signing_key: -16}" ] || which="the signing subkey $id of the key $signing_key"
    if [ "$expires" -ne 0 ] && [ "$expires" -le "$until" ]; then
      echo "signing: $which expires on $(date -u -d "@$expires" +%F), within the $publish_days days a release may take to be published: extend it (gpg --quick-set-expire, '*' for the subkeys) and publish its public key again" >&2
      exit 1
    fi
    # OpenPGP's algorithm numbers: 1 to 3 RSA, 17 DSA, 18, 19 and 22 elliptic curves.
    case $algorithm in
      1 | 2 | 3) kind="$length-bit RSA" strong=$((length >= 3072)) ;;
      17) kind="$length-bit DSA" strong=$((length >= 3072)) ;;
      18 | 19 | 22) kind="$length-bit $curve" strong=$((length >= 255)) ;;
      *) kind="OpenPGP algorithm $algorithm" strong=0 ;;
    esac
    if [ "$strong" -eq 0 ]; then
      echo "signing: $which is $kind, weaker than RELEASE.md asks (RSA of 3072 bits or more, or an elliptic curve of 256 bits)" >&2
      exit 1
    fi
    echo "the release's signature, tried" >"$home/try"
    if ! sign_file "$home/try" "$home/try.asc" 2>"$home/sign.err"; then
      if grep -q -i 'passphrase' "$home/sign.err"; then
        echo "signing: the key $signing_key has a passphrase; the release signs unattended, with a key that has none" >&2
      else
        echo "signing: gpg cannot sign with the key $signing_key: $(grep -v '^signing:' "$home/sign.err" | tail -n 1)" >&2
      fi
      exit 1
    fi
  ) || status=$?
  GNUPGHOME="$home/gnupg" gpgconf --kill all 2>/dev/null || true
  rm -rf "$home"
  return "$status"
}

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
  # gpg signs only at a time when the key it signs with exists.
  created=$(signing_keys | signing_with | awk '{ print $2 + 0 }')
  signing_time=$((${created:-0} > SOURCE_DATE_EPOCH ? ${created:-0} : SOURCE_DATE_EPOCH))
}

# signing_keys: each key of signing_key that may sign, primary or subkey, a line each:
# validity, creation, expiry (0 for never), algorithm, length, curve (- for none) and key ID.
signing_keys() {
  gpg --batch --with-colons --list-keys "$signing_key" 2>/dev/null |
    awk -F: '($1 == "pub" || $1 == "sub") && $12 ~ /s/ { print $2, $6, ($7 == "" ? 0 : $7), $4, $3, ($17 == "" ? "-" : $17), $5 }'
}
# signing_with: of signing_keys' lines, the one gpg signs with: the newest neither revoked nor
# expired now; nothing where none is.
signing_with() {
  awk -v t="$(date +%s)" '$1 != "r" && $1 != "e" && ($3 == 0 || $3 > t) && $2 >= m { m = $2; line = $0 } END { if (line != "") print line }'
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

# A detached signature's tool, as packaging/release-files.tsv names it: sign_with_TOOL FILE OUT
# makes OUT, the signature of FILE; check_TOOL KEY_FILE FINGERPRINT SIGNATURE FILE says whether
# it is good (nothing where it is, what is wrong where not). gpg: armored OpenPGP, checked by
# gpgv and by sqv.
sign_with_gpg() { sign_file "$1" "$2"; }
check_gpg() { signed_by "$@"; }

# public_key OUT: the signing key's public part, armored.
public_key() { gpg --batch --quiet --no-auto-check-trustdb --armor --export "$signing_key" >"$1"; }

# signed_apt_repository OUT DEB...: an apt repository of DEB... in OUT (packaging/apt/repository,
# for every architecture of the table), its Release signed inline (InRelease) and detached
# (Release.gpg).
signed_apt_repository() {
  local out=$1
  shift
  python3 "$repo/packaging/apt/repository" "$out" "${release_archs[@]}" -- "$@" || return
  local dists
  dists=$out/dists/$(python3 "$repo/readers/apt_layout.py" --suite) || return
  sign_file "$dists/Release" "$dists/InRelease" --clearsign || return
  sign_file "$dists/Release" "$dists/Release.gpg"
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

# forget_signing_homes DIR: every GnuPG home in DIR, its agent stopped, removed with the secret
# key it holds; DIR itself stays (a tmpfs mounted there goes with the release's namespace).
forget_signing_homes() {
  local home
  [ -d "$1" ] || return 0
  for home in "$1"/*/; do
    [ -d "$home" ] && GNUPGHOME=$home gpgconf --kill all 2>/dev/null || true
  done
  find "$1" -mindepth 1 -delete 2>/dev/null || rm -rf "${1:?}"/* 2>/dev/null || true
}

# strip_signed STAGE VERSION: every file of a signed release's STAGE that holds a signature
# removed (packaging/release-files.tsv says which), for a release that did not finish: nothing
# signed may look like a release the key vouches for.
strip_signed() {
  local name
  while IFS= read -r name; do
    [ -z "$name" ] || rm -rf "${1:?}/$name"
  done < <(python3 -B "$repo/readers/release_files.py" signed "$1" "$2")
}

# signed_release_ended STATUS STAGE DIST KEYS VERSION [SIGNED]: a release's EXIT trap
# (release_ended) where it may sign: GnuPG's homes in KEYS forgotten, what is signed in SIGNED
# removed, and a STAGE left by a release that did not finish stripped of what is signed in it
# before it becomes DIST. VERSION is empty until known.
signed_release_ended() {
  forget_signing_homes "$4"
  [ -z "${6:-}" ] || [ ! -d "$6" ] || find "$6" -mindepth 1 -delete 2>/dev/null || true
  [ ! -d "$2" ] || [ -z "$5" ] || strip_signed "$2" "$5"
  release_ended "$1" "$2" "$3"
}

# signing_done: GnuPG's agent stopped and its home, with the secret key, removed.
signing_done() {
  [ -n "${GNUPGHOME:-}" ] || return 0
  gpgconf --kill all 2>/dev/null || true
  rm -rf "$GNUPGHOME"
  unset GNUPGHOME
}

# throwaway_key OUT: a new secret signing key, armored and without passphrase, in OUT (mode 0600),
# as a CI secret would hand one over; prints its fingerprint. RSA 4096, as RELEASE.md makes the
# release key (every rpm checks RSA). Dated 2000, before any commit, so that two releases signed
# with it sign at their commit's time alike.
throwaway_key() {
  local home
  home=$(mktemp -d)
  if ! GNUPGHOME=$home gpg --batch --quiet --faked-system-time '20000101T000000!' --passphrase '' \
    --quick-gen-key "tarsel_probe release check <release-check@invalid>" rsa4096 sign never 2>"$home/made.log"; then
    grep -v 'faked system time' "$home/made.log" >&2
    echo "signing: gpg could not make a key" >&2
    rm -rf "$home"
    return 1
  fi
  (umask 077 && GNUPGHOME=$home gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys >"$1")
  GNUPGHOME=$home gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
  GNUPGHOME=$home gpgconf --kill all 2>/dev/null || true
  rm -rf "$home"
}

# gpgv_signed_by KEY_FILE FINGERPRINT NAME GPGV_ARGUMENT...: whether gpgv, given KEY_FILE's key
# and GPGV_ARGUMENT..., finds a good signature (of the file NAME) by the key FINGERPRINT, KEY_FILE
# holding that key and no other: a key file that also held another key would have gpgv and sqv
# take that key's signatures too. Prints what is wrong where it is not.
gpgv_signed_by() {
  local key=$1 fingerprint=$2 name=$3 home keys signers status=0
  shift 3
  home=$(mktemp -d) || return
  (
    export GNUPGHOME=$home
    keys=$(gpg --batch --with-colons --show-keys "$key" 2>/dev/null | awk -F: '$1 == "pub" { getline; print $10 }')
    [ "$keys" = "$fingerprint" ] ||
      { echo "${key##*/} holds the keys ${keys//$'\n'/ }, where it must hold $fingerprint alone"; exit 1; }
    gpg --batch --quiet --dearmor <"$key" >"$home/keyring.gpg" 2>/dev/null || { echo "${key##*/} is no OpenPGP key"; exit 1; }
    signers=$(gpgv --status-fd 1 --keyring "$home/keyring.gpg" "$@" 2>/dev/null | awk '$2 == "VALIDSIG" { print $NF }') ||
      { echo "gpgv refused $name"; exit 1; }
    [ "$signers" = "$fingerprint" ] || { echo "gpgv: $name is signed by ${signers:-no key}, not $fingerprint"; exit 1; }
  ) || status=$?
  rm -rf "$home"
  return "$status"
}

# signed_by KEY_FILE FINGERPRINT SIGNATURE FILE: whether SIGNATURE is a good signature of FILE by
# the key FINGERPRINT, as gpgv and sqv each see it, KEY_FILE holding that key alone.
signed_by() {
  local key=$1 fingerprint=$2 signature=$3 file=$4 signers
  gpgv_signed_by "$key" "$fingerprint" "${signature##*/}" "$signature" "$file" || return
  signers=$(sqv --keyring "$key" "$signature" "$file" 2>/dev/null) || { echo "sqv refused ${signature##*/}"; return 1; }
  [ "$signers" = "$fingerprint" ] || { echo "sqv: ${signature##*/} is signed by ${signers:-no key}, not $fingerprint"; return 1; }
}

# inline_signed_by KEY_FILE FINGERPRINT FILE TEXT: whether FILE, signed inline (InRelease, a
# .dsc), carries a good signature by the key FINGERPRINT, KEY_FILE holding that key alone; its
# signed text, as a reader of the file takes it, goes to TEXT. Prints what is wrong where it is
# not.
inline_signed_by() { gpgv_signed_by "$1" "$2" "${3##*/}" --output "$4" "$3"; }
