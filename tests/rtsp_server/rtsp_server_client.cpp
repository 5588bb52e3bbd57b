/*
 * Drives the RTSP camera controller through test_control: each call sends one GET to the control
 * port and reads back "key=value" lines. NewCamera takes id and port from the /new reply,
 * KillCamera and RestartCamera only check for status 200, and Requests and FramesSent both fetch
 * /stats and pick out lines by their prefix. When the controller's port is unknown, every call
 * gets an empty body and status 0, so cameras come back with id 0 and all counts are zero.
 */
#include "tests/rtsp_server/rtsp_server_client.h"

#include "tests/support/control_client.h"

#include <cstdlib>
#include <sstream>

namespace rtsp_server {

namespace {

using test_control::Field;

std::string Control(const std::string& pathAndQuery, int* status) {
    *status = 0;
    const int port = ControlPort();
    // Port 0 means no controller, so status stays 0 and the body stays empty.
    if (port == 0) return {};
    // A new camera is a GStreamer process that needs a moment to start (and
    // a clip camera's clip is encoded first).
    return test_control::Get(port, pathAndQuery, status, 120000);
}

bool Ask(const std::string& what, const Camera& camera) {
    int status = 0;
    Control("/" + what + "?id=" + std::to_string(camera.id), &status);
    return status == 200;
}

}  // namespace

int ControlPort() { return test_control::PortFromFile("ZENTRI_RTSP_SERVER"); }

Camera NewCamera(const std::string& options) {
    int status = 0;
    const std::string body = Control("/new?" + options, &status);
    Camera camera;
    // Any reply other than 200 leaves id and port at 0, which callers take as failure.
    if (status != 200) return camera;
    camera.id = Field(body, "id");
    camera.port = Field(body, "port");
    return camera;
}

bool KillCamera(const Camera& camera) { return Ask("kill", camera); }
bool RestartCamera(const Camera& camera) { return Ask("restart", camera); }

std::vector<Request> Requests(const Camera& camera) {
    int status = 0;
    const std::string body = Control("/stats?id=" + std::to_string(camera.id), &status);
    std::vector<Request> requests;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        // Only "request=" lines count; substr(8) drops that prefix, so "request=SETUP
        // /h264/stream=0|RTP/AVP|agent" gives method SETUP, path /h264/stream=0, then transport
        // and user agent.
        if (line.rfind("request=", 0) != 0) continue;
        Request r;
        std::istringstream fields(line.substr(8));
        std::string first;
        std::getline(fields, first, '|');
        const size_t space = first.find(' ');
        r.method = first.substr(0, space);
        // With no space, the whole first field is the method and the path stays empty.
        if (space != std::string::npos) r.path = first.substr(space + 1);
        std::getline(fields, r.transport, '|');
        std::getline(fields, r.userAgent, '|');
        requests.push_back(r);
    }
    return requests;
}

long FramesSent(const Camera& camera, const std::string& path) {
    int status = 0;
    const std::string body = Control("/stats?id=" + std::to_string(camera.id), &status);
    std::istringstream in(body);
    std::string line;
    // The trailing space keeps "/h264" from matching a line for "/h264/stream=0".
    const std::string key = "frames=" + path + " ";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

int CountRequests(const std::vector<Request>& requests, const std::string& method, const std::string& path) {
    int n = 0;
    for (const Request& r : requests)
        if (r.method == method && (path.empty() || r.path == path)) ++n;
    return n;
}

}  // namespace rtsp_server
