#!/usr/bin/env python3
"""Where the threads of a hung Windows test stand, from winedbg's "bt all" on stdin.

    wine-stacks.py <test program> [max lines]

Prints the threads of the test program's processes first (a test may start itself again), then
those of the build's other programs, none of Wine's own; frames in the programs are named with
function and line through the toolchain's addr2line.
"""
import os
import re
import subprocess
import sys

IMAGE_BASE = 0x140000000  # where the toolchain links an executable
HEADER = re.compile(r"^Backtracing for thread \S+ in process \S+ \((.*)\):$")
FRAME = re.compile(r"^(\s*=?>?\s*\d+ 0x[0-9a-f]+) in (\S+) \(\+0x([0-9a-f]+)\)")


def unix_path(windows_path):
    return windows_path[2:].replace("\\", "/") if windows_path[:2].upper() == "Z:" else ""


def threads(lines):
    """(program, lines of one thread) for every thread."""
    program, block = None, []
    for line in lines:
        m = HEADER.match(line)
        if m:
            if program is not None:
                yield program, block
            program, block = m.group(1), [line]
        elif program is not None:
            block.append(line)
    if program is not None:
        yield program, block


def symbolize(program, block):
    exe = unix_path(program)
    module = os.path.basename(exe)
    frames = [(i, FRAME.match(line)) for i, line in enumerate(block)]
    frames = [(i, m) for i, m in frames if m and module.startswith(m.group(2))]
    if not exe or not frames:
        return block
    addresses = ["0x%x" % (IMAGE_BASE + int(m.group(3), 16)) for _, m in frames]
    try:
        out = subprocess.run(["x86_64-w64-mingw32-addr2line", "-f", "-C", "-e", exe] + addresses,
                             capture_output=True, text=True, timeout=60).stdout.splitlines()
    except (OSError, subprocess.SubprocessError):
        return block
    named = list(block)
    for n, (i, m) in enumerate(frames):
        if 2 * n + 1 < len(out):
            where = out[2 * n + 1].split("/../../")[-1]
            named[i] = "%s %s [%s]" % (m.group(1), out[2 * n], where)
    return named


def main():
    test = os.path.basename(sys.argv[1]) if len(sys.argv) > 1 else ""
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 800
    own, others = [], []
    for program, block in threads(sys.stdin.read().splitlines()):
        if "C:\\windows\\" in program:
            continue
        (own if test and program.endswith("\\" + test) else others).append(symbolize(program, block))
    printed = 0
    for block in own + others:
        for line in block:
            if printed >= limit:
                return
            print(line[:300])
            printed += 1


if __name__ == "__main__":
    main()
