#!/usr/bin/python3
"""Draws the control's toolbox bitmap: 16 x 15 pixels, 24 bits, a lens
circle on grey. Usage: make_toolbox_bitmap.py OUT.bmp"""

import struct
import sys

W, H = 16, 15


def pixel(x, y):
    dx, dy = x - 7.5, y - 7.0
    d2 = dx * dx + dy * dy
    if d2 <= 3.0:
        return (255, 255, 255)
    if d2 <= 30.0:
        return (40, 40, 40)
    if d2 <= 42.0:
        return (0, 120, 215)
    return (192, 192, 192)


def main(out):
    row_bytes = (W * 3 + 3) & ~3
    rows = []
    for y in range(H - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(bits), 0, 0, 14 + len(header))
    with open(out, "wb") as f:
        f.write(file_header + header + bits)


if __name__ == "__main__":
    main(sys.argv[1])
