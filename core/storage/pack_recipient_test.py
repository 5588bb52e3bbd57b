#!/usr/bin/python3
"""A DVR pack handed to a machine that has no recordings.

    pack_recipient_test.py BUILD

Records the loopback camera through the product and packs the recording
(pack_recipient_helper record, in the build's own Wine prefix), then plays
the part of the recipient: a Wine prefix of its own with no recordings and
a display of its own, where the pack is put into a fresh folder and started
as a person would start it. It must extract itself and start its player,
the player must show a frame of the packed recording on the screen
(pack_recipient_helper check, on the recipient's desktop), and no
"ZENTRIDVR" folder may appear on the recipient's drives.

The recipient's prefix is made once per build tree (build/pack-recipient)
and kept; every run starts it without any "ZENTRIDVR" folder and removes
what it put there. Exit code 0 when all held.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

WINE = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else shutil.which("wine64")
SERVER = "/usr/lib/wine/wineserver64" if os.path.exists("/usr/lib/wine/wineserver64") else shutil.which("wineserver")
PREFIX_VERSION = "1"

SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1920x1080"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"z:"="cdrom"
"""


def fail(text):
    print("FAILED: " + text, flush=True)
    sys.exit(1)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(command, env, timeout, what):
    """Runs a command to its end. Its output goes through a file: programs
    it leaves running (Wine's services, a started player) keep what they
    inherited open, and a pipe would never end."""
    print("$ " + " ".join(command), flush=True)
    with tempfile.TemporaryFile() as output:
        try:
            done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired:
            fail(what + ": no end after %d s" % timeout)
        output.seek(0)
        sys.stdout.write(output.read().decode("utf-8", "replace").replace("\r", ""))
        sys.stdout.flush()
    return done.returncode


def detached(command, env):
    """Starts a program that stays (the prefix's server) apart from every
    pipe of the test."""
    subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, timeout=120)


def start_display():
    """A display of the recipient's own: (process, number)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                             "-ac"], pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write)
    number = b""
    deadline = time.time() + 30
    while time.time() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip().isdigit():
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, number.strip().decode()


def recipient_env(prefix, display):
    env = dict(os.environ)
    env.update({"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEARCH": "win64", "DISPLAY": ":" + display,
                "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d", "LC_ALL": "C.UTF-8", "TZ": "UTC"})
    env.pop("WINELOADERNOEXEC", None)
    return env


def prepare_prefix(prefix, env):
    """Makes the recipient's prefix once; Z: (the Linux root) is no fixed
    disk there either, so no test writes into the host's root folder."""
    marker = os.path.join(prefix, ".zentri-recipient")
    if os.path.exists(marker) and open(marker).read().strip() == PREFIX_VERSION:
        return
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    if run([WINE, "wineboot", "-i"], env, 600, "making the recipient's prefix") != 0:
        fail("the recipient's prefix could not be made")
    settings = os.path.join(os.path.dirname(prefix), "settings.reg")
    with open(settings, "w") as f:
        f.write(SETTINGS)
    run([WINE, "regedit", "/S", windows_path(settings)], env, 300, "the recipient's settings")
    # Drive settings are read when the prefix starts.
    detached([SERVER, "-k"], env)
    detached([SERVER, "-w"], env)
    with open(marker, "w") as f:
        f.write(PREFIX_VERSION + "\n")


def recording_folders(prefix):
    """Every "ZENTRIDVR" folder (any letter case) at the root of the
    recipient's drives other than Z:."""
    found = []
    devices = os.path.join(prefix, "dosdevices")
    for letter in sorted(os.listdir(devices)):
        if len(letter) != 2 or letter[1] != ":" or letter == "z:":
            continue
        root = os.path.realpath(os.path.join(devices, letter))
        if not os.path.isdir(root):
            continue
        found += [os.path.join(root, name) for name in os.listdir(root) if name.lower() == "zentridvr"]
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    helper = os.path.join(build, "bin", "pack_recipient_helper.exe")
    wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run")
    exchange = tempfile.mkdtemp(prefix="zentri-pack-")
    xvfb = None
    prefix = os.path.join(build, "pack-recipient", "prefix")
    env = None
    gift = None
    try:
        # The pack, made from a recording of the loopback camera.
        if run([wine_run, build, helper, "record", windows_path(exchange)], dict(os.environ), 600,
               "recording and packing") != 0:
            fail("recording and packing")
        pack = os.path.join(exchange, "gate.exe")
        if not os.path.isfile(pack):
            fail("no pack was made")

        xvfb, display = start_display()
        env = recipient_env(prefix, display)
        prepare_prefix(prefix, env)
        detached([SERVER, "-p"], env)
        # A machine without recordings.
        for folder in recording_folders(prefix):
            print("removing %s left by an earlier run" % folder)
            shutil.rmtree(folder)
        drive_c = os.path.join(prefix, "drive_c")
        gift = os.path.join(drive_c, "gift-" + uuid.uuid4().hex[:8])
        os.makedirs(gift)
        shutil.copy(pack, os.path.join(gift, "gate.exe"))
        gift_windows = "C:\\" + os.path.basename(gift)

        # Started as a person would: it extracts beside itself and starts
        # its player there.
        if run([WINE, gift_windows + "\\gate.exe"], env, 300, "the pack") != 0:
            fail("the pack did not extract")
        extracted = os.path.join(gift, "ZentriDVR")
        names = sorted(os.listdir(extracted)) if os.path.isdir(extracted) else []
        print("extracted: " + ", ".join(names))
        if "DVRZentri.exe" not in names:
            fail("the pack holds no player")
        player = gift_windows + "\\ZentriDVR\\DVRZentri.exe"
        if run([WINE, windows_path(helper), "check", windows_path(exchange), player], env, 300, "the player") != 0:
            fail("the player did not show the packed recording")

        left = recording_folders(prefix)
        if left:
            fail("the pack's player made recording folders: " + ", ".join(left))
        print("the player showed the packed recording and made no recording folder")
    finally:
        if env is not None:
            detached([SERVER, "-k"], env)
        if gift:
            shutil.rmtree(gift, ignore_errors=True)
        if env is not None:
            for folder in recording_folders(prefix):
                shutil.rmtree(folder, ignore_errors=True)
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(exchange, ignore_errors=True)


if __name__ == "__main__":
    main()
