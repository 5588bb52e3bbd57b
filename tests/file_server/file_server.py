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
    GET /redirect/CODE?to=URL
                           a redirect with that status to URL (as given, unescaped)
    GET /hops/N            N redirects in a row (relative: /hops/N-1, ... /gen/16)
    GET /silent            reads the request and never answers

Every request line is appended to DIR/requests.log.
"""

import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import server_process  # noqa: E402  (tests/support)

LOOPBACK = "127.0.0.1"
SERVER_LIFETIME_S = 3 * 3600  # the server ends by itself (a whole test run on a busy machine)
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

        def redirect(self, code, location):
            self.send_response(code)
            self.send_header("Location", location)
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
                if parts[:1] == ["redirect"] and len(parts) == 2:
                    query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                    return self.redirect(int(parts[1]), query.get("to", [""])[0])
                if parts[:1] == ["hops"] and len(parts) == 2:
                    n = int(parts[1])
                    return self.redirect(302, "/hops/%d" % (n - 1) if n > 1 else "/gen/16")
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


class Server(ThreadingHTTPServer):
    # Tests running side by side connect at once (a redirect chain is one
    # connection a hop): the default backlog of 5 refuses some of them.
    request_queue_size = 128


def serve(state):
    os.makedirs(os.path.join(state, "root"), exist_ok=True)
    server = Server((LOOPBACK, 0), make_handler(state))
    server.daemon_threads = True

    def watchdog():
        time.sleep(SERVER_LIFETIME_S)
        os._exit(0)

    threading.Thread(target=watchdog, daemon=True).start()
    server_process.write_port(os.path.join(state, "port"), server.server_address[1])
    server.serve_forever()


def start(state):
    return server_process.start(__file__, state, "file server", show_log=False)


def main(argv):
    return server_process.main(argv, __doc__, start, serve)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
