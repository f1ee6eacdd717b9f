#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""The one reader of the release's build record (steps/make/build-record writes it): deb822
paragraphs, one for the source tarball (Architecture: source) and one an architecture.

  steps/make/record.py paragraph RECORD ARCH     ARCH's paragraph as it stands
  steps/make/record.py field RECORD ARCH NAME   the field NAME of ARCH's paragraph ("source" for the
                                           tarball's), a value a line; fails where it has none
  steps/make/record.py depends RECORD [ARCH]    the NAME VERSION of each package Installed-Build-Depends
                                           lists, in every architecture paragraph or in ARCH's
  steps/make/record.py static-libraries RECORD  the NAME:ARCH=VERSION of every Static-Libraries entry
  steps/make/record.py build RECORD             the record without what describes the machine it was
                                           made on (MACHINE_FIELDS): what two builds must share
"""
import re
import sys

# The package versions a machine had and its umask, time zone and locale: a record says them,
# and builds on two machines differ in them and in nothing else.
MACHINE_FIELDS = ("Installed-Build-Depends", "Environment")


def paragraphs(path):
    """Each paragraph as a list of (name, [value lines]) in the record's order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    result = []
    for block in text.strip("\n").split("\n\n"):
        fields = []
        for line in block.split("\n"):
            if line.startswith(" ") and fields:
                fields[-1][1].append(line[1:].rstrip(","))
            else:
                name, _, value = line.partition(":")
                fields.append((name, [value.strip()] if value.strip() else []))
        result.append(fields)
    return result


def paragraph_text(path, arch):
    with open(path, encoding="utf-8") as f:
        blocks = f.read().strip("\n").split("\n\n")
    for block in blocks:
        if "Architecture: " + arch in block.split("\n"):
            return block.split("\n")
    sys.exit("{} has no paragraph for {}".format(path, arch))


def paragraph(path, arch):
    for fields in paragraphs(path):
        if ("Architecture", [arch]) in fields:
            return fields
    sys.exit("{} has no paragraph for {}".format(path, arch))


def field(path, arch, name):
    for key, values in paragraph(path, arch):
        if key == name:
            return values
    sys.exit("{}: the {} paragraph has no {}".format(path, arch, name))


def depends(path, arch=None):
    chosen = [paragraph(path, arch)] if arch else [
        p for p in paragraphs(path) if ("Architecture", ["source"]) not in p]
    found = set()
    for fields in chosen:
        for key, values in fields:
            if key == "Installed-Build-Depends":
                for value in values:
                    match = re.fullmatch(r"(\S+) \(= (\S+)\)", value)
                    if not match:
                        sys.exit("{}: no package and version in '{}'".format(path, value))
                    found.add("{} {}".format(match.group(1), match.group(2)))
    return sorted(found)


def static_libraries(path):
    found = set()
    for fields in paragraphs(path):
        for key, values in fields:
            if key == "Static-Libraries":
                for value in values:
                    found.update(value.split())
    return sorted(found)


def build(path):
    lines = []
    for fields in paragraphs(path):
        for key, values in fields:
            if key not in MACHINE_FIELDS:
                lines.append(key + ": " + " | ".join(values))
        lines.append("")
    return lines


def main(argv):
    commands = {"paragraph": (paragraph_text, 2), "field": (field, 3), "depends": (depends, None), "static-libraries": (static_libraries, 1),
                "build": (build, 1)}
    if len(argv) < 2 or argv[0] not in commands:
        sys.exit(__doc__.strip())
    function, count = commands[argv[0]]
    if count is not None and len(argv) - 1 != count or count is None and len(argv) not in (2, 3):
        sys.exit(__doc__.strip())
    for line in function(*argv[1:]):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
