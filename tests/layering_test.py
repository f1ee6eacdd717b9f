#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""The layers as CONTRIBUTING states them: commands (scripts/) call steps, steps call the
packaging and CMake, and all of them call readers, which call nothing above them. So, in the
code of every file (comments and docstrings aside):

  readers/    run or source no step or command, and nothing of packaging/ (its data files, a
              list or the project's address, they may read)
  packaging/  runs and sources no step or command: a maker uses no step and no check

and no two files of a folder differ only by ".sh" (a sourced library and an entry point beside
it, which only that suffix would tell apart).
"""
import io
import os
import re
import sys
import tokenize

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UPPER = re.compile(r"(?<![\w.-])(steps|scripts)(/|\b(?=[\"']))")
# A shell file's call of a step or command: the steps' folder's variable, or a path of either
# after what runs or sources a file (advice in a message may name a step for the user to run).
SHELL_UPPER = re.compile(r"\$\{?(steps|scripts)\b|^(?!.*\becho\b).*\b(?:python3|bash|sh|exec|source)\s.*\b(steps|scripts)/", re.M)
RUNS_PACKAGING = re.compile(r"(\b(python3|bash|sh|exec|source)\s+|^\s*\.\s+)\"?\$\{?repo\}?/packaging/")


def is_python(path):
    with open(path, "rb") as f:
        first = f.readline()
    return path.endswith(".py") or first.startswith(b"#!") and b"python" in first


def python_code(path):
    """The file's code as text, without its comments and docstrings."""
    with open(path, "rb") as f:
        tokens = list(tokenize.tokenize(f.readline))
    kept, previous = [], tokenize.NEWLINE
    for token in tokens:
        if token.type == tokenize.COMMENT:
            continue
        # A string standing alone as a statement is a docstring.
        if token.type == tokenize.STRING and previous in (tokenize.NEWLINE, tokenize.NL, tokenize.INDENT,
                                                         tokenize.DEDENT, tokenize.ENCODING):
            previous = token.type
            continue
        if token.type not in (tokenize.NL, tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT):
            kept.append(token.string)
        else:
            kept.append("\n")
        previous = token.type
    return " ".join(kept)


def shell_code(path):
    """The file's lines without those that are comments alone."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return "\n".join(line for line in f if not line.lstrip().startswith("#"))


def code_files(folder):
    for top, _, names in os.walk(os.path.join(REPO, folder)):
        for name in sorted(names):
            path = os.path.join(top, name)
            if name.endswith((".sh", ".py")) or (os.access(path, os.X_OK) and open(path, "rb").read(2) == b"#!"):
                yield path


def faults():
    for folder in ("readers", "packaging"):
        for path in code_files(folder):
            shown = os.path.relpath(path, REPO)
            if is_python(path):
                code = python_code(path)
                if UPPER.search(code):
                    yield f"{shown} names {UPPER.search(code).group(1)}/, a layer above it"
                if folder == "readers" and re.search(r"[\"']packaging[\"']\s*,\s*[\"'](?![\w-]+\.tsv)", code) and "subprocess" in code:
                    yield f"{shown} runs something of packaging/"
            else:
                code = shell_code(path)
                found = SHELL_UPPER.search(code)
                if found:
                    yield f"{shown} runs or sources {found.group(1) or found.group(2)}/, a layer above it"
                if folder == "readers" and RUNS_PACKAGING.search(code):
                    yield f"{shown} runs or sources something of packaging/: {RUNS_PACKAGING.search(code).group(0).strip()}"
    for top, _, names in os.walk(REPO):
        if any(part.startswith((".", "build", "node_modules")) for part in os.path.relpath(top, REPO).split(os.sep)):
            continue
        for name in names:
            if name.endswith(".sh") and name[:-3] in names:
                yield f"{os.path.relpath(os.path.join(top, name), REPO)} and {name[:-3]} differ only by .sh"


def main():
    found = list(faults())
    for fault in found:
        print("FAIL: " + fault)
    if not found:
        print("layering: readers run and source nothing above them, makers name no step, and no two files differ only by .sh")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
