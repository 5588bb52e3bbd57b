#!/usr/bin/python3
"""A Windows folder on a small drive of its own, for tests of a full drive.

    small_windows_drive.py run BUILD PROGRAM [ARGS...]
        runs the Windows program (through cmake/wine-run) with the Windows
        folder of the Wine environment it runs in on a small drive of its
        own, and gives it back as it was afterwards
    small_windows_drive.py stop BUILD
        gives back every Windows folder a run left on a small drive (a run
        ended by a time-out)

The Windows folder ("C:\\windows" of the environment's prefix) gets an
overlay whose changes go to a tmpfs of MEGABYTES: the folder's files stay
readable, what is written there fills that drive for real, and all of it
goes when the overlay does, so the prefix's own folder is never written.
Mounting needs root (as the tests run in CI); without it the program runs
with the folder as it is, and the tests that need a small drive say so.
"""
import os
import subprocess
import sys
import time

MEGABYTES = 4
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run")


def environment_id():
    """The Wine environment the program will run in, as cmake/wine-run
    chooses it."""
    chosen = os.environ.get("ZENTRI_WINE_ENV", "")
    if not chosen:
        for group in range(int(os.environ.get("CTEST_RESOURCE_GROUP_COUNT", "0") or 0)):
            if os.environ.get("CTEST_RESOURCE_GROUP_%d" % group) != "wineenv":
                continue
            spec = os.environ.get("CTEST_RESOURCE_GROUP_%d_WINEENV" % group, "")
            chosen = spec.split(",")[0].replace("id:", "")
    return chosen if chosen.isdigit() and len(chosen) == 1 else "0"


def folders(build, env):
    state = os.path.join(build, "wine-env" if env == "0" else "wine-env-" + env)
    windows = os.path.join(state, "prefix", "drive_c", "windows")
    return windows, os.path.join(build, "small-windows-drive", env)


def quiet(*command):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE).returncode == 0


def release(windows, drive):
    for target in (windows, drive):
        if not os.path.ismount(target):
            continue
        for _ in range(50):
            if quiet("umount", target):
                break
            time.sleep(0.1)
        else:
            quiet("umount", "-l", target)
    if os.path.isdir(drive):
        for name in ("upper", "work"):
            path = os.path.join(drive, name)
            if os.path.isdir(path) and not os.path.ismount(drive):
                subprocess.run(["rm", "-rf", path], stdin=subprocess.DEVNULL)
        try:
            os.rmdir(drive)
        except OSError:
            pass


def take(windows, drive):
    """The Windows folder on the small drive; False when it cannot be."""
    release(windows, drive)
    os.makedirs(drive, exist_ok=True)
    if not quiet("mount", "-t", "tmpfs", "-o", "size=%dm,mode=0777" % MEGABYTES, "zentri-windows-drive", drive):
        print("small_windows_drive: no drive of its own (needs root)", file=sys.stderr)
        return False
    os.makedirs(os.path.join(drive, "upper"))
    os.makedirs(os.path.join(drive, "work"))
    options = "lowerdir=%s,upperdir=%s,workdir=%s" % (windows, os.path.join(drive, "upper"),
                                                      os.path.join(drive, "work"))
    if not quiet("mount", "-t", "overlay", "-o", options, "zentri-windows-drive", windows):
        print("small_windows_drive: the Windows folder could not be put on it", file=sys.stderr)
        release(windows, drive)
        return False
    return True


def run(build, command):
    windows, drive = folders(build, environment_id())
    if not os.path.isdir(windows):
        sys.exit("small_windows_drive: no Windows folder at %s" % windows)
    take(windows, drive)
    try:
        return subprocess.run([WINE_RUN, build] + command, stdin=subprocess.DEVNULL).returncode
    finally:
        release(windows, drive)


def stop(build):
    for env in "0123456789":
        windows, drive = folders(build, env)
        if os.path.isdir(drive) or os.path.ismount(windows):
            release(windows, drive)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "run":
        sys.exit(run(os.path.abspath(sys.argv[2]), sys.argv[3:]))
    if len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(os.path.abspath(sys.argv[2]))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
