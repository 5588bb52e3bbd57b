#!/usr/bin/python3
"""A loopback HTTP camera for the capture tests (127.0.0.1 only).

    loopback_camera.py start --state DIR   start a detached server, write DIR/port
    loopback_camera.py stop --state DIR    stop it
    loopback_camera.py serve --state DIR   run the server in the foreground
    loopback_camera.py demo --state DIR [--port P]
                                           a demo camera in the foreground: one
                                           server-push camera on 127.0.0.1:P
                                           (DIR/camera_port) streaming a turning
                                           fisheye scene, until stopped

The server has a control port (its number in DIR/port). A test asks it for
cameras, each a listener of its own with its own behaviour, so tests running
in parallel never share a camera:

    GET /new?<options>     -> "id=N\\nport=P\\n": a new camera
    GET /open?id=N         the camera's reserved port starts listening
    GET /close?id=N        the camera stops listening and drops its connections
    GET /stats?id=N        -> "key=value" lines, and one "request=<hex>" line
                              for every request the camera received
    GET /frames            -> "count=N\\n"
    GET /frame?i=N         -> the bytes of picture N (as served: pad= and
                              corrupt= apply when given)
    GET /ffmpeg?<options>  -> "port=P\\n": a camera of another make: Debian's
                              ffmpeg serving pictures as multipart MJPEG over
                              chunked HTTP/1.1 on 127.0.0.1:P; it serves one
                              client and ends (options: frames=, fps=N,
                              boundary=TAG, announce=1 to name the boundary
                              in the reply's Content-Type)

The pictures are JPEGs made by the ffmpeg command when the server starts:
0 to 3 640x480, 4 1280x960, 5 320x240, 6 a 12-megapixel one (4000x3000),
7 and 8 960x960 fisheye-like pictures: a plain disc of radius 470 in the
middle, on black, in two shades of light blue.

Camera options (all optional):
    mode=push|single|login   multipart server push (default); one JPEG per
                             request; a 128-byte login block followed by
                             back-to-back JPEGs
    port=P                   listen on this port instead of a free one
    refuse=1                 reserve a port but refuse connections until /open
    silent=1                 accept connections and read requests, never answer
    auth=user:pass           require this HTTP Basic account (login mode: the
                             account in the login block)
    frames=0,1,2             pictures sent in turn (default all 640x480 ones)
    interval=MS              pause between parts (default 5)
    fps=N                    parts at N a second on a fixed schedule (in place
                             of interval)
    chunked=1                an HTTP/1.1 reply whose body is chunked: every
                             write of the camera is one chunk
    chunk=N                  ... cut further into chunks of at most N bytes
    head_piece=K             the reply head written in two pieces, split at K
    pad=N                    every picture padded to N bytes with comment
                             segments (still a valid JPEG)
    corrupt=1                every picture made undecodable (its frame
                             header names a size of 0 x 0)
    keepalive=1              a refused request is answered with HTTP/1.1 401
                             and the connection stays open for the next
    status=N                 every request answered with status N and no body
  push:
    declared=TEXT            boundary named in the reply header ("" for none)
    sep=TEXT                 bytes written before each part; "jpeg" for none
                             (parts are then plain JPEGs); default "--" + declared
    headers=0|1              part headers after the separator (default 1)
    split=K                  split the write of every part at byte K of its
                             separator (or of the JPEG start with sep=jpeg)
    split_in=jpeg|head       count K from the part's JPEG start, or from its
                             part header, instead
    garbage=N                N random bytes before the first part
    stall_after=N            stop sending after N parts, keep the connection
    stall_mid=N              send half of part N, then stop sending
    close_mid=N              send half of part N, then close
    oversize=N               part N is 17,000,000 bytes without any separator
    fault_once=1             faults only on the first connection
    endless=1                the connection lasts until the client goes
    wait_request=0           start pushing on connect, without a request
  single:
    length=auto|none|TEXT    Content-Length value (default the real length)
    length_name=TEXT         header name (default Content-Length)
    body=N                   send only the first N bytes of the picture
    split=K                  with chunked=1: the body in two chunks, split at
                             byte K of the picture
    head_split=1             send the header, pause, then the body
    piece=N                  send the body in N-byte pieces with pauses
    closing=1                no Content-Length; the picture ends at close
    huge=1                   the picture is 17,000,000 bytes (a JPEG start and
                             filler)
"""

import base64
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import server_process  # noqa: E402  (tests/support)

LOOPBACK = "127.0.0.1"
CONNECTION_LIMIT_S = 60     # no connection lives longer
SERVER_LIFETIME_S = 3 * 3600  # the server ends by itself (a whole test run on a busy machine)
SERVER_IDLE_S = 3600        # ... or after this long without a control request
SETUP_PATHS = ("/SetMultimedia.cgi", "/cgi-bin/cmd/encoder", "/vb.htm", "/admin.cgi")


DEMO_FRAMES = 240          # one turn of the demo scene
DEMO_SIZE = 960            # the demo fisheye picture is DEMO_SIZE square
DEMO_FOV = 200             # degrees the demo lens sees (the horizon inside its circle)
DEMO_INTERVAL_MS = 125     # 8 pictures a second: a turn in 30 seconds
DEMO_VERSION = "2"         # made anew when the scene changes
CHART_WIDTH, CHART_HEIGHT = 2880, 1440   # the scene, 8 pixels a degree
FONTS = ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")


def demo_chart_filter(font):
    """An equirectangular scene a person can judge dewarping by: sky above a
    black horizon, a brick wall band lettered "ZENTRI 360", a lawn with
    compass bearings, white posts every 30 degrees and dark lines every 10
    (all vertical in the world, so straight in every view)."""
    deg = CHART_WIDTH // 360
    horizon = CHART_HEIGHT // 2
    box = "drawbox=x=%d:y=%d:w=%d:h=%d:color=%s:t=fill"
    parts = [box % (0, horizon, CHART_WIDTH, horizon, "0x5d6b45"),
             box % (0, horizon, CHART_WIDTH, 12 * deg, "0x8a4b32")]
    parts += [box % (k * 10 * deg - 1, horizon + 12 * deg, 3, horizon, "0x2b3320") for k in range(36)]
    parts += [box % (k * 30 * deg - 6, horizon - 20 * deg, 12, horizon + 20 * deg, "0xf0f0f0") for k in range(12)]
    parts.append(box % (0, horizon - 8, CHART_WIDTH, 14, "0x101010"))
    text = ("drawtext=fontfile=%s:text='%s':fontsize=%d:fontcolor=%s:borderw=3:bordercolor=black:"
            "x=%d-tw/2:y=%d")
    bearings = ["N", "030", "060", "E", "120", "150", "S", "210", "240", "W", "300", "330"]
    parts += [text % (font, b, 64, "white", k * 30 * deg + 15 * deg, horizon + 22 * deg)
              for k, b in enumerate(bearings)]
    parts += [text % (font, "ZENTRI 360", 56, "yellow", k * 60 * deg + 30 * deg, horizon + 3 * deg)
              for k in range(6)]
    return ",".join(parts)


def make_demo_frames(folder):
    """A fisheye camera on a ceiling looking down into a turning scene: the
    scene scrolled a step per picture and projected (equidistant, DEMO_FOV
    degrees) into a circle on black. Made once and kept in folder."""
    os.makedirs(folder, exist_ok=True)
    names = [os.path.join(folder, "demo%03d.jpg" % (n + 1)) for n in range(DEMO_FRAMES)]
    stamp = os.path.join(folder, "version")
    try:
        with open(stamp) as f:
            made = f.read().strip() == DEMO_VERSION
    except OSError:
        made = False
    if not made or not all(os.path.exists(n) for n in names):
        font = next((f for f in FONTS if os.path.exists(f)), None)
        if font is None:
            raise OSError("no DejaVu font for the demo scene (Debian package fonts-dejavu-core)")
        run = lambda args: subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"] + args,
                                          check=True, stdin=subprocess.DEVNULL)
        chart = os.path.join(folder, "chart.png")
        mask = os.path.join(folder, "circle.png")
        run(["-f", "lavfi", "-i", "color=c=0x7aa6d6:size=%dx%d" % (CHART_WIDTH, CHART_HEIGHT),
             "-vf", demo_chart_filter(font), "-frames:v", "1", chart])
        centre = (DEMO_SIZE - 1) / 2.0
        run(["-f", "lavfi", "-i",
             "color=white:size=%dx%d,format=gray,geq=lum='if(lt(hypot(X-%g\\,Y-%g)\\,%d)\\,255\\,0)'"
             % (DEMO_SIZE, DEMO_SIZE, centre, centre, DEMO_SIZE // 2 - 2),
             "-frames:v", "1", mask])
        run(["-loop", "1", "-i", chart, "-loop", "1", "-i", mask, "-filter_complex",
             "[0]scroll=h=%g,v360=input=equirect:output=fisheye:h_fov=%d:v_fov=%d:pitch=-90:w=%d:h=%d,"
             "format=gbrp[f];[1]format=gbrp[m];[f][m]blend=all_mode=multiply:shortest=1,format=yuvj420p"
             % (1.0 / DEMO_FRAMES, DEMO_FOV, DEMO_FOV, DEMO_SIZE, DEMO_SIZE),
             "-frames:v", str(DEMO_FRAMES), "-q:v", "5", os.path.join(folder, "demo%03d.jpg")])
        with open(stamp, "w") as f:
            f.write(DEMO_VERSION + "\n")
    frames = []
    for name in names:
        with open(name, "rb") as f:
            frames.append(f.read())
    return frames


def make_frames(folder):
    """Pictures from a real encoder: four 640x480 ones, one 1280x960, one
    320x240, a 12-megapixel one (a few megabytes: a grainy test card) and two
    960x960 discs."""
    specs = [("testsrc", "640x480", t, "", 5) for t in (0, 1, 2, 3)]
    specs += [("testsrc2", "1280x960", 0, "", 5), ("testsrc", "320x240", 5, "", 5),
              ("testsrc2", "4000x3000", 0, "noise=alls=24:allf=t", 3)]
    frames = []
    for n, (source, size, second, vf, quality) in enumerate(specs):
        path = os.path.join(folder, "frame%d.jpg" % n)
        subprocess.run(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
             "-i", "%s=size=%s:rate=1" % (source, size), "-ss", str(second)]
            + (["-vf", vf] if vf else [])
            + ["-frames:v", "1", "-q:v", str(quality), path],
            check=True, stdin=subprocess.DEVNULL)
        with open(path, "rb") as f:
            frames.append(f.read())
    for n, shade in ((7, (122, 166, 214)), (8, (110, 150, 200))):
        path = os.path.join(folder, "frame%d.jpg" % n)
        disc = "if(lt(hypot(X-479.5,Y-479.5),470),%d,0)"
        subprocess.run(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
             "-i", "color=c=black:size=960x960:rate=1",
             "-vf", "format=rgb24,geq=r='%s':g='%s':b='%s'" % tuple(disc % c for c in shade),
             "-frames:v", "1", "-q:v", "3", path],
            check=True, stdin=subprocess.DEVNULL)
        with open(path, "rb") as f:
            frames.append(f.read())
    return frames


def pad_picture(picture, size):
    """The picture with comment segments after its first segment (the JFIF
    header that begins a camera's pictures stays first), size bytes in all
    (at least 4 more than it had)."""
    extra = size - len(picture)
    if extra < 4:
        return picture
    at = 2
    if picture[2:3] == b"\xff" and len(picture) > 6:
        at = 4 + int.from_bytes(picture[4:6], "big")
    segments = []
    while extra > 0:
        n = min(extra, 65537)
        if extra - n in (1, 2, 3):
            n -= 4
        segments.append(b"\xff\xfe" + (n - 2).to_bytes(2, "big") + b"c" * (n - 4))
        extra -= n
    return picture[:at] + b"".join(segments) + picture[at:]


def corrupt_picture(picture):
    """The picture with the size in its frame header (SOF0) set to 0 x 0: a
    decoder rejects it."""
    at = picture.find(b"\xff\xc0")
    if at < 0:
        return picture
    return picture[:at + 5] + b"\0\0\0\0" + picture[at + 9:]


class Out:
    """What a camera writes on a connection: plain, or as chunks of a chunked
    body (each write one chunk, or chunks of at most `chunk` bytes)."""

    def __init__(self, conn, chunked=False, chunk=0):
        self.conn = conn
        self.chunked = chunked
        self.chunk = chunk

    def write(self, data):
        if not data:
            return
        if not self.chunked:
            self.conn.sendall(data)
            return
        step = self.chunk if self.chunk > 0 else len(data)
        for at in range(0, len(data), step):
            piece = data[at: at + step]
            self.conn.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")

    def end(self):
        if self.chunked:
            self.conn.sendall(b"0\r\n\r\n")


class Camera:
    def __init__(self, server, cid, options):
        self.server = server
        self.id = cid
        self.o = options
        self.lock = threading.Lock()
        self.connections = 0
        self.open_connections = 0
        self.unauthorized = 0
        self.parts_sent = 0
        self.stalled = 0
        self.requests = []
        self.sockets = set()
        self.listener = None
        self.closed = False
        want = int(self.opt("port", "0"))
        # A refusing camera keeps its port bound but not listening: the port
        # stays its own and connections to it are refused.
        self.reserved = None
        if self.opt("refuse") == "1":
            self.reserved = socket.socket()
            self.reserved.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.reserved.bind((LOOPBACK, want))
            self.port = self.reserved.getsockname()[1]
        else:
            self.port = self.listen(want)

    def opt(self, key, default=""):
        return self.o.get(key, default)

    def int_opt(self, key, default=-1):
        v = self.o.get(key)
        return int(v) if v not in (None, "") else default

    def listen(self, port):
        s, self.reserved = self.reserved, None
        if s is None:
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((LOOPBACK, port))
        s.listen(16)
        self.listener = s
        threading.Thread(target=self.accept_loop, args=(s,), daemon=True).start()
        return s.getsockname()[1]

    def open(self):
        self.closed = False
        if self.listener is None:
            self.listen(self.port)

    def close(self):
        with self.lock:
            self.closed = True
            listener, self.listener = self.listener, None
            sockets = list(self.sockets)
        if listener:
            # A thread blocked in accept() keeps a closed socket listening;
            # shutting it down first wakes that thread.
            for end in (lambda: listener.shutdown(socket.SHUT_RDWR), listener.close):
                try:
                    end()
                except OSError:
                    pass
        for c in sockets:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def accept_loop(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            with self.lock:
                self.connections += 1
                self.open_connections += 1
                number = self.connections
                self.sockets.add(conn)
            threading.Thread(target=self.serve_connection, args=(conn, number), daemon=True).start()

    def serve_connection(self, conn, number):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # A send's time limit is its whole length: megabytes to a client on a
        # busy machine may take a while.
        conn.settimeout(CONNECTION_LIMIT_S)
        try:
            mode = self.opt("mode", "push")
            if self.opt("silent") == "1":
                self.read_request(conn)
                self.stall(conn)
            elif mode == "login":
                self.serve_login(conn, number)
            elif mode == "push" and self.opt("wait_request") == "0":
                self.serve_push(conn, number)
            else:
                request = self.read_request(conn)
                if request is not None:
                    self.serve_request(conn, number, request, mode)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass
            with self.lock:
                self.open_connections -= 1
                self.sockets.discard(conn)

    def read_request(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return data or None
            data += chunk
            if len(data) > 65536:
                break
        if data.startswith(b"POST"):
            # The set-up POST carries its form and a line break in separate
            # sends and no length: take what comes within a short while.
            conn.settimeout(0.5)
            try:
                while not data.endswith(b"\r\n") or data.endswith(b"\r\n\r\n"):
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    data += chunk
            except OSError:
                pass
            conn.settimeout(CONNECTION_LIMIT_S)
        with self.lock:
            self.requests.append(data)
        return data

    def authorized(self, request):
        account = self.opt("auth")
        if not account:
            return True
        want = b"Basic " + base64.b64encode(account.encode())
        for line in request.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"authorization" and value.strip() == want:
                return True
        return False

    def serve_request(self, conn, number, request, mode):
        path = request.split(b" ", 2)[1].decode("latin-1") if b" " in request else ""
        if path.startswith(SETUP_PATHS):
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK")
            return
        status = self.int_opt("status")
        if status > 0:
            self.send_head(conn, b"HTTP/1.1 %d Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % status)
            return
        while not self.authorized(request):
            with self.lock:
                self.unauthorized += 1
            if self.opt("keepalive") != "1":
                conn.sendall(b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"loopback\"\r\n"
                             b"Content-Length: 0\r\nConnection: close\r\n\r\n")
                return
            # Kept alive: the connection waits for the next request.
            conn.sendall(b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"loopback\"\r\n"
                         b"Content-Length: 0\r\n\r\n")
            conn.settimeout(CONNECTION_LIMIT_S)
            request = self.read_request(conn)
            if request is None:
                return
        if mode == "single":
            self.serve_single(conn)
        else:
            self.serve_push(conn, number)

    def send_head(self, conn, head):
        k = self.int_opt("head_piece", 0)
        if 0 < k < len(head):
            conn.sendall(head[:k])
            time.sleep(0.03)
            conn.sendall(head[k:])
        else:
            conn.sendall(head)

    def picture_list(self):
        text = self.opt("frames", "0,1,2,3")
        with self.lock:
            cached = getattr(self, "pictures", None)
            if cached is None:
                cached = [self.server.served(int(i), self.o) for i in text.split(",") if i != ""]
                self.pictures = cached
        return cached

    def serve_single(self, conn):
        picture = self.picture_list()[0]
        if self.opt("huge") == "1":
            picture = picture[:20] + b"\x55" * 17000000
        body = picture
        if self.int_opt("body") >= 0:
            body = picture[: self.int_opt("body")]
        chunked = self.opt("chunked") == "1"
        head = (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" if chunked else b"HTTP/1.0 200 OK\r\n")
        head += b"Content-Type: image/jpeg\r\n"
        length = self.opt("length", "auto")
        if self.opt("closing") != "1" and length != "none" and not chunked:
            value = str(len(picture)) if length == "auto" else length
            head += ("%s: %s\r\n" % (self.opt("length_name", "Content-Length"), value)).encode("latin-1")
        head += b"\r\n"
        if self.opt("head_split") == "1":
            conn.sendall(head)
            time.sleep(0.05)
            head = b""
        elif self.int_opt("head_piece", 0) > 0:
            self.send_head(conn, head)
            head = b""
        out = Out(conn, chunked, self.int_opt("chunk", 0))
        piece = self.int_opt("piece")
        split = self.int_opt("split", 0)
        if chunked:
            conn.sendall(head)
            if 0 < split < len(body):
                out.write(body[:split])
                out.write(body[split:])
            else:
                out.write(body)
            out.end()
        elif piece > 0:
            conn.sendall(head)
            for at in range(0, len(body), piece):
                conn.sendall(body[at: at + piece])
                time.sleep(0.002)
        else:
            conn.sendall(head + body)
        conn.shutdown(socket.SHUT_WR)
        # Let the client read to the end before the socket goes.
        conn.settimeout(5)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass

    def serve_push(self, conn, number):
        declared = self.opt("declared", "myboundary")
        chunked = self.opt("chunked") == "1"
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" if chunked else b"HTTP/1.0 200 OK\r\n"
        head += b"Connection: close\r\n"
        if declared:
            head += b"Content-Type: multipart/x-mixed-replace; boundary=" + declared.encode("latin-1") + b"\r\n"
        else:
            head += b"Content-Type: multipart/x-mixed-replace\r\n"
        head += b"\r\n"
        self.send_head(conn, head)
        self.push_parts(conn, number, out=Out(conn, chunked, self.int_opt("chunk", 0)))

    def serve_login(self, conn, number):
        block = b""
        while len(block) < 128:
            chunk = conn.recv(128 - len(block))
            if not chunk:
                return
            block += chunk
        with self.lock:
            self.requests.append(block)
        user = block[:64].rstrip(b"\0").decode("latin-1")
        password = block[64:].rstrip(b"\0").decode("latin-1")
        account = self.opt("auth")
        if account and account != "%s:%s" % (user, password):
            with self.lock:
                self.unauthorized += 1
            return
        conn.sendall(b"LOGIN OK\0")
        time.sleep(0.05)
        self.push_parts(conn, number, plain=True)

    def push_parts(self, conn, number, plain=False, out=None):
        out = out or Out(conn)
        declared = self.opt("declared", "myboundary")
        sep_text = self.opt("sep", "--" + declared if declared else "jpeg")
        jpeg_mode = plain or sep_text == "jpeg"
        separator = b"" if jpeg_mode else sep_text.encode("latin-1")
        with_headers = self.opt("headers", "1") == "1" and not jpeg_mode
        split = self.int_opt("split", 0)
        interval = self.int_opt("interval", 5) / 1000.0
        faults = self.opt("fault_once") != "1" or number == 1
        stall_after = self.int_opt("stall_after") if faults else -1
        stall_mid = self.int_opt("stall_mid") if faults else -1
        close_mid = self.int_opt("close_mid") if faults else -1
        oversize = self.int_opt("oversize") if faults else -1
        garbage = self.int_opt("garbage", 0) if faults else 0
        fps = self.int_opt("fps", 0)
        pictures = self.picture_list()
        started = time.monotonic()
        if garbage > 0:
            out.write(bytes(random.randrange(256) for _ in range(garbage)).replace(b"\xff", b"\x00"))
        n = 0
        endless = self.opt("endless") == "1"
        while endless or (time.monotonic() - started < CONNECTION_LIMIT_S and n < 5000):
            if self.closed:
                return
            if n == stall_after:
                self.stall(conn)
                return
            if n == oversize:
                out.write(b"\x55" * 17000000)
                n += 1
                continue
            picture = pictures[n % len(pictures)]
            part = separator
            if with_headers:
                part += b"\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(picture)
            lead = len(part)
            part += picture + (b"\r\n" if not jpeg_mode else b"")
            if n in (stall_mid, close_mid):
                out.write(part[: lead + len(picture) // 2])
                if n == close_mid:
                    return
                self.stall(conn)
                return
            split_in = self.opt("split_in")
            at = split + (lead if split_in == "jpeg" else len(separator) if split_in == "head" else 0)
            if 0 < split and at < len(part):
                out.write(part[:at])
                time.sleep(0.03)
                out.write(part[at:])
            else:
                out.write(part)
            with self.lock:
                self.parts_sent += 1
            n += 1
            if fps > 0:
                # A schedule, not a pause: the time spent sending counts.
                wait = started + n / fps - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
            elif interval > 0:
                time.sleep(interval)

    def stall(self, conn):
        """Sends nothing more; waits for the client to close (bounded)."""
        with self.lock:
            self.stalled += 1
        conn.settimeout(CONNECTION_LIMIT_S)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass

    def stats(self):
        with self.lock:
            lines = ["id=%d" % self.id, "port=%d" % self.port,
                     "connections=%d" % self.connections,
                     "open=%d" % self.open_connections,
                     "unauthorized=%d" % self.unauthorized,
                     "parts=%d" % self.parts_sent,
                     "stalled=%d" % self.stalled]
            lines += ["request=" + r.hex() for r in self.requests]
        return "\n".join(lines) + "\n"


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something listens on 127.0.0.1:port (read from the kernel's
    table, so that a server of one client is not used up by the probe)."""
    want = ":%04X" % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if len(fields) > 3 and fields[1].endswith(want) and fields[3] == "0A":
                        return True
        except OSError:
            pass
    return False


class Server:
    def __init__(self, state, frames=None):
        self.state = state
        self.frames = frames if frames is not None else make_frames(state)
        self.cameras = {}
        self.children = []
        self.lock = threading.Lock()
        self.last_request = time.monotonic()

    def new_camera(self, options):
        with self.lock:
            cid = len(self.cameras) + 1
            camera = Camera(self, cid, options)
            self.cameras[cid] = camera
        return camera

    def camera(self, query):
        with self.lock:
            return self.cameras.get(int(query.get("id", "0")))

    def served(self, index, options):
        """Picture index as a camera with these options serves it."""
        picture = self.frames[index]
        if options.get("corrupt") == "1":
            picture = corrupt_picture(picture)
        if options.get("pad"):
            picture = pad_picture(picture, int(options["pad"]))
        return picture

    def start_ffmpeg(self, options):
        """Debian's ffmpeg as a camera of another make: the pictures looped as
        multipart MJPEG over chunked HTTP/1.1 to its first client. Returns
        its port once it listens."""
        indexes = [int(i) for i in options.get("frames", "0,1,2,3").split(",") if i != ""]
        boundary = options.get("boundary", "ffmpeg")
        if not boundary.isalnum():
            raise ValueError("boundary")
        fps = int(options.get("fps", "10"))
        clip = os.path.join(self.state, "clip_%s.mjpg" % "_".join(str(i) for i in indexes))
        if not os.path.exists(clip):
            with open(clip + ".tmp", "wb") as f:
                for i in indexes:
                    f.write(self.frames[i])
            os.replace(clip + ".tmp", clip)
        port = free_port()
        command = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1",
                   "-f", "mjpeg", "-framerate", str(fps), "-i", clip, "-c:v", "copy",
                   "-f", "mpjpeg", "-boundary_tag", boundary]
        if options.get("announce") == "1":
            command += ["-content_type", "multipart/x-mixed-replace;boundary=" + boundary]
        command += ["-listen", "1", "http://%s:%d/video.mjpg" % (LOOPBACK, port)]
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, close_fds=True)
        with self.lock:
            self.children.append(child)

        def reap():
            try:
                child.wait(CONNECTION_LIMIT_S)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()

        threading.Thread(target=reap, daemon=True).start()
        for _ in range(200):
            if listening(port):
                return port
            if child.poll() is not None:
                break
            time.sleep(0.05)
        child.kill()
        raise OSError("ffmpeg did not listen")

    def end_children(self):
        with self.lock:
            children = list(self.children)
        for child in children:
            if child.poll() is None:
                child.kill()


def make_handler(server):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def reply(self, body, status=200, kind="text/plain"):
            if isinstance(body, str):
                body = body.encode("latin-1")
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            server.last_request = time.monotonic()
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            try:
                if url.path == "/new":
                    camera = server.new_camera(query)
                    return self.reply("id=%d\nport=%d\n" % (camera.id, camera.port))
                if url.path == "/frames":
                    return self.reply("count=%d\n" % len(server.frames))
                if url.path == "/frame":
                    return self.reply(server.served(int(query["i"]), query), kind="image/jpeg")
                if url.path == "/ffmpeg":
                    return self.reply("port=%d\n" % server.start_ffmpeg(query))
                camera = server.camera(query)
                if camera is None:
                    return self.reply("no such camera\n", 404)
                if url.path == "/open":
                    camera.open()
                    return self.reply("ok\n")
                if url.path == "/close":
                    camera.close()
                    return self.reply("ok\n")
                if url.path == "/stats":
                    return self.reply(camera.stats())
                return self.reply("unknown\n", 404)
            except (OSError, ValueError, KeyError, IndexError) as e:
                return self.reply("error: %s\n" % e, 400)

    return Handler


def serve(state):
    server = Server(state)
    # Many tests ask at once: a long queue of control connections.
    server_process.serve_control(state, make_handler(server), server, SERVER_LIFETIME_S,
                                 SERVER_IDLE_S, 128, server.end_children)


def demo(state, port):
    """One endless server-push camera of the demo scene, in the foreground."""
    server = Server(state, make_demo_frames(os.path.join(state, "demo")))
    camera = server.new_camera({"mode": "push", "port": str(port), "endless": "1",
                                "interval": str(DEMO_INTERVAL_MS),
                                "frames": ",".join(str(n) for n in range(DEMO_FRAMES))})
    signal.signal(signal.SIGTERM, lambda *a: os._exit(0))
    server_process.write_port(os.path.join(state, "camera_port"), camera.port)
    print("demo camera on http://%s:%d/ (%d x %d fisheye of %d degrees, server push)"
          % (LOOPBACK, camera.port, DEMO_SIZE, DEMO_SIZE, DEMO_FOV), flush=True)
    while True:
        time.sleep(3600)


def start(state):
    return server_process.start(__file__, state, "loopback camera", tries=600)


def main(argv):
    if argv[1:2] == ["demo"] and len(argv) in (4, 6) and argv[2] == "--state" and argv[4:5] in ([], ["--port"]):
        state = os.path.abspath(argv[3])
        os.makedirs(state, exist_ok=True)
        demo(state, int(argv[5]) if len(argv) == 6 else 0)
        return 0
    return server_process.main(argv, __doc__, start, serve)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
