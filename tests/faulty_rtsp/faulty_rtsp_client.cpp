/*
 * Talks to the faulty RTSP cameras' controller over HTTP GETs sent by test_control::Get, on the
 * port test_control::PortFromFile gives for ZENTRI_FAULTY_RTSP, and parses the replies. NewCamera
 * takes id, port and port2 from a /new reply, Set and PicturesSent name a camera by id in /set and
 * /stats queries, and Requests turns the "request=" lines of /stats into Request values that Count
 * then filters.
 */
#include "tests/faulty_rtsp/faulty_rtsp_client.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/control_client.h"

namespace faulty_rtsp {

namespace {

// status is cleared first, so every caller sees 0 when no controller port is known and no request
// is sent.
std::string Control(const std::string& pathAndQuery, int* status) {
    *status = 0;
    const int port = ControlPort();
    if (port == 0) return {};
    // A camera's first clip of a kind is encoded before it answers.
    return test_control::Get(port, pathAndQuery, status, 120000);
}

}  // namespace

int ControlPort() { return test_control::PortFromFile("ZENTRI_FAULTY_RTSP"); }

Camera NewCamera(const std::string& options) {
    int status = 0;
    const std::string body = Control("/new?" + options, &status);
    Camera camera;
    // Any reply but 200, including the 0 of an unreachable controller, leaves id 0.
    if (status != 200) return camera;
    camera.id = test_control::Field(body, "id");
    camera.port = test_control::Field(body, "port");
    camera.port2 = test_control::Field(body, "port2");
    return camera;
}

bool Set(const Camera& camera, const std::string& options) {
    int status = 0;
    Control("/set?id=" + std::to_string(camera.id) + "&" + options, &status);
    return status == 200;
}

std::vector<Request> Requests(const Camera& camera) {
    int status = 0;
    const std::string body = Control("/stats?id=" + std::to_string(camera.id), &status);
    std::vector<Request> requests;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test, so lines such as "played=" are skipped.
        if (line.rfind("request=", 0) != 0) continue;
        // "request=PORT METHOD URI|AUTH"
        std::istringstream fields(line.substr(8));
        Request r;
        std::string rest;
        // Port and method are the first two space-separated words; getline then keeps the rest,
        // leading space included.
        fields >> r.port >> r.method;
        std::getline(fields, rest);
        const size_t bar = rest.rfind('|');
        // For rest " /x|auth", bar is 3 and the start is 1, so the count bar - 1 yields "/x".
        r.uri = rest.substr(rest.find_first_not_of(' '), bar == std::string::npos ? std::string::npos : bar - 1);
        // Only the exact text "auth" after the last bar counts as carrying the header.
        r.authorization = bar != std::string::npos && rest.substr(bar + 1) == "auth";
        requests.push_back(r);
    }
    return requests;
}

long PicturesSent(const Camera& camera) {
    int status = 0;
    return test_control::Field(Control("/stats?id=" + std::to_string(camera.id), &status), "played");
}

int Count(const std::vector<Request>& requests, const std::string& method, int port) {
    int n = 0;
    for (const Request& r : requests)
        if (r.method == method && (port == 0 || r.port == port)) ++n;
    return n;
}

}  // namespace faulty_rtsp
