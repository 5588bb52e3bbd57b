#!/usr/bin/python3
"""Drives of the tests' own in a build tree's Wine prefix.

    test_drives.py start BUILD   map the drive letters below to folders of
                                 BUILD/test-drives (made empty)
    test_drives.py stop BUILD    remove the mappings and the folders

Tests of recordings that lie on more than one drive (a restart mid-hour
splits an hour over two) need real drives: Wine takes a drive letter from
a link in the prefix's "dosdevices" folder, read at every path lookup. The
letters are ones the prefix does not use; a letter mapped elsewhere is never
touched.

Drives "R:" and "S:" are filesystems of their own (tmpfs mounts of the
sizes in MOUNTED_MB on their folders; this needs root, as the tests run in
CI). "R:" is small: packs and backups that do not fit on their destination
fill it for real. "S:" is simply another drive: a file moved there from
the temporary folder is copied, not renamed. Without root both are plain
folders, and the tests that need them say so.
"""
import glob
import os
import shutil
import subprocess
import sys

LETTERS = ("p", "q", "r", "s")
# Letters with a filesystem of their own, and its size.
MOUNTED_MB = {"r": 16, "s": 256}


def mount_drive(target, megabytes):
    """A filesystem of that size on the folder; False when it cannot be."""
    if os.path.ismount(target):
        return True
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm,mode=0777" % megabytes, "zentri-test-drive",
                           target], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        print("test_drives: no drive of its own at %s: %s" % (target, done.stderr.decode(errors="replace").strip()),
              file=sys.stderr)
        return False
    return True


def unmount(target):
    if os.path.ismount(target):
        subprocess.run(["umount", target], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def paths(build):
    """The dosdevices folders of every Wine environment of the build (the
    drives are the same folders in each), and the drives' folder."""
    envs = [os.path.join(build, "wine-env")]
    envs += sorted(glob.glob(os.path.join(build, "wine-env-[0-9]")))
    return [os.path.join(env, "prefix", "dosdevices") for env in envs], os.path.join(build, "test-drives")


def start(build):
    devices_list, base = paths(build)
    for devices in devices_list:
        if not os.path.isdir(devices):
            sys.exit("test_drives: no Wine prefix at %s" % devices)
    for letter in LETTERS:
        target = os.path.join(base, letter)
        for devices in devices_list:
            link = os.path.join(devices, letter + ":")
            if os.path.lexists(link) and os.path.realpath(link) != os.path.realpath(target):
                sys.exit("test_drives: %s is mapped elsewhere" % link)
        unmount(target)
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        if letter in MOUNTED_MB:
            mount_drive(target, MOUNTED_MB[letter])
        for devices in devices_list:
            link = os.path.join(devices, letter + ":")
            if not os.path.lexists(link):
                os.symlink(target, link)


def stop(build):
    devices_list, base = paths(build)
    for letter in LETTERS:
        target = os.path.join(base, letter)
        for devices in devices_list:
            link = os.path.join(devices, letter + ":")
            if os.path.islink(link) and os.path.realpath(link) == os.path.realpath(target):
                os.unlink(link)
        unmount(target)
        shutil.rmtree(target, ignore_errors=True)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[2])
    (start if sys.argv[1] == "start" else stop)(build)


if __name__ == "__main__":
    main()
