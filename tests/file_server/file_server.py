#!/usr/bin/python3
"""A loopback HTTP file server for the browser control's tests (127.0.0.1 only).

    file_server.py start --state DIR   start a detached server, write DIR/port
    file_server.py stop --state DIR    stop it
    file_server.py serve --state DIR   run the server in the foreground

It serves the files below DIR/root (tests write their pages and camera files
there through Wine's Z: drive, each test in a folder of its own), and made-up
bodies:

    GET /gen/N             N bytes of a fixed pattern, with Content-Length
    GET /gen-nolength/N    the same without Content-Length (HTTP/1.0, ends at close)
    GET /gen-lie/N/M       declares Content-Length M, sends N bytes
    GET /status/CODE       an empty reply with that status
    GET /silent            reads the request and never answers

Every request line is appended to DIR/requests.log.
"""

import os
import signal
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOOPBACK = "127.0.0.1"
SERVER_LIFETIME_S = 1800
CHUNK = 65536


def pattern(n):
    block = bytes((i * 131 + (i >> 9)) & 0xFF for i in range(CHUNK))
    full, rest = divmod(n, CHUNK)
    for _ in range(full):
        yield block
    if rest:
        yield block[:rest]


def make_handler(state):
    root = os.path.realpath(os.path.join(state, "root"))
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def body(self, n, length=None, close=False):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if length is not None:
                self.send_header("Content-Length", str(length))
            if close:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            try:
                for block in pattern(n):
                    self.wfile.write(block)
            except OSError:
                pass

        def empty(self, code):
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            with log_lock:
                with open(os.path.join(state, "requests.log"), "a") as f:
                    f.write(self.requestline + "\n")
            path = urllib.parse.urlsplit(self.path).path
            parts = [p for p in path.split("/") if p]
            try:
                if parts[:1] == ["gen"] and len(parts) == 2:
                    n = int(parts[1])
                    return self.body(n, n)
                if parts[:1] == ["gen-nolength"] and len(parts) == 2:
                    self.protocol_version = "HTTP/1.0"
                    return self.body(int(parts[1]), None, True)
                if parts[:1] == ["gen-lie"] and len(parts) == 3:
                    return self.body(int(parts[1]), int(parts[2]), True)
                if parts[:1] == ["status"] and len(parts) == 2:
                    return self.empty(int(parts[1]))
                if parts == ["silent"]:
                    time.sleep(60)
                    return None
            except ValueError:
                return self.empty(400)
            local = os.path.realpath(os.path.join(root, urllib.parse.unquote(path).lstrip("/")))
            if not local.startswith(root + os.sep) or not os.path.isfile(local):
                return self.empty(404)
            with open(local, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return None

    return Handler


def serve(state):
    os.makedirs(os.path.join(state, "root"), exist_ok=True)
    server = ThreadingHTTPServer((LOOPBACK, 0), make_handler(state))
    server.daemon_threads = True

    def watchdog():
        time.sleep(SERVER_LIFETIME_S)
        os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    port_file = os.path.join(state, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


def pid_alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def stop(state):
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
    for name in ("pid", "port"):
        try:
            os.remove(os.path.join(state, name))
        except OSError:
            pass


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)
    log = open(os.path.join(state, "server.log"), "wb")
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--state", state],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             start_new_session=True, close_fds=True)
    with open(os.path.join(state, "pid"), "w") as f:
        f.write("%d\n" % child.pid)
    port_file = os.path.join(state, "port")
    for _ in range(300):
        if os.path.exists(port_file):
            with open(port_file) as f:
                print("file server on %s:%s" % (LOOPBACK, f.read().strip()))
            return 0
        if child.poll() is not None:
            break
        time.sleep(0.1)
    sys.stderr.write("file server did not start\n")
    stop(state)
    return 1


def main(argv):
    if len(argv) != 4 or argv[2] != "--state" or argv[1] not in ("start", "stop", "serve"):
        sys.stderr.write(__doc__)
        return 2
    state = os.path.abspath(argv[3])
    if argv[1] == "start":
        return start(state)
    if argv[1] == "stop":
        stop(state)
        return 0
    serve(state)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
