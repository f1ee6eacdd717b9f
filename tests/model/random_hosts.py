# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""Seeded random hosts: a fake `moon`, a fake `which` and fake runtimes on PATH, each printing
bytes of any kind (bare names and paths, NUL, CR, LF, VT, lines over 1023 and 4096 bytes,
invalid and overlong UTF-8) and ending any way (0, 1, 2, 126, 127, a signal), some of them absent,
and the tool given arguments it must ignore. Every fake records its command line and where its
standard error went. The same seed and index give the same host."""

import os
import random
import signal
from dataclasses import dataclass, field

from report_model import RUNTIMES, TOOLCHAIN_COMMAND, Answer, End, look_up_command, version_command

SIGNALS = (signal.SIGTERM, signal.SIGKILL, signal.SIGHUP, signal.SIGUSR1)
# The shell's own answer for a program it cannot find.
NOT_FOUND = Answer(b"", End(False, 127))


# Each lead byte's first and last values and the code points on either side of each length's
# edge: U+007F/0080, U+07FF/0800, U+FFFF/10000, U+10FFFF and past it, the surrogates' edges, and
# the overlong forms of each edge.
BOUNDARIES = (b"\x7f", b"\x80", b"\xbf", b"\xc0\x80", b"\xc1\xbf", b"\xc2\x80", b"\xdf\xbf", b"\xe0\x80\x80",
              b"\xe0\x9f\xbf", b"\xe0\xa0\x80", b"\xed\x9f\xbf", b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xee\x80\x80",
              b"\xef\xbf\xbf", b"\xf0\x80\x80\x80", b"\xf0\x8f\xbf\xbf", b"\xf0\x90\x80\x80", b"\xf4\x8f\xbf\xbf",
              b"\xf4\x90\x80\x80", b"\xf7\xbf\xbf\xbf", b"\xf8\x88\x80\x80", b"\xff")


def encode_code_point(c):
    """UTF-8 of any value up to 0x1FFFFF, surrogates too, as a careless encoder writes it."""
    if c < 0x80:
        return bytes([c])
    if c < 0x800:
        return bytes([0xC0 | c >> 6, 0x80 | (c & 0x3F)])
    if c < 0x10000:
        return bytes([0xE0 | c >> 12, 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F)])
    return bytes([0xF0 | c >> 18, 0x80 | (c >> 12 & 0x3F), 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F)])


def word(rng):
    return bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz0123456789.-_+") for _ in range(rng.randint(1, 12)))


def piece(rng, name):
    """One run of bytes of some kind."""
    kind = rng.randrange(17)
    if kind == 0:
        return name.encode()
    if kind == 1:
        return b"/" + word(rng) + b"/" + name.encode()
    if kind in (2, 3):
        return word(rng)
    if kind == 4:
        return b"".join(rng.choice((b" ", b"\t", b"\r", b"\n", b"\v", b"\r\n", b"\f")) for _ in range(rng.randint(1, 4)))
    if kind == 5:
        return b"\0" * rng.randint(1, 3)
    if kind == 6:  # a well-formed character of any length
        return encode_code_point(rng.choice((rng.randint(0x80, 0x7FF), rng.randint(0x800, 0xFFFF), rng.randint(0x10000, 0x10FFFF))))
    if kind == 7:  # U+FFFF, surrogates on their own and in pairs
        return rng.choice((b"\xef\xbf\xbf", encode_code_point(rng.randint(0xD800, 0xDBFF)), encode_code_point(rng.randint(0xDC00, 0xDFFF)),
                           encode_code_point(rng.randint(0xD800, 0xDBFF)) + encode_code_point(rng.randint(0xDC00, 0xDFFF))))
    if kind == 8:  # stray continuation bytes, overlong forms, leads past the Unicode range
        return rng.choice((bytes([rng.randint(0x80, 0xBF)]), b"\xc0\x80", b"\xc1\xbf", b"\xe0\x80\x80", b"\xf0\x80\x80\x80",
                           bytes([rng.randint(0xF5, 0xFF)]) + bytes(rng.randrange(256) for _ in range(3))))
    if kind == 9:  # a lead whose sequence the next bytes cut short
        return rng.choice((b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98")) + rng.choice((b"", b"a", b" ", b"\n"))
    if kind == 10:  # a line over one chunk, or over the first buffer
        return rng.choice((b"a", b"b")) * rng.choice((rng.randint(1000, 1100), rng.randint(2040, 2060), rng.randint(4090, 5000)))
    if kind == 11:  # a NUL or a character across a chunk's end
        return b"x" * rng.randint(1018, 1024) + rng.choice((b"\0tail", "€".encode(), "😀".encode(), b"\n"))
    if kind == 12:  # a boundary of the decoder or the encoder, where an off-by-one shows
        return rng.choice(BOUNDARIES)
    return rng.choice((b"1.0.25", b"v20.11.0", b"wasmtime 17.0.0", b"deno 1.40.0\nv8 12.1\r\ntypescript 5.3.3"))


def output(rng, name):
    if rng.random() < 0.1:
        return b""
    data = b"".join(piece(rng, name) for _ in range(rng.randint(1, 6)))
    return data + rng.choice((b"", b"\n", b"\n", b" \t\r\n"))


def end(rng, statuses):
    choice = rng.choice(statuses)
    return End(True, int(rng.choice(SIGNALS))) if choice == "signal" else End(False, choice)


@dataclass
class Host:
    moon: object  # Answer, or None when there is no moon
    which: dict  # runtime name: Answer
    runtimes: dict  # runtime name: Answer, or None when absent
    args: list = field(default_factory=list)

    def answer_of(self, command):
        """What the shell gives for one of the tool's command lines on this host."""
        if command == TOOLCHAIN_COMMAND:
            return self.moon or NOT_FOUND
        for name, flag in RUNTIMES:
            if command == look_up_command(name):
                return self.which[name]
            if command == version_command(name, flag):
                return self.runtimes[name] or NOT_FOUND
        raise KeyError(command)

    def records(self, command):
        """Whether a fake of this host sees `command` run, and so records it."""
        if command == TOOLCHAIN_COMMAND:
            return self.moon is not None
        return any(command == look_up_command(name) or (command == version_command(name, flag) and self.runtimes[name] is not None)
                   for name, flag in RUNTIMES)


def random_host(seed, index):
    rng = random.Random(f"{seed}/{index}")
    # From hosts of ordinary answers to hosts where every answer is odd.
    odd = rng.choice((0.0, rng.random(), 1.0))
    present = rng.random()

    def program(name):
        if rng.random() > present:
            return None
        if rng.random() >= odd:
            return Answer(rng.choice((b"%s 1.0.0\n" % name.encode(), b"v20.11.0\n", b"")), End(False, rng.choice((0, 0, 0, 1))))
        return Answer(output(rng, name), end(rng, (0, 0, 0, 0, 1, 2, 126, 127, "signal")))

    # A `which` is a program that finds (0) or does not (1): how the tool meets any other end is
    # its own business, which the model does not know.
    def look_up(name):
        if rng.random() >= odd:
            found = rng.random() < present
            return Answer(b"/usr/bin/%s\n" % name.encode() if found else b"", End(False, 0 if found else 1))
        return Answer(output(rng, name), end(rng, (0, 0, 0, 1)))

    moon = program("moon")
    which = {name: look_up(name) for name, _ in RUNTIMES}
    runtimes = {name: program(name) for name, _ in RUNTIMES}
    args = [rng.choice((b"--help", b"-v", b"--version", b"x y", b"\xff\xfe", b"", b"--", b"-")) for _ in range(rng.choice((0, 0, 1, 3)))]
    return Host(moon, which, runtimes, args)


def shell_quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


def _ending(answer_file, answer):
    lines = []
    if answer.out:
        lines.append("/bin/cat " + shell_quote(answer_file))
    lines.append(f"kill -s {signal.Signals(answer.end.number).name[3:]} $$" if answer.end.killed else f"exit {answer.end.number}")
    return lines


def write_fakes(host, folder):
    """Puts the host's programs in FOLDER/bin, recording to FOLDER/calls.log; returns the PATH."""
    bin_dir = os.path.join(folder, "bin")
    answers = os.path.join(folder, "answers")
    os.makedirs(bin_dir)
    os.makedirs(answers)
    log = os.path.join(folder, "calls.log")
    open(log, "wb").close()

    def fake(name, body):
        header = ["#!/bin/sh",
                  "if [ /proc/$$/fd/2 -ef /dev/null ]; then e=/dev/null; else e=elsewhere; fi",
                  "printf '%s\\n' \"" + name + "${*:+ $*} 2>$e\" >>" + shell_quote(log)]
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write("\n".join(header + body) + "\n")
        os.chmod(path, 0o755)

    def answer_file(key, answer):
        path = os.path.join(answers, key)
        with open(path, "wb") as f:
            f.write(answer.out)
        return path

    if host.moon is not None:
        fake("moon", _ending(answer_file("moon", host.moon), host.moon))
    for name, _ in RUNTIMES:
        if host.runtimes[name] is not None:
            fake(name, _ending(answer_file(name, host.runtimes[name]), host.runtimes[name]))
    cases = ["case $1 in"]
    for name, _ in RUNTIMES:
        cases.append(f"  {name})")
        cases += ["    " + line for line in _ending(answer_file("which." + name, host.which[name]), host.which[name])]
        cases.append("    ;;")
    cases += ["esac", "exit 1"]
    fake("which", cases)
    return bin_dir


def describe(host):
    """The host, one command line a line, for a report of a difference."""
    def show(answer):
        if answer is None:
            return "absent"
        out = answer.out if len(answer.out) <= 120 else answer.out[:100] + b"... (%d bytes)" % len(answer.out)
        how = f"killed by {signal.Signals(answer.end.number).name}" if answer.end.killed else f"exit {answer.end.number}"
        return f"{out!r}, {how}"
    lines = [f"  moon: {show(host.moon)}"]
    for name, _ in RUNTIMES:
        lines.append(f"  which {name}: {show(host.which[name])}")
        lines.append(f"  {name}: {show(host.runtimes[name])}")
    lines.append(f"  arguments: {host.args!r}")
    return "\n".join(lines)
