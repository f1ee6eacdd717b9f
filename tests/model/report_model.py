# SPDX-FileCopyrightText: 2027 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
"""What tarsel_probe must print for a host, worked out from how the report is defined, not from
the program: the command lines and their order, the capture of each command's output (chunks of
at most 1023 bytes, each cut at its first NUL), the trimming, the decoding, the layout and the
flattening of version answers, and the console's encoding.

It knows only the host's answers: for each command line, the bytes it printed on standard output
and how it ended. It knows nothing of what the program does beyond that definition (its own
look-up where no `which` runs, its error lines), so it is given only hosts where `which` is a
program that ends 0 or 1 in a shell that works.

Where the definition leaves a rendering open (a multi-byte sequence cut off by the end of the
output; a high surrogate with no low one after it), the expected output holds a GAP there: any
few bytes match it.
"""

from dataclasses import dataclass

# A run of bytes whose rendering is the program's own choice.
GAP = None
GAP_MOST = 16

RUNTIMES = (
    ("wasmtime", "--version"),
    ("wasmer", "--version"),
    ("wazero", "version"),
    ("node", "--version"),
    ("bun", "--version"),
    ("deno", "--version"),
)

TOOLCHAIN_COMMAND = "moon --version 2>/dev/null"


def look_up_command(name):
    return "which " + name + " 2>/dev/null"


def version_command(name, flag):
    return name + " " + flag + " 2>/dev/null"


@dataclass(frozen=True)
class End:
    """How a command ended: killed by a signal, or exited with a status."""

    killed: bool
    number: int

    def succeeded(self):
        return not self.killed and self.number == 0


@dataclass(frozen=True)
class Answer:
    """What one command line gave: its standard output, byte for byte, and its end."""

    out: bytes
    end: End


def chunks(out):
    """The pieces fgets reads with a 1024-byte buffer: each ends after a line feed or after
    1023 bytes, whichever comes first."""
    at = 0
    while at < len(out):
        line_feed = out.find(b"\n", at, at + 1023)
        stop = line_feed + 1 if line_feed >= 0 else min(at + 1023, len(out))
        yield out[at:stop]
        at = stop


def decode(data):
    """UTF-16 code units of `data`; the lead byte alone decides a sequence's length. A sequence
    the end cuts off is a GAP."""
    units = []
    at = 0
    while at < len(data):
        lead = data[at]
        size = 1 if lead < 0x80 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
        if at + size > len(data):
            units.append(GAP)
            break
        tail = [b & 0x3F for b in data[at + 1:at + size]]
        if size == 1:
            units.append(lead)
        elif size == 2:
            units.append((lead & 0x1F) << 6 | tail[0])
        elif size == 3:
            units.append((lead & 0x0F) << 12 | tail[0] << 6 | tail[1])
        else:
            v = (lead & 0x07) << 18 | tail[0] << 12 | tail[1] << 6 | tail[2]
            if v > 0xFFFF:
                units.append((0xD800 + ((v - 0x10000) >> 10)) & 0xFFFF)
                units.append((0xDC00 + ((v - 0x10000) & 0x3FF)) & 0xFFFF)
            else:
                units.append(v)
        at += size
    return units


def capture(answer):
    """The optional text one command line yields: None for absent."""
    collected = b"".join(chunk.split(b"\0", 1)[0] for chunk in chunks(answer.out))
    if not answer.end.succeeded() or not collected:
        return None
    trimmed = collected.rstrip(b"\n\r \t")
    if not trimmed:
        return None
    return decode(trimmed)


def text(literal):
    return [ord(c) for c in literal]


def inline(units):
    return [0x20 if u in (0x0A, 0x0D) else u for u in units]


@dataclass(frozen=True)
class Probe:
    name: str
    installed: bool
    version: object  # code units, or None
    path: object  # code units, or None


def probe_host(answer_of):
    """The command lines in the order they run, the toolchain's version and the six probes;
    `answer_of` maps a command line to its Answer."""
    commands = [TOOLCHAIN_COMMAND]
    moon = capture(answer_of(TOOLCHAIN_COMMAND))
    probes = []
    for name, flag in RUNTIMES:
        commands.append(look_up_command(name))
        path = capture(answer_of(look_up_command(name)))
        if path is None:
            probes.append(Probe(name, False, None, None))
            continue
        commands.append(version_command(name, flag))
        version = capture(answer_of(version_command(name, flag)))
        probes.append(Probe(name, True, version, path))
    return commands, (text("unknown") if moon is None else moon), probes


def render(moon_version, probes):
    """The report's code units, without the final line feed."""
    sb = text("WASM Runtime Environment Report")
    sb += text("\n================================")
    sb += text("\nVersion:")
    sb += text("\n  MoonBit : ")
    sb += moon_version
    sb += text("\n")
    sb += text("\nInstalled WASM Runtimes:")
    found_any = False
    for probe in probes:
        if not probe.installed:
            continue
        found_any = True
        sb += text("\n  [X] ") + text(probe.name)
        if probe.version is not None:
            sb += text(" (") + inline(probe.version) + text(")")
        if probe.path is not None:
            sb += text(" [") + probe.path + text("]")
    if not found_any:
        sb += text("\n  (no WASM runtimes detected on this system)")
    sb += text("\n")
    sb += text("\nUninstalled Runtimes:")
    for probe in probes:
        if not probe.installed:
            sb += text("\n  [ ] ") + text(probe.name)
    return sb


def encode(units):
    """The console's bytes for `units`, as a list of byte strings and GAPs."""
    out = []
    at = 0
    while at < len(units):
        u = units[at]
        following = units[at + 1] if at + 1 < len(units) else None
        at += 1
        if u is GAP:
            out.append(GAP)
        elif u < 0x80:
            out.append(bytes([u]))
        elif u < 0x800:
            out.append(bytes([0xC0 | u >> 6, 0x80 | (u & 0x3F)]))
        elif 0xD800 <= u <= 0xDBFF:
            if following is not GAP and following is not None and 0xDC00 <= following <= 0xDFFF:
                c = (u - 0xD800) * 0x400 + (following - 0xDC00) + 0x10000
                out.append(bytes([0xF0 | c >> 18, 0x80 | (c >> 12 & 0x3F), 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F)]))
                at += 1
            else:
                out.append(GAP)
        else:
            out.append(bytes([0xE0 | u >> 12, 0x80 | (u >> 6 & 0x3F), 0x80 | (u & 0x3F)]))
    return out


@dataclass
class Expected:
    commands: list  # every command line, in order
    stdout: list  # byte strings and GAPs, the final line feed included
    status: int = 0


def expected_run(answer_of):
    commands, moon_version, probes = probe_host(answer_of)
    return Expected(commands, encode(render(moon_version, probes)) + [b"\n"])
