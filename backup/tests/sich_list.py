#!/usr/bin/env python3
"""Lists the entries of a backup archive of qusich, read independently of the program.

An archive is one zlib stream cut into volume files (volume 1 is the archive's own name,
volume k > 1 has k behind the name, before the extension). Decompressed, it is a sequence of
entries: a 408-byte header (u32 kind: 0 file, 1 end, 2 table; u32 length of the data behind
it; then for a file its 0-terminated path, for a table u32 file set, table, field count F,
record size R, record count N), then the data (a table: F descriptors of 6 bytes, int16 id,
type and length, then N records of R bytes).

    sich_list.py ARCHIVE            prints one line per entry
    sich_list.py --check FOLDER     reads FOLDER/golden.qus and FOLDER/golden-vol.qus and
                                    compares them with FOLDER/golden.list and golden.entries
"""
import os
import struct
import sys
import zlib

HEADER = 408


def volume_name(path, k):
    if k == 1:
        return path
    folder, name = os.path.split(path)
    stem, ext = os.path.splitext(name)
    return os.path.join(folder, "%s%d%s" % (stem, k, ext))


def inflate(path):
    """The decompressed stream; raises ValueError unless the stream ends whole."""
    d = zlib.decompressobj()
    out = []
    k = 1
    while os.path.exists(volume_name(path, k)):
        with open(volume_name(path, k), "rb") as f:
            out.append(d.decompress(f.read()))
        k += 1
    out.append(d.flush())
    if not d.eof:
        raise ValueError("%s: the stream does not end (%d volumes)" % (path, k - 1))
    return b"".join(out)


def entries(stream):
    """One text per entry; raises ValueError for a stream that is cut or unknown."""
    lines = []
    at = 0
    while True:
        if at + HEADER > len(stream):
            raise ValueError("cut inside the header at %d" % at)
        kind, length = struct.unpack_from("<II", stream, at)
        if kind == 1:
            if any(stream[at + 4:at + HEADER]):
                raise ValueError("an end entry with bytes set")
            lines.append("end")
            return lines
        if kind == 0:
            raw = stream[at + 8:at + HEADER]
            end = raw.find(b"\0")
            if end <= 0:
                raise ValueError("a file entry without a path")
            if any(raw[end:]):
                raise ValueError("bytes behind the path")
            lines.append("file %d %s" % (length, raw[:end].decode("cp1252")))
        elif kind == 2:
            fs, table, fields, size, count = struct.unpack_from("<5I", stream, at + 8)
            if any(stream[at + 28:at + HEADER]):
                raise ValueError("reserved bytes set in a table entry")
            if fields * 6 + size * count != length:
                raise ValueError("a table entry whose length disagrees with its counts")
            lines.append("table %d %d %d %d %d" % (fs, table, fields, size, count))
            packed = 1
            for i in range(fields):
                fid, ftype, flen = struct.unpack_from("<hhh", stream, at + HEADER + 6 * i)
                packed += flen
                lines.append("  field %d type %d length %d" % (fid, ftype & 0xFF, flen))
            if packed > size:
                raise ValueError("fields that do not fit the record size")
        else:
            raise ValueError("an entry of kind %d" % kind)
        at += HEADER + length


def check(folder):
    with open(os.path.join(folder, "golden.list"), encoding="cp1252") as f:
        listing = f.read()
    with open(os.path.join(folder, "golden.entries"), "rb") as f:
        golden_stream = f.read()
    failures = 0
    for name in ("golden.qus", "golden-vol.qus"):
        stream = inflate(os.path.join(folder, name))
        if stream != golden_stream:
            print("%s: the decompressed stream differs from golden.entries" % name)
            failures += 1
        lines = [l for l in entries(stream) if not l.startswith("  ")]
        if "\n".join(lines) + "\n" != listing:
            print("%s: entries differ:\n%s" % (name, "\n".join(lines)))
            failures += 1
    if volume_name(os.path.join(folder, "golden-vol.qus"), 2) and not os.path.exists(
            volume_name(os.path.join(folder, "golden-vol.qus"), 2)):
        print("golden-vol.qus was meant to span several volumes")
        failures += 1
    print("ok" if failures == 0 else "%d failures" % failures)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        return check(argv[2])
    if len(argv) != 2:
        print(__doc__)
        return 2
    try:
        for line in entries(inflate(argv[1])):
            print(line)
    except (ValueError, zlib.error) as e:
        print("damaged: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
