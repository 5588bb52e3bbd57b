#!/usr/bin/python3
"""Misbehaving RTSP cameras for the RTSP capture tests (127.0.0.1 only): a
small RTSP server of our own (RTP over the RTSP connection only) whose
faults a test chooses, and changes while a view watches it. The pictures
are real H.264, H.265 and MPEG-4 made by Debian's ffmpeg on first use and
kept in the state folder (the build tree). Standard library only; run with
/usr/bin/python3.

    faulty_rtsp.py start --state DIR   start a detached controller, write DIR/port
    faulty_rtsp.py stop --state DIR    stop it
    faulty_rtsp.py serve --state DIR   run it in the foreground

Control port (its number in DIR/port), plain HTTP GETs:

    GET /new?<options>         -> "id=N\\nport=P\\nport2=Q\\n": a new camera,
                                  listening on P, and on Q for redirects
    GET /set?id=N&<options>    changes options of a running camera: they
                                  hold from its next request, and "flow" at
                                  once for every session
    GET /stats?id=N            -> "request=PORT METHOD URI|AUTH" for every
                                  request the camera received (AUTH "auth"
                                  when it carried an Authorization header,
                                  else "none"), "connections=PORT N", and
                                  "played=N" video pictures sent in all

Camera options:
    video=KIND     h264 (640x480, 10 pictures a second; the default),
                   big (2560x1920 H.264 at 4 a second whose key pictures
                   hold about 2.5 MB), h265 (320x240), mpeg4 (MPEG-4 part 2,
                   640x480), tiny (H.264 of 8x8 pixels)
    audio=1        a G.711 audio stream beside the video (50 packets a
                   second), which keeps flowing whatever "flow" says
    flow=0         video packets stop (sessions stay up); flow=1 again
    options=silent OPTIONS requests are read and never answered
    describe=huge  DESCRIBE is answered with "Content-Length: 1000000000"
                   and then one byte of the description every 200 ms
    redirect=port  DESCRIBE on P is answered "302 Moved" to the same path
                   on Q; redirect=path: to P with "/moved" put before the
                   path; none (the default) serves on P
    auth=U:P       every request on P and Q but OPTIONS wants this account
                   (HTTP Basic): without it "401 Unauthorized"
"""

import base64
import os
import random
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import server_process  # noqa: E402  (tests/support)

LOOPBACK = "127.0.0.1"
SERVER_LIFETIME_S = 3 * 3600
SERVER_IDLE_S = 3600
SESSION_LIFETIME_S = 900   # no session streams longer
TRICKLE_S = 0.2
TRICKLE_LIMIT_S = 120
MAX_PAYLOAD = 1400
CLIP_SECONDS = 4

# The clips by kind: ffmpeg's input, encoder arguments, pictures a second,
# the output format and the RTP payload name.
CLIPS = {
    "h264": ("testsrc2=size=640x480:rate=10", ["-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "10",
                                                 "-pix_fmt", "yuv420p"], 10, "h264", "H264"),
    "big": ("testsrc2=size=2560x1920:rate=4,noise=alls=12:allf=p",
            ["-c:v", "libx264", "-preset", "ultrafast", "-qp", "18", "-bf", "0", "-g", "8", "-pix_fmt", "yuv420p"],
            4, "h264", "H264"),
    "tiny": ("testsrc2=size=8x8:rate=10", ["-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "10",
                                           "-pix_fmt", "yuv420p"], 10, "h264", "H264"),
    "h265": ("testsrc2=size=320x240:rate=10", ["-c:v", "libx265", "-preset", "ultrafast", "-g", "10",
                                               "-x265-params", "log-level=error:bframes=0", "-pix_fmt", "yuv420p"],
             10, "hevc", "H265"),
    "mpeg4": ("testsrc2=size=640x480:rate=10", ["-c:v", "mpeg4", "-q:v", "4", "-bf", "0", "-g", "10",
                                                "-pix_fmt", "yuv420p"], 10, "m4v", "MP4V-ES"),
}


# --- elementary streams ----------------------------------------------------

def split_start_codes(data):
    """The units of an Annex B stream, without their start codes."""
    units = []
    i = data.find(b"\x00\x00\x01")
    while i >= 0:
        start = i + 3
        j = data.find(b"\x00\x00\x01", start)
        end = len(data) if j < 0 else j
        unit = data[start:end]
        # A four-byte start code leaves a zero at the end of the unit before it.
        if j >= 0 and unit.endswith(b"\x00"):
            unit = unit.rstrip(b"\x00")
        units.append(unit)
        i = j
    return [u for u in units if u]


class Clip:
    """Pictures (lists of units, or whole MPEG-4 pictures) and the stream's
    configuration for its session description."""

    def __init__(self, kind, path):
        self.kind = kind
        _, _, self.fps, _, self.payload_name = CLIPS[kind]
        data = open(path, "rb").read()
        self.pictures = []
        self.fmtp = ""
        if kind == "mpeg4":
            first = data.find(b"\x00\x00\x01\xb6")
            config = data[:first]
            self.fmtp = "profile-level-id=1;config=%s" % config.hex().upper()
            starts = []
            i = first
            while i >= 0:
                starts.append(i)
                i = data.find(b"\x00\x00\x01\xb6", i + 4)
            starts.append(len(data))
            # Each picture is sent whole; the headers go first with the first.
            self.pictures = [[data[a:b]] for a, b in zip(starts, starts[1:])]
            self.pictures[0] = [config + self.pictures[0][0]]
            return
        hevc = kind == "h265"
        units = split_start_codes(data)
        current = []
        params = {}
        for u in units:
            t = (u[0] >> 1) & 0x3F if hevc else u[0] & 0x1F
            if hevc:
                if t in (32, 33, 34):
                    params.setdefault(t, u)
                vcl = t < 32
            else:
                if t in (7, 8):
                    params.setdefault(t, u)
                vcl = t in (1, 5)
            current.append(u)
            if vcl:
                self.pictures.append(current)
                current = []
        b64 = lambda u: base64.b64encode(u).decode()
        if hevc:
            self.fmtp = "sprop-vps=%s;sprop-sps=%s;sprop-pps=%s" % (b64(params[32]), b64(params[33]), b64(params[34]))
        else:
            self.fmtp = "packetization-mode=1;sprop-parameter-sets=%s,%s" % (b64(params[7]), b64(params[8]))

    def payloads(self, picture):
        """The RTP payloads of one picture, in order."""
        out = []
        for unit in picture:
            if self.kind == "mpeg4":
                out += [unit[i:i + MAX_PAYLOAD] for i in range(0, len(unit), MAX_PAYLOAD)]
            elif len(unit) <= MAX_PAYLOAD:
                out.append(unit)
            elif self.kind == "h265":
                t = (unit[0] >> 1) & 0x3F
                head = bytes([(unit[0] & 0x81) | (49 << 1), unit[1]])
                body = unit[2:]
                pieces = [body[i:i + MAX_PAYLOAD] for i in range(0, len(body), MAX_PAYLOAD)]
                for k, piece in enumerate(pieces):
                    fu = t | (0x80 if k == 0 else 0) | (0x40 if k == len(pieces) - 1 else 0)
                    out.append(head + bytes([fu]) + piece)
            else:
                indicator = (unit[0] & 0xE0) | 28
                t = unit[0] & 0x1F
                body = unit[1:]
                pieces = [body[i:i + MAX_PAYLOAD] for i in range(0, len(body), MAX_PAYLOAD)]
                for k, piece in enumerate(pieces):
                    fu = t | (0x80 if k == 0 else 0) | (0x40 if k == len(pieces) - 1 else 0)
                    out.append(bytes([indicator, fu]) + piece)
        return out


# --- one camera ---------------------------------------------------------------

class Camera:
    def __init__(self, controller, cid, options):
        self.controller = controller
        self.id = cid
        self.options = dict(options)
        self.lock = threading.Lock()
        self.requests = []
        self.connections = {}
        self.played = 0
        self.listeners = [self.listen(), self.listen()]
        self.port, self.port2 = (s.getsockname()[1] for s in self.listeners)
        for s in self.listeners:
            threading.Thread(target=self.accept, args=(s,), daemon=True).start()

    @staticmethod
    def listen():
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((LOOPBACK, 0))
        s.listen(16)
        return s

    def option(self, key, default=""):
        with self.lock:
            return self.options.get(key, default)

    def set(self, options):
        with self.lock:
            self.options.update(options)

    def accept(self, listener):
        port = listener.getsockname()[1]
        while True:
            conn, _ = listener.accept()
            with self.lock:
                self.connections[port] = self.connections.get(port, 0) + 1
            threading.Thread(target=Connection(self, conn, port).run, daemon=True).start()

    def note(self, port, method, uri, auth):
        with self.lock:
            self.requests.append("%d %s %s|%s" % (port, method, uri, "auth" if auth else "none"))

    def count_played(self):
        with self.lock:
            self.played += 1

    def stats(self):
        with self.lock:
            lines = ["id=%d" % self.id, "port=%d" % self.port, "port2=%d" % self.port2, "played=%d" % self.played]
            lines += ["request=" + r for r in self.requests]
            lines += ["connections=%d %d" % item for item in sorted(self.connections.items())]
        return "\n".join(lines) + "\n"


class Connection:
    """One client connection: RTSP requests in, replies and interleaved RTP out."""

    def __init__(self, camera, sock, port):
        self.camera = camera
        self.sock = sock
        self.port = port
        self.send_lock = threading.Lock()
        self.buffer = b""
        self.channels = {}   # track -> RTP channel
        self.session = "%08X" % random.getrandbits(32)
        self.playing = threading.Event()
        self.closed = threading.Event()
        self.clip = None

    def send(self, data):
        with self.send_lock:
            self.sock.sendall(data)

    def read_request(self):
        """The next request (method, uri, headers), skipping interleaved
        packets of the client; None when the connection ends."""
        while True:
            while self.buffer.startswith(b"$"):
                if len(self.buffer) < 4:
                    break
                n = struct.unpack(">H", self.buffer[2:4])[0]
                if len(self.buffer) < 4 + n:
                    break
                self.buffer = self.buffer[4 + n:]
            end = self.buffer.find(b"\r\n\r\n")
            if not self.buffer.startswith(b"$") and end >= 0:
                head = self.buffer[:end].decode("latin-1")
                self.buffer = self.buffer[end + 4:]
                lines = head.split("\r\n")
                parts = lines[0].split(" ")
                headers = {}
                for line in lines[1:]:
                    key, _, value = line.partition(":")
                    headers[key.strip().lower()] = value.strip()
                body = int(headers.get("content-length", "0") or 0)
                while len(self.buffer) < body:
                    more = self.sock.recv(65536)
                    if not more:
                        return None
                    self.buffer += more
                self.buffer = self.buffer[body:]
                return parts[0], parts[1] if len(parts) > 1 else "", headers
            more = self.sock.recv(65536)
            if not more:
                return None
            self.buffer += more

    def reply(self, headers, status="200 OK", extra="", body=b""):
        text = "RTSP/1.0 %s\r\nCSeq: %s\r\n%s" % (status, headers.get("cseq", "0"), extra)
        if body:
            text += "Content-Length: %d\r\n" % len(body)
        self.send(text.encode("latin-1") + b"\r\n" + body)

    def authorised(self, headers):
        account = self.camera.option("auth")
        if not account:
            return True
        want = "Basic " + base64.b64encode(account.encode("latin-1")).decode()
        return headers.get("authorization", "") == want

    def run(self):
        try:
            self.serve()
        except OSError:
            pass
        finally:
            self.closed.set()
            try:
                self.sock.close()
            except OSError:
                pass

    def serve(self):
        while True:
            request = self.read_request()
            if request is None:
                return
            method, uri, headers = request
            self.camera.note(self.port, method, uri, "authorization" in headers)
            if method == "OPTIONS" and self.camera.option("options") == "silent":
                continue
            if method != "OPTIONS" and not self.authorised(headers):
                self.reply(headers, "401 Unauthorized", 'WWW-Authenticate: Basic realm="camera"\r\n')
                continue
            if method == "OPTIONS":
                self.reply(headers, extra="Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n")
            elif method == "DESCRIBE":
                if not self.describe(uri, headers):
                    return
            elif method == "SETUP":
                self.setup(uri, headers)
            elif method == "PLAY":
                self.reply(headers, extra="Session: %s\r\nRange: npt=0.000-\r\n" % self.session)
                if not self.playing.is_set():
                    self.playing.set()
                    threading.Thread(target=self.stream, daemon=True).start()
            elif method == "TEARDOWN":
                self.reply(headers, extra="Session: %s\r\n" % self.session)
                self.closed.set()
            else:
                self.reply(headers, extra="Session: %s\r\n" % self.session)

    def describe(self, uri, headers):
        path = urllib.parse.urlsplit(uri).path or "/"
        redirect = self.camera.option("redirect", "none")
        if self.port == self.camera.port and not path.startswith("/moved"):
            if redirect == "port":
                self.reply(headers, "302 Moved Temporarily",
                           "Location: rtsp://%s:%d%s\r\n" % (LOOPBACK, self.camera.port2, path))
                return True
            if redirect == "path":
                self.reply(headers, "302 Moved Temporarily",
                           "Location: rtsp://%s:%d/moved%s\r\n" % (LOOPBACK, self.camera.port, path))
                return True
        if self.camera.option("describe") == "huge":
            self.send(("RTSP/1.0 200 OK\r\nCSeq: %s\r\nContent-Type: application/sdp\r\n"
                       "Content-Length: 1000000000\r\n\r\n" % headers.get("cseq", "0")).encode())
            end = time.monotonic() + TRICKLE_LIMIT_S
            while time.monotonic() < end and not self.closed.is_set():
                self.send(b"v")
                time.sleep(TRICKLE_S)
            return False
        self.clip = self.camera.controller.clip(self.camera.option("video", "h264"))
        audio = self.camera.option("audio") == "1"
        base = "rtsp://%s:%d%s/" % (LOOPBACK, self.port, path.rstrip("/"))
        sdp = ("v=0\r\no=- 1 1 IN IP4 %s\r\ns=Camera\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\na=control:*\r\n"
               "m=video 0 RTP/AVP 96\r\na=rtpmap:96 %s/90000\r\na=fmtp:96 %s\r\na=control:track0\r\n"
               % (LOOPBACK, self.clip.payload_name, self.clip.fmtp))
        if audio:
            sdp += "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:track1\r\n"
        self.reply(headers, extra="Content-Base: %s\r\nContent-Type: application/sdp\r\n" % base,
                   body=sdp.encode())
        return True

    def setup(self, uri, headers):
        transport = headers.get("transport", "")
        if "RTP/AVP/TCP" not in transport:
            self.reply(headers, "461 Unsupported Transport")
            return
        track = 1 if uri.rstrip("/").endswith("track1") else 0
        channel = 2 * track
        for part in transport.split(";"):
            if part.startswith("interleaved="):
                channel = int(part[len("interleaved="):].split("-")[0])
        self.channels[track] = channel
        self.reply(headers, extra="Transport: RTP/AVP/TCP;unicast;interleaved=%d-%d\r\nSession: %s;timeout=60\r\n"
                   % (channel, channel + 1, self.session))

    def packet(self, channel, payload_type, marker, seq, stamp, ssrc, payload):
        rtp = struct.pack(">BBHII", 0x80, (0x80 if marker else 0) | payload_type, seq & 0xFFFF,
                          stamp & 0xFFFFFFFF, ssrc) + payload
        return b"$" + bytes([channel]) + struct.pack(">H", len(rtp)) + rtp

    def stream(self):
        """Video pictures at the clip's rate (while "flow" is not 0) and
        audio every 20 ms, over the RTSP connection, until it closes."""
        clip = self.clip
        if clip is None:
            return
        video_ch = self.channels.get(0)
        audio_ch = self.channels.get(1)
        seq = {0: random.getrandbits(16), 1: random.getrandbits(16)}
        ssrc = {0: random.getrandbits(32), 1: random.getrandbits(32)}
        start = time.monotonic()
        picture = 0
        audio_packets = 0
        silence = b"\xff" * 160
        while not self.closed.is_set() and time.monotonic() - start < SESSION_LIFETIME_S:
            now = time.monotonic() - start
            next_video = picture / clip.fps
            next_audio = audio_packets * 0.02 if audio_ch is not None else float("inf")
            wait = min(next_video, next_audio) - now
            if wait > 0:
                time.sleep(min(wait, 0.05))
                continue
            if next_audio <= next_video:
                self.send(self.packet(audio_ch, 0, False, seq[1], audio_packets * 160, ssrc[1], silence))
                seq[1] += 1
                audio_packets += 1
                continue
            if video_ch is not None and self.camera.option("flow", "1") != "0":
                units = clip.pictures[picture % len(clip.pictures)]
                payloads = clip.payloads(units)
                stamp = picture * 90000 // clip.fps
                data = b"".join(self.packet(video_ch, 96, k == len(payloads) - 1, seq[0] + k, stamp, ssrc[0], p)
                                for k, p in enumerate(payloads))
                seq[0] += len(payloads)
                self.send(data)
                self.camera.count_played()
            picture += 1


# --- the controller -------------------------------------------------------------

class Controller:
    def __init__(self, state):
        self.state = state
        self.cameras = {}
        self.clips = {}
        self.lock = threading.Lock()
        self.clip_lock = threading.Lock()
        self.last_request = time.monotonic()

    def clip(self, kind):
        if kind not in CLIPS:
            kind = "h264"
        with self.clip_lock:
            if kind in self.clips:
                return self.clips[kind]
            source, codec, fps, fmt, _ = CLIPS[kind]
            name = os.path.join(self.state, "clip-%s.%s" % (kind, fmt))
            if not os.path.exists(name):
                subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
                                "-t", str(CLIP_SECONDS)] + codec + ["-f", fmt, name + ".tmp"],
                               check=True, stdin=subprocess.DEVNULL)
                os.replace(name + ".tmp", name)
            self.clips[kind] = Clip(kind, name)
            return self.clips[kind]

    def new_camera(self, options):
        # The clip is made before the camera answers anyone.
        self.clip(options.get("video", "h264"))
        with self.lock:
            cid = len(self.cameras) + 1
            camera = Camera(self, cid, options)
            self.cameras[cid] = camera
        return camera

    def camera(self, query):
        with self.lock:
            return self.cameras.get(int(query.get("id", "0")))


def make_handler(controller):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def reply(self, body, status=200):
            body = body.encode("latin-1")
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            controller.last_request = time.monotonic()
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            try:
                if url.path == "/new":
                    camera = controller.new_camera(query)
                    return self.reply("id=%d\nport=%d\nport2=%d\n" % (camera.id, camera.port, camera.port2))
                camera = controller.camera(query)
                if camera is None:
                    return self.reply("no such camera\n", 404)
                if url.path == "/set":
                    query.pop("id", None)
                    if "video" in query:
                        controller.clip(query["video"])
                    camera.set(query)
                    return self.reply("ok\n")
                if url.path == "/stats":
                    return self.reply(camera.stats())
                return self.reply("unknown\n", 404)
            except (OSError, ValueError, KeyError, subprocess.CalledProcessError) as e:
                return self.reply("error: %s\n" % e, 400)

    return Handler


def serve(state):
    controller = Controller(state)
    server_process.serve_control(state, make_handler(controller), controller, SERVER_LIFETIME_S,
                                 SERVER_IDLE_S, 64, lambda: None)


def start(state):
    return server_process.start(__file__, state, "Misbehaving RTSP cameras' controller")


if __name__ == "__main__":
    sys.exit(server_process.main(sys.argv, __doc__, start, serve))
