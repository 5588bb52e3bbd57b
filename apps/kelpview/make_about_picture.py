#!/usr/bin/env python3
"""Draws the viewer's about picture "AboutDlg" (370 by 370, 24-bit BMP)."""
import math
import struct
import sys

W = H = 370


def colour(x, y):
    # Dark blue to teal from the top, a light ring around the title area.
    t = y / (H - 1)
    r, g, b = int(20 + 10 * t), int(40 + 90 * t), int(90 + 60 * t)
    d = math.hypot(x - W / 2, y - 62)
    if 38 <= d <= 46:
        r, g, b = 230, 235, 240
    return r, g, b


def main(path):
    row_bytes = (W * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(H - 1, -1, -1):
        row = bytearray()
        for x in range(W):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    with open(path, "wb") as f:
        f.write(file_header + header + pixels)


if __name__ == "__main__":
    main(sys.argv[1])
