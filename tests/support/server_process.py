"""The lifetime of a loopback test server started as a ctest fixture.

A server script is run as "SCRIPT start|stop|serve --state DIR": start runs
"SCRIPT serve" detached and waits for it to write DIR/port, stop ends the
process named in DIR/pid and removes its state files. The scripts put
tests/support on their import path to use this module.
"""

import os
import signal
import subprocess
import sys
import threading
import time
from http.server import ThreadingHTTPServer

LOOPBACK = "127.0.0.1"


def pid_alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def write_port(path, port):
    """Writes the port number to path in one step: a reader never sees half."""
    with open(path + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.replace(path + ".tmp", path)


def stop(state, also_remove=lambda name: False):
    """Ends the server of state (SIGTERM, SIGKILL after 5 s) and removes its
    pid and port files, and every file of state also_remove(name) accepts."""
    pid_file = os.path.join(state, "pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        pid = 0
    if pid > 0 and pid_alive(pid):
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            if not pid_alive(pid):
                break
            time.sleep(0.1)
        else:
            os.kill(pid, signal.SIGKILL)
    for name in os.listdir(state) if os.path.isdir(state) else []:
        if name in ("pid", "port") or also_remove(name):
            try:
                os.remove(os.path.join(state, name))
            except OSError:
                pass


def start(script, state, title, tries=300, show_log=True, also_remove=lambda name: False):
    """Starts "script serve --state state" detached and waits (tries x 0.1 s)
    for its port file; prints "<title> on 127.0.0.1:PORT". Returns the exit
    code of the start command."""
    os.makedirs(state, exist_ok=True)
    stop(state, also_remove)
    log = open(os.path.join(state, "server.log"), "wb")
    # A session of its own and no pipe of the caller's: ctest must not wait
    # on the server's output.
    child = subprocess.Popen([sys.executable, os.path.abspath(script), "serve", "--state", state],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             start_new_session=True, close_fds=True)
    with open(os.path.join(state, "pid"), "w") as f:
        f.write("%d\n" % child.pid)
    port_file = os.path.join(state, "port")
    for _ in range(tries):
        if os.path.exists(port_file):
            with open(port_file) as f:
                print("%s on %s:%s" % (title, LOOPBACK, f.read().strip()))
            return 0
        if child.poll() is not None:
            break
        time.sleep(0.1)
    if show_log:
        with open(os.path.join(state, "server.log"), "rb") as f:
            sys.stderr.write(f.read().decode("utf-8", "replace"))
    sys.stderr.write("%s did not start\n" % title)
    stop(state, also_remove)
    return 1


def serve_control(state, handler, owner, lifetime_s, idle_s, queue_size, end_children):
    """Runs a control server on a free loopback port until SIGTERM, or until
    it has run lifetime_s, or owner.last_request is idle_s old; each ending
    calls end_children() first. Writes the port to state/port once listening."""
    ThreadingHTTPServer.request_queue_size = queue_size
    httpd = ThreadingHTTPServer((LOOPBACK, 0), handler)
    httpd.daemon_threads = True
    started = time.monotonic()

    def end(*args):
        end_children()
        os._exit(0)

    def watchdog():
        while True:
            time.sleep(5)
            now = time.monotonic()
            if now - started > lifetime_s or now - owner.last_request > idle_s:
                end()

    threading.Thread(target=watchdog, daemon=True).start()
    signal.signal(signal.SIGTERM, end)
    write_port(os.path.join(state, "port"), httpd.server_address[1])
    httpd.serve_forever()


def main(argv, usage, start_state, serve_state, stop_state=stop):
    """The "start|stop|serve --state DIR" command line of a server script."""
    if len(argv) != 4 or argv[2] != "--state" or argv[1] not in ("start", "stop", "serve"):
        sys.stderr.write(usage)
        return 2
    state = os.path.abspath(argv[3])
    if argv[1] == "start":
        return start_state(state)
    if argv[1] == "stop":
        stop_state(state)
        return 0
    os.makedirs(state, exist_ok=True)
    serve_state(state)
    return 0
