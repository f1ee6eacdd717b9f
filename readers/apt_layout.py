#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""The layout of the release's apt repository: its suite, component and pool, and the deb822
.sources file a user writes for it. packaging/apt/repository makes the repository by it; the
steps that sign, check or read the repository, and README's block, read it here.

Usage: readers/apt_layout.py --suite | --component | --sources URI KEYRING
"""
import sys

SUITE, COMPONENT, POOL = "stable", "main", "pool/main/t/tarsel-probe"


def sources(uri, keyring):
    """The .sources file for the repository at URI, its key in KEYRING."""
    return "Types: deb\nURIs: {}\nSuites: {}\nComponents: {}\nSigned-By: {}\n".format(uri, SUITE, COMPONENT, keyring)


def main(argv):
    if argv == ["--suite"] or argv == ["--component"]:
        print(SUITE if argv[0] == "--suite" else COMPONENT)
        return 0
    if len(argv) == 3 and argv[0] == "--sources":
        sys.stdout.write(sources(argv[1], argv[2]))
        return 0
    print("usage: readers/apt_layout.py --suite | --component | --sources URI KEYRING", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
