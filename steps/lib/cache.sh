# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The folder the project keeps downloads and made roots in between runs, and the two ways an
# entry is written there, so that two runs at once never see each other's half-made files:
# sourced through steps/lib/common.sh, or alone by a test.

# cache_dir: where downloads are kept between runs: TARSEL_CACHE where it is set (a new, empty
# folder gives a run a new machine's state), else the machine's for root, the user's otherwise.
cache_dir() {
  if [ -n "${TARSEL_CACHE:-}" ]; then
    echo "$TARSEL_CACHE"
  elif [ "$(id -u)" -eq 0 ]; then
    echo /var/cache/tarsel_probe
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/tarsel_probe"
  fi
}

# kept_file FILE DAYS MAKER ARG...: FILE, made afresh once it is DAYS days old, by
# "MAKER ARG... NEW", which writes NEW, a name of its own beside FILE that becomes FILE in one
# rename once MAKER has succeeded. One maker at a time for each FILE: another run wanting it
# meanwhile waits and then takes the one made. What a failed, stopped or killed maker left is
# removed.
kept_file() {
  local file=$1 days=$2
  shift 2
  mkdir -p "$(dirname "$file")"
  (
    exec 8>"$file.lock"
    flock 8
    # A maker killed before its trap ran left its file; under the lock no other maker has one.
    find "$(dirname "$file")" -maxdepth 1 -name ".new.*.$(basename "$file")" -exec rm -rf {} +
    find "$file" -mtime +"$days" -delete 2>/dev/null || true
    [ -f "$file" ] && exit 0
    # The dot keeps it from every pattern that reads the folder's entries.
    new=$(mktemp -u "$(dirname "$file")/.new.XXXXXX.$(basename "$file")")
    trap 'rm -rf "$new"' EXIT
    "$@" "$new" || exit
    mv "$new" "$file"
  )
}

# fetch_into DIR COMMAND...: COMMAND, which downloads into the current folder, run in a new
# folder of its own inside DIR; each file it wrote is then renamed into DIR, so that DIR holds
# whole files alone, whoever else fetches into it at the same time.
fetch_into() {
  local dir=$1 new status=0 file
  shift
  mkdir -p "$dir"
  new=$(mktemp -d "$dir/.fetch.XXXXXX")
  (cd "$new" && "$@") || status=$?
  if [ "$status" -eq 0 ]; then
    for file in "$new"/*; do
      [ ! -f "$file" ] || mv -f "$file" "$dir/"
    done
  fi
  rm -rf "$new"
  return "$status"
}
