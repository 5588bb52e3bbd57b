#!/usr/bin/env python3
"""Writes the gradients of the gradient table library "QvGrad.DLL": one
binary gradient record per gradient (the bytes of its "GRADIENT"
resource), the resource script that lists them, and the table of titles and
resource names that LoadGradientTable puts into the chooser's list.

    make_gradients.py OUTPUT_FOLDER

A record is 40 header bytes (36 bytes carried as they are, here the title
padded with zeros, then the int32 segment count) and 96 bytes per segment:
doubles left, middle, right, red, green, blue, alpha at the left end and at
the right end, then int32 blend and int32 colouring, all little-endian.
"""
import os
import struct
import sys

LINEAR, CURVED, SINE, SPHERE_UP, SPHERE_DOWN = range(5)
RGB, HSV_UP, HSV_DOWN = range(3)


def seg(left, right, c0, c1, middle=None, blend=LINEAR, colouring=RGB):
    if middle is None:
        middle = (left + right) / 2
    c0 = tuple(c0) + (1.0,) * (4 - len(c0))
    c1 = tuple(c1) + (1.0,) * (4 - len(c1))
    return (left, middle, right, c0, c1, blend, colouring)


def chain(stops, blend=LINEAR, colouring=RGB):
    """Segments between consecutive (position, colour) stops."""
    return [seg(a[0], b[0], a[1], b[1], blend=blend, colouring=colouring)
            for a, b in zip(stops, stops[1:])]


# Title, resource name, segments. Designed for picture overlays and
# false-colour views of surveillance pictures.
GRADIENTS = [
    ("Dawn", "DAWN", [
        seg(0.0, 0.4, (0.05, 0.07, 0.25), (0.55, 0.20, 0.45), blend=SINE),
        seg(0.4, 0.75, (0.55, 0.20, 0.45), (1.00, 0.55, 0.15), middle=0.55),
        seg(0.75, 1.0, (1.00, 0.55, 0.15), (1.00, 0.95, 0.70), blend=CURVED, middle=0.82),
    ]),
    ("Thermal", "THERMAL", chain([
        (0.0, (0.0, 0.0, 0.0)),
        (0.25, (0.25, 0.0, 0.55)),
        (0.5, (0.85, 0.05, 0.10)),
        (0.75, (1.0, 0.80, 0.0)),
        (1.0, (1.0, 1.0, 1.0)),
    ])),
    ("Hue Wheel", "HUEWHEEL", [
        seg(0.0, 1.0, (1.0, 0.0, 0.0), (1.0, 0.0, 0.0), colouring=HSV_UP),
    ]),
    ("Aurora", "AURORA", [
        seg(0.0, 1.0, (0.10, 0.90, 0.40), (0.55, 0.15, 0.85), colouring=HSV_DOWN, blend=SINE),
    ]),
    ("Sea Depth", "SEADEPTH", [
        seg(0.0, 0.6, (0.55, 0.95, 0.90), (0.05, 0.45, 0.65), blend=SPHERE_DOWN),
        seg(0.6, 1.0, (0.05, 0.45, 0.65), (0.01, 0.05, 0.20), blend=SPHERE_UP),
    ]),
    ("Steel", "STEEL", [
        seg(0.0, 0.3, (0.35, 0.37, 0.40), (0.85, 0.87, 0.90), blend=SPHERE_UP),
        seg(0.3, 0.5, (0.85, 0.87, 0.90), (0.50, 0.52, 0.55), blend=SPHERE_DOWN),
        seg(0.5, 0.8, (0.50, 0.52, 0.55), (0.95, 0.96, 0.98), blend=SPHERE_UP),
        seg(0.8, 1.0, (0.95, 0.96, 0.98), (0.30, 0.32, 0.35), blend=CURVED, middle=0.9),
    ]),
    ("Fade Out", "FADEOUT", [
        seg(0.0, 1.0, (1.0, 1.0, 1.0, 1.0), (1.0, 1.0, 1.0, 0.0)),
    ]),
    ("Night Vision", "NIGHTVISION", chain([
        (0.0, (0.0, 0.05, 0.0)),
        (0.6, (0.10, 0.75, 0.15)),
        (1.0, (0.85, 1.0, 0.80)),
    ], blend=CURVED)),
]


def record(title, segments):
    head = title.encode("ascii")[:35].ljust(36, b"\0")
    out = bytearray(head + struct.pack("<i", len(segments)))
    for left, middle, right, c0, c1, blend, colouring in segments:
        out += struct.pack("<11d2i", left, middle, right, *c0, *c1, blend, colouring)
    assert len(out) == 40 + 96 * len(segments)
    return bytes(out)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rc = ["// Made by make_gradients.py.\n"]
    table = ["// Made by make_gradients.py: title, resource name.\n"]
    for title, name, segments in GRADIENTS:
        file_name = name.lower() + ".grad"
        write_if_changed(os.path.join(folder, file_name), record(title, segments))
        rc.append('%s GRADIENT "%s"\n' % (name, file_name))
        table.append('{"%s", "%s"},\n' % (title, name))
    write_if_changed(os.path.join(folder, "gradients.rc"), "".join(rc).encode())
    write_if_changed(os.path.join(folder, "gradient_table.inc"), "".join(table).encode())


if __name__ == "__main__":
    main()
