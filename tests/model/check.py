# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""Runs the tool on seeded random hosts and holds each run to the report model: standard output
byte for byte, nothing on standard error, exit status 0, and the command lines the fakes saw,
in order. Stops at the first host that differs, printing the seed, the host and the difference;
the same seed and host index give the same host again.

  check.py [--seed S] [--hosts N] [--host I] [--jobs J] -- COMMAND [WORD...]

COMMAND is the tool, with the emulator in front of it where there is one."""

import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading

# Nothing written beside the sources: a package build runs from a tree it must leave as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from random_hosts import describe, random_host, write_fakes  # noqa: E402
from report_model import GAP, GAP_MOST, expected_run  # noqa: E402

RUN_SECONDS = 120


def pattern(segments):
    """A regular expression for the expected bytes: literal runs, and a few bytes of anything
    for each GAP."""
    parts = []
    for seg in segments:
        parts.append(b"(?s:.{0,%d}?)" % GAP_MOST if seg is GAP else re.escape(seg))
    return re.compile(b"".join(parts))


def first_difference(segments, printed):
    """The offset in `printed` where it first leaves the expected bytes."""
    at = 0
    for k, seg in enumerate(segments):
        if seg is GAP:
            following = next((s for s in segments[k + 1:] if s is not GAP), b"")
            found = printed.find(following, at, at + GAP_MOST + len(following))
            if found < 0:
                return at
            at = found
            continue
        common = 0
        while common < len(seg) and at + common < len(printed) and printed[at + common] == seg[common]:
            common += 1
        if common < len(seg):
            return at + common
        at += len(seg)
    return at


def shown(segments):
    return b"".join(b"<open>" if s is GAP else s for s in segments)


class Difference(Exception):
    pass


# Hosts run side by side in threads. A process forked while another thread has a fake program
# open for writing holds that file open until it execs, and the kernel then refuses to run the
# program ("Text file busy"): the fakes are written, and the tool started, one thread at a time.
SPAWNING = threading.Lock()


def check_host(seed, index, command):
    host = random_host(seed, index)
    expected = expected_run(host.answer_of)
    expected_calls = [c for c in expected.commands if host.records(c)]
    with tempfile.TemporaryDirectory(prefix="tarsel-model-") as folder:
        with SPAWNING:
            path = write_fakes(host, folder)
        with SPAWNING:
            tool = subprocess.Popen(command + host.args, env={"PATH": path}, cwd=folder, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            stdout, stderr = tool.communicate(timeout=RUN_SECONDS)
        except subprocess.TimeoutExpired:
            tool.kill()
            tool.communicate()
            raise
        run = subprocess.CompletedProcess(tool.args, tool.returncode, stdout, stderr)
        with open(os.path.join(folder, "calls.log"), "rb") as f:
            calls = f.read().decode("utf-8", "backslashreplace").splitlines()
    problems = []
    if run.returncode != expected.status:
        problems.append(f"exit status {run.returncode}, where the model says {expected.status}")
    if run.stderr:
        problems.append(f"standard error {run.stderr[:400]!r}, where the model says nothing")
    if not pattern(expected.stdout).fullmatch(run.stdout):
        at = first_difference(expected.stdout, run.stdout)
        want = shown(expected.stdout)
        problems.append(f"standard output differs from byte {at}:\n    model:   {want[max(0, at - 80):at + 80]!r}\n"
                        f"    printed: {run.stdout[max(0, at - 80):at + 80]!r}")
    if calls != expected_calls:
        k = next((k for k, (a, b) in enumerate(zip(calls, expected_calls)) if a != b), min(len(calls), len(expected_calls)))
        problems.append(f"command line {k + 1} is {calls[k] if k < len(calls) else 'missing'!r}, where the model says "
                        f"{expected_calls[k] if k < len(expected_calls) else 'no more'!r}")
    if problems:
        raise Difference("\n  ".join(problems) + "\nthe host:\n" + describe(host))
    return host, expected, run.stdout


def features(host, expected, printed):
    """Names of the kinds of answer this host holds, for the summary."""
    answers = [a for a in [host.moon, *host.which.values(), *host.runtimes.values()] if a is not None]
    seen = set()
    for a in answers:
        if b"\0" in a.out:
            seen.add("NUL")
        if len(a.out) > 4096:
            seen.add("over 4096 bytes")
        elif any(len(line) > 1023 for line in a.out.split(b"\n")):
            seen.add("a line over 1023 bytes")
        if a.end.killed:
            seen.add("killed by a signal")
        try:
            a.out.decode("utf-8")
        except UnicodeDecodeError:
            seen.add("not UTF-8")
    for name, answer in host.which.items():
        if answer.end.number == 0 and answer.out.strip() and b"/" not in answer.out:
            seen.add("a which answer with no slash")
    seen.add("a runtime installed" if b"[X]" in printed else "nothing installed")
    if GAP in expected.stdout:
        seen.add("a rendering left to the program")
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=int.from_bytes(os.urandom(4), "big"))
    parser.add_argument("--hosts", type=int, default=300)
    parser.add_argument("--host", type=int, help="only this host of the seed")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    # The runs start in a folder of their own: a relative path to the tool is made absolute.
    args.command = [os.path.abspath(w) if "/" in w and not os.path.isabs(w) and os.path.exists(w) else w for w in args.command]
    indices = [args.host] if args.host is not None else range(args.hosts)
    counts = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(check_host, args.seed, i, args.command): i for i in indices}
        failed = []
        for future in concurrent.futures.as_completed(futures):
            try:
                host, expected, printed = future.result()
            except Difference as e:
                failed.append((futures[future], str(e)))
                continue
            for name in features(host, expected, printed):
                counts[name] = counts.get(name, 0) + 1
    if failed:
        index, text = min(failed)
        print(f"model: host {index} of seed {args.seed} differs from the model ({len(failed)} of {len(indices)} hosts differ):")
        print("  " + text)
        print(f"again: python3 {shlex.quote(sys.argv[0])} --seed {args.seed} --host {index} -- {shlex.join(args.command)}")
        return 1
    summary = ", ".join(f"{n} {name}" for name, n in sorted(counts.items()))
    print(f"model: {len(indices)} hosts of seed {args.seed}, every one as the model says ({summary})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
