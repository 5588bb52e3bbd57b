#!/usr/bin/env python3
"""Draws the background of the ray curve window: a 320 x 320 grid on which
the radius polynomial of the fisheye correction is plotted (picture radius
across, lens angle up). Written as a packed 24-bit DIB (header and
bottom-up rows, no file header) for the core's "Curve" resource.

    make_curve.py OUTPUT_FILE
"""
import struct
import sys

SIDE = 320
PAPER = (250, 250, 240)   # blue, green, red
GRID = (215, 215, 205)
AXIS = (120, 120, 120)


def main():
    out = sys.argv[1]
    rows = []
    for y in range(SIDE):          # y counts from the bottom
        row = bytearray()
        for x in range(SIDE):
            colour = PAPER
            if x % 32 == 0 or y % 32 == 0:
                colour = GRID
            if x == 0 or y == 0 or x == SIDE - 1 or y == SIDE - 1:
                colour = AXIS
            row += bytes(colour)
        rows.append(bytes(row))
    header = struct.pack('<IiiHHIIiiII', 40, SIDE, SIDE, 1, 24, 0, SIDE * SIDE * 3, 0, 0, 0, 0)
    with open(out, 'wb') as f:
        f.write(header)
        for row in rows:
            f.write(row)


if __name__ == '__main__':
    main()
