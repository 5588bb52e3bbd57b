#!/usr/bin/python3
"""Loopback RTSP cameras for the RTSP capture tests (127.0.0.1 only), made
from GStreamer's RTSP server (python3-gi, gir1.2-gst-rtsp-server-1.0, x264enc
of gstreamer1.0-plugins-ugly). Run with /usr/bin/python3.

    rtsp_server.py start --state DIR   start a detached controller, write DIR/port
    rtsp_server.py stop --state DIR    stop it and every camera it started
    rtsp_server.py serve --state DIR   run the controller in the foreground
    rtsp_server.py camera --port P --events FILE [--ready FILE] [options]
                                       one RTSP camera in the foreground

The controller has an HTTP control port (its number in DIR/port). A test asks
it for cameras; each camera is a process of its own on a port of its own, so
tests running in parallel never share one, and a camera can be killed and
started again on the same port:

    GET /new?<options>   -> "id=N\\nport=P\\n": a new camera, serving once this returns
    GET /kill?id=N       the camera's process is killed (SIGKILL): no TEARDOWN,
                         no goodbye, its connections drop
    GET /restart?id=N    a killed camera starts again on its port
    GET /stats?id=N      -> one line per RTSP request the camera received:
                         "request=METHOD PATH|TRANSPORT|USER-AGENT", and one
                         per mount that has run: "frames=PATH N", the
                         pictures it put out in all its sessions (of the
                         running process only)

Camera options (all optional):
    size=WxH     picture size of every mount (default 640x480)
    fps=N        pictures a second (default 15)
    auth=U:P     every mount wants this account (HTTP Basic): DESCRIBE
                 without it gets 401
    motion=N     the test pattern scrolls N pixels a picture (default 0: still)
    gop=N        H.264 key picture every N pictures (default 15)
    bitrate=N    H.264 at N kbit/s (default: a constant quantizer)
    clip=1       /h264 and /h264-udp play a clip of a moving test picture
                 encoded beforehand
                 (ffmpeg, 60 s, made once per size, rate, bit rate and key
                 interval): many sessions at little cost to the camera
    quality=N    JPEG quality (default 75)

Mounts of every camera:
    /h264        H.264 (RTP over TCP or UDP), its parameter sets only in
                 the session description ("sprop-parameter-sets")
    /jpeg        RTP/JPEG (RTP over TCP or UDP; sizes a multiple of 8)
    /h264-udp    H.264 over UDP only: a SETUP for RTP over TCP gets
                 "461 Unsupported transport"; parameter sets also in the
                 stream before every key picture
    /jpeg-udp    RTP/JPEG over UDP only, likewise
Any other path gets 404 at DESCRIBE.

The picture is GStreamer's SMPTE colour bars (videotestsrc pattern 0).
"""

import os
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
SERVER_LIFETIME_S = 3 * 3600  # the controller ends by itself (a whole test run on a busy machine)
SERVER_IDLE_S = 3600       # ... or after this long without a control request
CAMERA_LIFETIME_S = 900    # no camera outlives this
READY_WAIT_S = 20


# --- one camera -----------------------------------------------------------

def run_camera(port, events_path, ready_path, options):
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtsp", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer

    Gst.init(None)
    width, height = (int(v) for v in options.get("size", "640x480").split("x"))
    fps = int(options.get("fps", "15"))
    motion = int(options.get("motion", "0"))
    gop = int(options.get("gop", "15"))
    account = options.get("auth", "")

    source = ("videotestsrc is-live=true pattern=smpte horizontal-speed=%d ! "
              "video/x-raw,format=I420,width=%d,height=%d,framerate=%d/1" % (motion, width, height, fps))
    bitrate = int(options.get("bitrate", "0"))
    quality = int(options.get("quality", "75"))
    # A still picture at a constant quantizer costs next to nothing between
    # key pictures; a bit rate makes the encoder spend it.
    rate = "bitrate=%d" % bitrate if bitrate > 0 else "pass=quant quantizer=26"
    encoder = "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=%d %s" % (gop, rate)
    # /h264: the parameter sets travel only in the session description.
    h264 = ("( %s ! %s ! video/x-h264,stream-format=avc ! identity name=count ! "
            "rtph264pay name=pay0 pt=96 config-interval=0 )"
            % (source, encoder))
    jpeg = "( %s ! jpegenc quality=%d ! identity name=count ! rtpjpegpay name=pay0 pt=26 )" % (source, quality)
    # /h264-udp: they are repeated in the stream once a second, before a key
    # picture (before every key picture would put them between the slices
    # of one picture, which no decoder takes).
    h264_inband = ("( %s ! %s ! video/x-h264,stream-format=byte-stream ! identity name=count ! "
                   "rtph264pay name=pay0 pt=96 "
                   "config-interval=1 )" % (source, encoder))
    clip = options.get("clip", "")
    if clip:
        # A clip encoded beforehand, played in real time: many sessions cost
        # the camera next to nothing.
        h264 = ("( filesrc location=%s ! qtdemux ! h264parse ! identity name=count ! "
                "rtph264pay name=pay0 pt=96 config-interval=0 )" % clip)
        h264_inband = ("( filesrc location=%s ! qtdemux ! h264parse ! identity name=count ! "
                       "rtph264pay name=pay0 pt=96 config-interval=1 )" % clip)

    server = GstRtspServer.RTSPServer()
    server.set_address(LOOPBACK)
    server.set_service(str(port))
    mounts = server.get_mount_points()

    # With an account every mount wants it: DESCRIBE without it gets 401.
    roles = ("anonymous",)
    if account:
        auth = GstRtspServer.RTSPAuth()
        user = GstRtspServer.RTSPToken()
        user.set_string("media.factory.role", "user")
        name, _, password = account.partition(":")
        auth.add_basic(GstRtspServer.RTSPAuth.make_basic(name, password), user)
        server.set_auth(auth)
        roles = ("user",)

    # Pictures each mount's encoder has put out, written to a file beside
    # the events a few times a second.
    frames = {}
    frames_lock = threading.Lock()

    def count_frames(path):
        def probe(pad, info):
            with frames_lock:
                frames[path] = frames.get(path, 0) + 1
            return Gst.PadProbeReturn.OK

        def configure(factory, media):
            counter = media.get_element().get_by_name("count")
            if counter is not None:
                counter.get_static_pad("src").add_probe(Gst.PadProbeType.BUFFER, probe)
        return configure

    def write_frames():
        with frames_lock:
            text = "".join("%s %d\n" % item for item in sorted(frames.items()))
        with open(events_path + ".frames.tmp", "w") as f:
            f.write(text)
        os.replace(events_path + ".frames.tmp", events_path + ".frames")
        return True

    def factory(launch, protocols=None):
        f = GstRtspServer.RTSPMediaFactory()
        f.set_launch(launch)
        # A session of its own for every client (GStreamer's shared media
        # fails an assertion when clients join it at the same moment).
        f.set_shared(False)
        if protocols is not None:
            f.set_protocols(protocols)
        for role in roles:
            f.add_role_from_structure(Gst.Structure.new_from_string(
                "%s, media.factory.access=(boolean)true, media.factory.construct=(boolean)true" % role))
        return f

    for path, launch, protocols in (("/h264", h264, None), ("/jpeg", jpeg, None),
                                    ("/h264-udp", h264_inband, GstRtsp.RTSPLowerTrans.UDP),
                                    ("/jpeg-udp", jpeg, GstRtsp.RTSPLowerTrans.UDP)):
        f = factory(launch, protocols)
        f.connect("media-configure", count_frames(path))
        mounts.add_factory(path, f)

    events = open(events_path, "a", buffering=1)
    lock = threading.Lock()

    def header(ctx, field):
        request = ctx.request
        if request is None:
            return ""
        result, value = request.get_header(field, 0)
        return value if result == GstRtsp.RTSPResult.OK and value else ""

    def note(method, ctx):
        path = ctx.uri.abspath if ctx.uri is not None else ""
        line = "%s %s|%s|%s\n" % (method, path, header(ctx, GstRtsp.RTSPHeaderField.TRANSPORT),
                                  header(ctx, GstRtsp.RTSPHeaderField.USER_AGENT))
        with lock:
            events.write(line)

    def on_pre(client, ctx, method):
        note(method, ctx)
        return GstRtsp.RTSPStatusCode.OK

    def on_client(server, client):
        for signal_name, method in (("pre-options-request", "OPTIONS"), ("pre-describe-request", "DESCRIBE"),
                                    ("pre-setup-request", "SETUP"), ("pre-play-request", "PLAY"),
                                    ("pre-teardown-request", "TEARDOWN"), ("pre-get-parameter-request",
                                                                           "GET_PARAMETER")):
            client.connect(signal_name, on_pre, method)

    server.connect("client-connected", on_client)
    if server.attach(None) == 0:
        sys.stderr.write("camera: cannot listen on port %d\n" % port)
        return 1
    with open(ready_path + ".tmp", "w") as f:
        f.write("%d\n" % server.get_bound_port())
    os.replace(ready_path + ".tmp", ready_path)
    GLib.timeout_add_seconds(CAMERA_LIFETIME_S, lambda: os._exit(0))
    GLib.timeout_add(200, write_frames)
    GLib.MainLoop().run()
    return 0


# --- the controller -------------------------------------------------------

def free_port():
    s = socket.socket()
    s.bind((LOOPBACK, 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Camera:
    def __init__(self, controller, cid, options):
        self.controller = controller
        self.id = cid
        self.options = options
        self.events = os.path.join(controller.state, "camera%d.events" % cid)
        self.ready = os.path.join(controller.state, "camera%d.ready" % cid)
        self.process = None
        self.port = 0

    def start(self, port):
        try:
            os.remove(self.ready)
        except OSError:
            pass
        args = [sys.executable, os.path.abspath(__file__), "camera", "--port", str(port),
                "--events", self.events, "--ready", self.ready]
        for key, value in self.options.items():
            args += ["--" + key, value]
        log = open(os.path.join(self.controller.state, "camera%d.log" % self.id), "ab")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log, close_fds=True)
        deadline = time.monotonic() + READY_WAIT_S
        while time.monotonic() < deadline:
            if os.path.exists(self.ready):
                with open(self.ready) as f:
                    self.port = int(f.read().strip())
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stats(self):
        lines = ["id=%d" % self.id, "port=%d" % self.port]
        for name, key in ((self.events, "request="), (self.events + ".frames", "frames=")):
            try:
                with open(name) as f:
                    lines += [key + line.rstrip("\n") for line in f if line.strip()]
            except OSError:
                pass
        return "\n".join(lines) + "\n"


class Controller:
    def __init__(self, state):
        self.state = state
        self.cameras = {}
        self.lock = threading.Lock()
        self.last_request = time.monotonic()

    def clip(self, options):
        """The H.264 clip of a camera with clip=1: 60 seconds of a moving test
        picture at the camera's size, rate, bit rate and key interval, made by
        the ffmpeg command once and kept."""
        size = options.get("size", "640x480")
        fps = options.get("fps", "15")
        bitrate = options.get("bitrate", "3000")
        gop = options.get("gop", fps)
        name = os.path.join(self.state, "clip-%s-%s-%s-%s.mp4" % (size, fps, bitrate, gop))
        with self.lock:
            if not os.path.exists(name):
                subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=%s:rate=%s" % (size, fps), "-t", "60", "-c:v", "libx264",
                                "-preset", "ultrafast", "-tune", "zerolatency", "-b:v", bitrate + "k",
                                "-maxrate", bitrate + "k", "-bufsize", bitrate + "k", "-g", gop,
                                "-pix_fmt", "yuv420p", name + ".tmp.mp4"],
                               check=True, stdin=subprocess.DEVNULL)
                os.replace(name + ".tmp.mp4", name)
        return name

    def new_camera(self, options):
        if options.get("clip") == "1":
            options = dict(options, clip=self.clip(options))
        with self.lock:
            cid = len(self.cameras) + 1
            camera = Camera(self, cid, options)
            self.cameras[cid] = camera
        # A port taken by someone else between the probe and the bind: try another.
        for _ in range(5):
            if camera.start(free_port()):
                return camera
            camera.kill()
        return None

    def camera(self, query):
        with self.lock:
            return self.cameras.get(int(query.get("id", "0")))

    def kill_all(self):
        with self.lock:
            cameras = list(self.cameras.values())
        for c in cameras:
            c.kill()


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
                    if camera is None:
                        return self.reply("camera did not start\n", 500)
                    return self.reply("id=%d\nport=%d\n" % (camera.id, camera.port))
                camera = controller.camera(query)
                if camera is None:
                    return self.reply("no such camera\n", 404)
                if url.path == "/kill":
                    camera.kill()
                    return self.reply("ok\n")
                if url.path == "/restart":
                    camera.kill()
                    if not camera.start(camera.port):
                        return self.reply("camera did not start\n", 500)
                    return self.reply("ok\n")
                if url.path == "/stats":
                    return self.reply(camera.stats())
                return self.reply("unknown\n", 404)
            except (OSError, ValueError, KeyError) as e:
                return self.reply("error: %s\n" % e, 400)

    return Handler


def serve(state):
    controller = Controller(state)
    server_process.serve_control(state, make_handler(controller), controller, SERVER_LIFETIME_S,
                                 SERVER_IDLE_S, 64, controller.kill_all)


def camera_file(name):
    return name.startswith("camera")


def stop(state):
    server_process.stop(state, also_remove=camera_file)


def start(state):
    return server_process.start(__file__, state, "RTSP cameras' controller", also_remove=camera_file)


def main(argv):
    if argv[1:2] == ["camera"]:
        args = argv[2:]
        if len(args) % 2:
            sys.stderr.write(__doc__)
            return 2
        named = dict(zip((a.lstrip("-") for a in args[0::2]), args[1::2]))
        port = int(named.pop("port", "0"))
        events = named.pop("events", os.devnull)
        ready = named.pop("ready", os.devnull)
        return run_camera(port, events, ready, named)
    return server_process.main(argv, __doc__, start, serve, stop)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
