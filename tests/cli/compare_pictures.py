#!/usr/bin/env python3
"""Compares two PNG pictures (8-bit RGBA, as our writer writes them) pixel by
pixel, on their colour bytes, with Python's own zlib.

    compare_pictures.py GOT.png WANT.png [--ignore L,T,R,B] [--reference]

--ignore leaves out a rectangle (right and bottom exclusive).  With
--reference, WANT.png is a stored reference picture: when the environment
has ZR_UPDATE_REFERENCES=1 it is replaced by GOT.png instead of compared.
Prints "pictures match" or what differs, and fails then.
"""
import os
import shutil
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG file" % path)
    at, header, idat = 8, None, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    if (depth, colour) != (8, 6):
        sys.exit("%s: not 8-bit RGBA" % path)
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    if any(raw[y * stride] != 0 for y in range(height)):
        sys.exit("%s: rows with a filter, which our writer does not use" % path)
    return width, height, rows


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    reference = "--reference" in argv
    ignore = None
    if "--ignore" in argv:
        ignore = tuple(int(v) for v in argv[argv.index("--ignore") + 1].split(","))
        args.remove(argv[argv.index("--ignore") + 1])
    got_path, want_path = args
    if reference and os.environ.get("ZR_UPDATE_REFERENCES") == "1":
        shutil.copyfile(got_path, want_path)
        print("reference %s updated from %s" % (want_path, got_path))
        return 0
    gw, gh, got = read_png(got_path)
    ww, wh, want = read_png(want_path)
    if (gw, gh) != (ww, wh):
        print("sizes differ: %dx%d against %dx%d" % (gw, gh, ww, wh))
        return 1
    differences = []
    for y in range(gh):
        for x in range(gw):
            if ignore and ignore[0] <= x < ignore[2] and ignore[1] <= y < ignore[3]:
                continue
            g, w = got[y][4 * x:4 * x + 3], want[y][4 * x:4 * x + 3]
            if g != w:
                differences.append((x, y, g.hex(), w.hex()))
    if differences:
        print("%d pixels differ; first ones (x, y, got RGB, want RGB):" % len(differences))
        for d in differences[:10]:
            print("  %d,%d %s %s" % d)
        return 1
    print("pictures match (%dx%d%s)" % (gw, gh, ", title left out" if ignore else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
