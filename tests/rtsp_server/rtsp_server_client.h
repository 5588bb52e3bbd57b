// The Windows side of the loopback RTSP cameras: asks the controller (its
// control port named by the ZENTRI_RTSP_SERVER environment variable that
// the test fixture sets) for cameras, kills and restarts them, and reads
// back the RTSP requests they received. Options are those listed at the top
// of rtsp_server.py.
#pragma once

#include <string>
#include <vector>

namespace rtsp_server {

// The control port, or 0 when the controller is not running.
int ControlPort();

struct Camera {
    int id = 0;
    int port = 0;
};

// A new camera, serving when this returns, e.g. NewCamera("size=634x476").
// id 0 when it could not be made.
Camera NewCamera(const std::string& options = "");
bool KillCamera(const Camera& camera);     // SIGKILL: no goodbye
bool RestartCamera(const Camera& camera);  // on the same port

struct Request {
    std::string method;     // "OPTIONS", "DESCRIBE", "SETUP", "PLAY", "TEARDOWN", ...
    std::string path;       // e.g. "/h264" or "/h264/stream=0"
    std::string transport;  // the SETUP's Transport header
    std::string userAgent;
};
// Every request the camera received, in order.
std::vector<Request> Requests(const Camera& camera);
// Pictures a mount of the camera has put out in all its sessions together
// (0 before the mount first ran; counted anew after a restart).
long FramesSent(const Camera& camera, const std::string& path);

// How many of them had the method (and, when given, the path).
int CountRequests(const std::vector<Request>& requests, const std::string& method, const std::string& path = "");

}  // namespace rtsp_server
