#!/usr/bin/env python3
"""Packs the program's icon drawings (the PNG files of data/icons) into one
Windows .ico file for the executable and the installer: the 256-pixel image as
PNG, as Windows keeps it, the smaller ones as 32-bit bitmaps with an AND mask,
which every Windows and Wine version reads.

    scripts/make-ico.py OUTPUT.ico"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "..", "data", "icons", "hicolor")
NAME = "org.trimelon.trimelon.png"
SIZES = (16, 24, 32, 48, 64, 128, 256)


def read_png(path):
    """Returns (width, height, rows of RGBA bytes) of an 8-bit RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG file" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit("%s: only 8-bit RGBA PNG files without interlacing are read" % path)
    raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up, corner = prior[i], (prior[i - 4] if i >= 4 else 0)
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[i] = (row[i] + nearest) & 0xFF
        rows.append(bytes(row))
        prior = row
    return width, height, rows


def bitmap_entry(width, height, rows):
    """A DIB as an .ico holds it: header with the doubled height, BGRA rows from
    the bottom up, then a 1-bit AND mask (all clear: the alpha channel rules)."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_stride * height)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        path = os.path.join(ICONS, "%dx%d" % (size, size), "apps", NAME)
        width, height, rows = read_png(path)
        if (width, height) != (size, size):
            sys.exit("%s is %dx%d, not %dx%d" % (path, width, height, size, size))
        if size == 256:
            with open(path, "rb") as f:
                images.append((size, f.read()))
        else:
            images.append((size, bitmap_entry(width, height, rows)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        side = size % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    out = sys.argv[1]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(directory + b"".join(body for _, body in images))


if __name__ == "__main__":
    main()
