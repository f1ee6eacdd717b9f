#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""packaging/release-files.tsv against a release's folder, as the release checks its own: a
folder of every file the list names passes, and each way it can drift from the list fails,
naming the file. RELEASE.md's table is the list's, row for row.

The folder holds empty files under the names a release of version 1.2.3 would give them, its
SHA256SUMS made as the release makes it, and an SBOM naming every file the list gives an entry.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "1.2.3"
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO, "readers"))
import release_files  # noqa: E402

failures = []


def reader(repo, *args):
    return subprocess.run([sys.executable, "-B", os.path.join(repo, "readers", "release_files.py"), *args],
                          capture_output=True, text=True, timeout=60)


def scratch_repo(root):
    """The reader and the two tables it reads, in a tree of their own, whose list a case may change."""
    for path in ("readers/release_files.py", "readers/architectures.sh", "cmake/architectures.tsv",
                 "packaging/release-files.tsv"):
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(REPO, path), os.path.join(root, path))
    return root


def complete_release(repo, dist, flags):
    os.makedirs(dist)
    for row in release_files.rows():
        for name in release_files.names(row, VERSION):
            open(os.path.join(dist, name.replace("*", "glibc_2.36")), "w").close()
    summed = reader(repo, "summed", dist, VERSION, *flags).stdout.split()
    with open(os.path.join(dist, "SHA256SUMS"), "w") as f:
        for name in summed:
            f.write("{}  {}\n".format(hashlib.sha256(b"").hexdigest(), name))
    described = [name for row in release_files.rows() if row["sbom"] != "-"
                 for name in release_files.files_of(row, VERSION, os.listdir(dist))]
    write_sbom(dist, described)


def write_sbom(dist, names):
    with open(os.path.join(dist, "tarsel_probe-{}.cdx.json".format(VERSION)), "w") as f:
        json.dump({"components": [{"type": "file", "name": n} for n in names]}, f)


def drop_row(repo, kind):
    path = os.path.join(repo, "packaging", "release-files.tsv")
    with open(path) as f:
        lines = [line for line in f if not line.startswith(kind + "\t")]
    with open(path, "w") as f:
        f.writelines(lines)


def drop_line(path, name):
    with open(path) as f:
        lines = [line for line in f if not line.rstrip("\n").endswith("  " + name)]
    with open(path, "w") as f:
        f.writelines(lines)


def sbom_without(dist, name):
    path = os.path.join(dist, "tarsel_probe-{}.cdx.json".format(VERSION))
    with open(path) as f:
        names = [c["name"] for c in json.load(f)["components"] if c["name"] != name]
    write_sbom(dist, names)


# Each case: what it does to a complete release (repo, dist), and what the check must say; None
# where it must pass.
arm64_rpm = "tarsel-probe-{}-1.aarch64.rpm".format(VERSION)
CASES = [
    ("a complete release", lambda repo, dist: None, None),
    ("a stray file", lambda repo, dist: open(os.path.join(dist, "tarsel_probe-{}.zip".format(VERSION)), "w").close(),
     "dist/ holds tarsel_probe-{}.zip, which no row".format(VERSION)),
    ("a kind dropped from the list", lambda repo, dist: drop_row(repo, "oci"),
     "dist/ holds tarsel_probe-{}-oci.tar, which no row".format(VERSION)),
    ("a kind the release stopped making", lambda repo, dist: [os.remove(os.path.join(dist, n))
                                                             for n in os.listdir(dist) if n.endswith(".ddeb")],
     "dist/ has no tarsel-probe-dbgsym_{}_amd64.ddeb (the row dbgsym".format(VERSION)),
    ("one architecture's file missing", lambda repo, dist: os.remove(os.path.join(dist, arm64_rpm)),
     "dist/ has no {} (the row rpm".format(arm64_rpm)),
    ("no file for a row of names with *", lambda repo, dist: [os.remove(os.path.join(dist, n))
                                                              for n in os.listdir(dist) if n.endswith(".dsc")],
     "dist/ has no glibc_*.dsc (the row embedded-sources"),
    ("SHA256SUMS leaving a file out", lambda repo, dist: drop_line(os.path.join(dist, "SHA256SUMS"), arm64_rpm),
     "SHA256SUMS leaves out " + arm64_rpm),
    ("the SBOM leaving a file out", lambda repo, dist: sbom_without(dist, "tarsel_probe-{}.tgz".format(VERSION)),
     "the SBOM leaves out tarsel_probe-{}.tgz (the row npm-main)".format(VERSION)),
    ("a signed release whose SHA256SUMS lists its signed .dsc",
     lambda repo, dist: open(os.path.join(dist, "SHA256SUMS"), "a").write(
         "{}  tarsel-probe_{}-1.dsc\n".format(hashlib.sha256(b"").hexdigest(), VERSION)),
     "SHA256SUMS lists tarsel-probe_{}-1.dsc".format(VERSION)),
    ("a signed release without SHA256SUMS.asc", lambda repo, dist: os.remove(os.path.join(dist, "SHA256SUMS.asc")),
     "dist/ has no SHA256SUMS.asc (the row sums-signature"),
]
# The same check of a release made without a key, which holds none of a signed release's own
# files, and fails on one left behind.
SIGNED_ONLY = sorted(name for row in release_files.rows() if row["signed"] == "yes" for name in release_files.names(row, VERSION))
UNSIGNED = [
    ("an unsigned release", lambda repo, dist: [os.remove(os.path.join(dist, n)) for n in SIGNED_ONLY], None),
    ("an unsigned release holding a signature", lambda repo, dist: [os.remove(os.path.join(dist, n)) for n in SIGNED_ONLY[1:]],
     "dist/ holds {}, which no row".format(SIGNED_ONLY[0])),
]

for title, change, expected, flags in [c + (["--signed"],) for c in CASES] + [c + ([],) for c in UNSIGNED]:
    with tempfile.TemporaryDirectory() as root:
        repo, dist = scratch_repo(os.path.join(root, "repo")), os.path.join(root, "dist")
        complete_release(repo, dist, flags)
        change(repo, dist)
        run = reader(repo, "check", dist, VERSION, *flags)
        passed = run.returncode == 0 and not run.stderr if expected is None else run.returncode == 1 and expected in run.stderr
        if not passed:
            failures.append("{}: status {}, said:\n{}".format(title, run.returncode, run.stderr))

# What the signing step signs and the comparison of two builds leaves out, from the list's marks:
# each detached signature with the file it signs, the signatures inside the repositories, and
# nothing else (a release key or a Release file compared byte for byte).
signatures = {(name, signed) for name, signed, _ in release_files.detached(VERSION)}
is_signature = release_files.signatures(VERSION)
for name, signed in [("SHA256SUMS.asc", "SHA256SUMS"), ("tarsel_probe-{}.tar.gz.asc".format(VERSION), "tarsel_probe-{}.tar.gz".format(VERSION))]:
    if (name, signed) not in signatures:
        failures.append("the list marks no detached signature {} of {}".format(name, signed))
for path, marked in [("SHA256SUMS.asc", True), ("apt/dists/stable/InRelease", True), ("apt/dists/stable/Release.gpg", True),
                     ("rpm/repodata/repomd.xml.asc", True), ("apt/dists/stable/Release", False),
                     ("tarsel-probe-release-key.asc", False), ("SHA256SUMS", False), ("rpm/SHA256SUMS.asc", False)]:
    if is_signature(path) != marked:
        failures.append("{} is {}taken for a signature".format(path, "not " if marked else ""))

with open(os.path.join(REPO, "RELEASE.md"), encoding="utf-8") as f:
    text = f.read()
table = release_files.markdown()
if table not in text:
    failures.append("RELEASE.md's table of the release's files is not packaging/release-files.tsv's "
                    "(python3 readers/release_files.py markdown gives it)")

for failure in failures:
    print("FAIL: " + failure)
if failures:
    sys.exit(1)
print("release files: {} cases of a release against the list, and RELEASE.md's table".format(len(CASES) + len(UNSIGNED)))
