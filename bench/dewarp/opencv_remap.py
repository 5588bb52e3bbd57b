#!/usr/bin/python3
"""The reference of the dewarping benchmark: OpenCV's remap (bilinear, float
maps, black outside the picture, one thread) on the maps and the source
picture that dewarp_bench --maps wrote, run natively. Prints one line per
map in the form of the product's:

    result KEY BEST_MPS CPU_MPS

BEST_MPS from the best of 30 timed calls, CPU_MPS from this thread's
processor time over 60 calls, as dewarp_bench measures its own renders.
Needs Debian's python3-opencv.

    opencv_remap.py DIR WIDTH HEIGHT OUT_WIDTH OUT_HEIGHT KEY...
"""

import sys
import time

import cv2
import numpy as np


def load_map(path, width, height):
    raw = np.fromfile(path, dtype=np.uint8)
    if raw.size != width * height * 6:
        raise SystemExit("%s: %d bytes, not %d" % (path, raw.size, width * height * 6))
    entries = raw.reshape(height, width, 6)
    coords = entries[:, :, 0:4].copy().view(np.int16).reshape(height, width, 2).astype(np.float32)
    fractions = entries[:, :, 4:6].astype(np.float32) / 256.0
    return coords[:, :, 0] + fractions[:, :, 0], coords[:, :, 1] + fractions[:, :, 1]


def measure(render, megapixels):
    render()
    best = float("inf")
    for _ in range(30):
        t0 = time.perf_counter()
        render()
        best = min(best, time.perf_counter() - t0)
    runs = 60
    c0 = time.thread_time()
    for _ in range(runs):
        render()
    cpu = (time.thread_time() - c0) / runs
    return megapixels / best, megapixels / cpu


def main(argv):
    if len(argv) < 7:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    width, height, out_width, out_height = (int(v) for v in argv[2:6])
    cv2.setNumThreads(1)
    source = np.fromfile(folder + "/source.bgr", dtype=np.uint8).reshape(height, width, 3)
    megapixels = out_width * out_height / 1e6
    out = np.zeros((out_height, out_width, 3), np.uint8)
    print("OpenCV %s remap, one thread (%d threads allowed)" % (cv2.__version__, cv2.getNumThreads()))
    for key in argv[6:]:
        map_x, map_y = load_map("%s/%s.map" % (folder, key), out_width, out_height)

        def render():
            cv2.remap(source, map_x, map_y, cv2.INTER_LINEAR, dst=out, borderMode=cv2.BORDER_CONSTANT,
                      borderValue=(0, 0, 0))

        best, cpu = measure(render, megapixels)
        # The same maps in OpenCV's own fixed-point form, for comparison.
        fixed_xy, fixed_a = cv2.convertMaps(map_x, map_y, cv2.CV_16SC2)

        def render_fixed():
            cv2.remap(source, fixed_xy, fixed_a, cv2.INTER_LINEAR, dst=out, borderMode=cv2.BORDER_CONSTANT,
                      borderValue=(0, 0, 0))

        fixed_best, fixed_cpu = measure(render_fixed, megapixels)
        print("  %-10s float maps %8.1f MP/s (processor time %.1f MP/s); fixed-point maps %8.1f MP/s (%.1f)"
              % (key, best, cpu, fixed_best, fixed_cpu))
        print("result %s %.1f %.1f" % (key, best, cpu))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
