#!/usr/bin/env python3
"""Reads a PNG with Python's own zlib, independently of our writer: checks
the signature, every chunk's CRC, the header, the zlib stream (its Adler-32
is checked by zlib) and each row's filter byte and length.

    check_png.py FILE.png    prints "png ok: WIDTHxHEIGHT" or fails
"""
import struct
import sys
import zlib


def main(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG signature"
    at, chunks = 8, []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, "bad CRC in %r" % kind
        chunks.append((kind, body))
        at += 12 + length
    assert [k for k, _ in chunks][0] == b"IHDR" and chunks[-1] == (b"IEND", b"")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, method, filtering, interlace) == (8, 6, 0, 0, 0), "not 8-bit RGBA"
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = 1 + 4 * width
    assert len(raw) == stride * height, "%d bytes of rows, not %d" % (len(raw), stride * height)
    assert all(raw[y * stride] == 0 for y in range(height)), "a row filter other than none"
    print("png ok: %dx%d" % (width, height))


if __name__ == "__main__":
    main(sys.argv[1])
