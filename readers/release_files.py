#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""The one reader of packaging/release-files.tsv, the list of the files a release holds.

  readers/release_files.py names VERSION KIND [ARCH]   the names of KIND's files (ARCH's alone
                                                       for a kind made for each architecture)
  readers/release_files.py record VERSION ARCH         the names ARCH's build-record paragraph lists
  readers/release_files.py summed DIST VERSION [--signed]
                                                       every file of DIST the checksum files list
  readers/release_files.py check DIST VERSION [--signed | --before-signing]
                                                       fails, saying why, where DIST holds a file
                                                       no row names, misses one a row names, or
                                                       where a checksum file or the SBOM leaves
                                                       one out;
                                                       the rows of a signed release's own files
                                                       count only with --signed; with
                                                       --before-signing, a release to be signed,
                                                       which holds none of them yet
  readers/release_files.py signed DIST VERSION         the files of DIST that hold a signature in
                                                       a signed release (its own, and those it
                                                       signs inline)
  readers/release_files.py checksums VERSION           each checksum file: its name and algorithm
                                                       (its tool ALGORITHMsum), by a tab
  readers/release_files.py detached VERSION            each detached signature: its name, the name
                                                       of the file it signs and its tool, by tabs
  readers/release_files.py signed-only VERSION         the names of the files only a signed release
                                                       holds
  readers/release_files.py markdown                    RELEASE.md's table of the release's files

steps/make/sbom imports it for rows() and the names of each row's files.
"""
import fnmatch
import functools
import json
import os
import re
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST = os.path.join(REPO, "packaging", "release-files.tsv")
COLUMNS = ("kind", "name", "record", "sbom", "summed", "signed", "signature", "what")
# The placeholders for an architecture's names, and the column of cmake/architectures.tsv each
# stands for; the longest first, so that RPMARCH is never read as RPM and ARCH.
ARCH_PLACEHOLDERS = {"RPMARCH": "rpm", "UNAME": "uname", "ARCH": "deb", "CPU": "npm"}
PLACEHOLDER = re.compile("|".join(ARCH_PLACEHOLDERS))


def rows(path=LIST, signed=True):
    """Each row as a dict of COLUMNS, in the list's order; without signed, not the rows of the files
    only a signed release holds."""
    result = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != len(COLUMNS):
                sys.exit("{}:{}: {} columns, not {}".format(os.path.relpath(path, REPO), number, len(fields), len(COLUMNS)))
            if signed or fields[COLUMNS.index("signed")] != "yes":
                result.append(dict(zip(COLUMNS, fields)))
    return result


def row(kind, path=LIST):
    for each in rows(path):
        if each["kind"] == kind:
            return each
    sys.exit("{} has no row {}".format(os.path.relpath(path, REPO), kind))


@functools.lru_cache(maxsize=None)
def architectures():
    """Each architecture's deb, uname, rpm and npm names, in the table's order, from the table's
    one shell reader."""
    script = ('repo=$1; source "$repo/readers/architectures.sh"; for arch in "${release_archs[@]}"; do '
              'for column in deb uname rpm npm; do printf "%s\\t" "$(architecture_field "$arch" "$column")"; done; '
              'echo; done')
    out = subprocess.run(["bash", "-c", script, "bash", REPO], check=True, capture_output=True, text=True).stdout
    return tuple(dict(zip(("deb", "uname", "rpm", "npm"), line.split("\t"))) for line in out.splitlines())


def per_architecture(each):
    return PLACEHOLDER.search(each["name"]) is not None


def expand(text, version, arch=None):
    """text with VERSION, and with arch's names where arch is given."""
    text = text.replace("VERSION", version)
    if arch is not None:
        text = PLACEHOLDER.sub(lambda m: arch[ARCH_PLACEHOLDERS[m.group(0)]], text)
    return text


def names(each, version, arch=None):
    """The row's names (patterns where it has a *), for one architecture or for every one."""
    archs = [arch] if arch is not None else architectures() if per_architecture(each) else [None]
    return [expand(name, version, a) for a in archs for name in each["name"].split()]


def arch_named(deb):
    for arch in architectures():
        if arch["deb"] == deb:
            return arch
    sys.exit("cmake/architectures.tsv has no architecture " + deb)


def matching(pattern, present):
    return sorted(fnmatch.filter(present, pattern)) if "*" in pattern else [pattern] if pattern in present else []


def files_of(each, version, present, arch=None):
    """The files of present that the row names."""
    return sorted({name for pattern in names(each, version, arch) for name in matching(pattern, present)})


def checksums(version, path=LIST):
    """Each checksum file's name and algorithm (its tool is ALGORITHMsum), in the list's order."""
    return [(name, each["summed"].split(":", 1)[1]) for each in rows(path)
            if each["summed"].startswith("checksums:") for name in names(each, version)]


def summed(dist, version, signed, path=LIST):
    """The files SHA256SUMS lists: a signed file only where no signature is put in it (unsigned)."""
    present = os.listdir(dist)
    wanted = ("yes",) if signed else ("yes", "unsigned")
    return sorted({name for each in rows(path) if each["summed"] in wanted for name in files_of(each, version, present)})


def check(dist, version, signed, path=LIST, before_signing=False):
    """What is wrong with dist, signed or not, against the list, a line each; nothing where all is
    well. before_signing: a release about to be signed, which holds no signed file yet and whose
    SHA256SUMS is already a signed release's."""
    listed = os.path.relpath(path, REPO)
    present = os.listdir(dist)
    problems, named = [], set()
    for each in rows(path, signed):
        for pattern in names(each, version):
            found = matching(pattern, present)
            if not found:
                problems.append("dist/ has no {} (the row {} of {})".format(pattern, each["kind"], listed))
            named.update(found)
    for name in sorted(set(present) - named):
        problems.append("dist/ holds {}, which no row of {} names".format(name, listed))
    for sums_name, _ in checksums(version, path):
        sums = os.path.join(dist, sums_name)
        if not os.path.exists(sums):
            continue
        with open(sums, encoding="utf-8") as f:
            in_sums = {line.rstrip("\n").split("  ", 1)[-1] for line in f}
        for name in sorted(set(summed(dist, version, signed or before_signing, path)) ^ in_sums):
            problems.append("{} {} {}".format(sums_name, "lists" if name in in_sums else "leaves out", name))
    sbom = os.path.join(dist, "tarsel_probe-{}.cdx.json".format(version))
    if os.path.exists(sbom):
        with open(sbom, encoding="utf-8") as f:
            described = {c["name"] for c in json.load(f)["components"] if c["type"] == "file"}
        for each in rows(path, signed):
            if each["sbom"] != "-":
                for name in files_of(each, version, present):
                    if name not in described:
                        problems.append("the SBOM leaves out {} (the row {})".format(name, each["kind"]))
    return problems


def signed_files(dist, version, path=LIST):
    """The files of dist that hold a signature in a signed release: those only a signed release
    holds, and those it signs inline."""
    present = os.listdir(dist)
    return sorted({name for each in rows(path) if each["signed"] == "yes" or each["summed"] == "unsigned"
                   for name in files_of(each, version, present)})


def detached(version, path=LIST):
    """Each detached signature row's file: (its name, the name of the file it signs, its tool)."""
    found = []
    for each in rows(path):
        words = each["signature"].split()
        if words[:1] == ["detached"]:
            if len(words) != 3:
                sys.exit("{}: the row {}'s signature is not detached KIND TOOL".format(os.path.relpath(path, REPO), each["kind"]))
            signed = names(row(words[1], path), version)
            found.extend((name, signed[0], words[2]) for name in names(each, version))
    return found


def signatures(version, path=LIST):
    """What the list marks as a signature: a function of a path in a release (a folder's file with
    the folder first) that says whether it is one."""
    whole, within = set(), {}
    for each in rows(path):
        mark, *patterns = each["signature"].split()
        if mark == "detached":
            whole.update(names(each, version))
        elif mark == "within":
            within.update((name, patterns) for name in names(each, version))
    def is_signature(relative):
        folder, _, inside = relative.partition("/")
        return any(fnmatch.fnmatch(inside, pattern) for pattern in within.get(folder, [])) if inside else folder in whole
    return is_signature


def markdown(path=LIST):
    lines = ["| file | what it is |", "| --- | --- |"]
    for each in rows(path):
        lines.append("| {} | {} |".format(", ".join("`{}`".format(n) for n in each["name"].split()), each["what"]))
    return "\n".join(lines)


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    if command == "names" and len(args) in (2, 3):
        arch = arch_named(args[2]) if len(args) == 3 else None
        print("\n".join(names(row(args[1]), args[0], arch)))
    elif command == "record" and len(args) == 2:
        arch = arch_named(args[1])
        print("\n".join(n for each in rows() if each["record"] == "architecture" for n in names(each, args[0], arch)))
    elif command == "summed" and len(args) in (2, 3) and args[2:] in ([], ["--signed"]):
        print("\n".join(summed(args[0], args[1], args[2:] == ["--signed"])))
    elif command == "signed" and len(args) == 2:
        print("\n".join(signed_files(args[0], args[1])))
    elif command == "check" and len(args) in (2, 3) and args[2:] in ([], ["--signed"], ["--before-signing"]):
        problems = check(args[0], args[1], args[2:] == ["--signed"], before_signing=args[2:] == ["--before-signing"])
        for problem in problems:
            print("release files: " + problem, file=sys.stderr)
        return 1 if problems else 0
    elif command == "checksums" and len(args) == 1:
        print("\n".join("\t".join(each) for each in checksums(args[0])))
    elif command == "detached" and len(args) == 1:
        print("\n".join("\t".join(each) for each in detached(args[0])))
    elif command == "signed-only" and len(args) == 1:
        print("\n".join(n for each in rows() if each["signed"] == "yes" for n in names(each, args[0])))
    elif command == "markdown" and not args:
        print(markdown())
    else:
        sys.exit("usage:\n" + "\n".join(l for l in __doc__.splitlines() if l.startswith("  readers/")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
