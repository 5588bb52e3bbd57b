// The Windows side of the misbehaving RTSP cameras: asks their controller
// (its control port named by the ZENTRI_FAULTY_RTSP environment variable
// that the test fixture sets) for cameras, changes their faults while a
// view watches, and reads back what they received. Options are those listed
// at the top of faulty_rtsp.py.
#pragma once

#include <string>
#include <vector>

namespace faulty_rtsp {

// The control port, or 0 when the controller is not running.
int ControlPort();

struct Camera {
    int id = 0;
    int port = 0;   // where it serves
    int port2 = 0;  // where "redirect=port" sends clients
};

// A new camera, serving when this returns, e.g. NewCamera("video=h265").
// id 0 when it could not be made.
Camera NewCamera(const std::string& options = "");
// Changes options of a running camera, e.g. Set(camera, "flow=0").
bool Set(const Camera& camera, const std::string& options);

struct Request {
    int port = 0;
    std::string method;  // "OPTIONS", "DESCRIBE", ...
    std::string uri;
    bool authorization = false;  // it carried an Authorization header
};
// Every request the camera received, in order.
std::vector<Request> Requests(const Camera& camera);
// Video pictures it has sent in all its sessions together.
long PicturesSent(const Camera& camera);

// How many requests had the method (and, when not 0, came in on port).
int Count(const std::vector<Request>& requests, const std::string& method, int port = 0);

}  // namespace faulty_rtsp
