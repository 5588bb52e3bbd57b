/*
 * Wraps the loopback camera's control port: each call is one HTTP GET through test_control::Get,
 * sent to the port test_control::PortFromFile gives for ZENTRI_LOOPBACK_CAMERA. NewCamera,
 * OpenCamera and CloseCamera use /new, /open and /close with the camera's id, and Stats reads
 * /stats fields and hex-decodes every "request=" line. Picture and StartFfmpegCamera fetch /frame
 * and /ffmpeg, reporting failure as an empty result or port 0.
 */
#include "tests/loopback_camera/loopback_client.h"

#include "tests/support/control_client.h"

#include <cstdlib>
#include <sstream>

namespace loopback {

namespace {

using test_control::Field;

// Turns each pair of hex digits into one byte, so "474554" becomes "GET"; an odd last digit is
// dropped.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

}  // namespace

int ControlPort() { return test_control::PortFromFile("ZENTRI_LOOPBACK_CAMERA"); }

// status may be null; without a control port no request is made and status, when given, is set to
// 0.
std::string Control(const std::string& pathAndQuery, int* status) {
    const int port = ControlPort();
    if (port == 0) {
        if (status) *status = 0;
        return {};
    }
    return test_control::Get(port, pathAndQuery, status, 10000);
}

Camera NewCamera(const std::string& options) {
    int status = 0;
    const std::string body = Control("/new?" + options, &status);
    Camera camera;
    if (status != 200) return camera;
    camera.id = Field(body, "id");
    camera.port = Field(body, "port");
    return camera;
}

bool OpenCamera(const Camera& camera) {
    int status = 0;
    Control("/open?id=" + std::to_string(camera.id), &status);
    return status == 200;
}

bool CloseCamera(const Camera& camera) {
    int status = 0;
    Control("/close?id=" + std::to_string(camera.id), &status);
    return status == 200;
}

CameraStats Stats(const Camera& camera) {
    // No status is asked for, so a failed request leaves an empty body to parse.
    const std::string body = Control("/stats?id=" + std::to_string(camera.id));
    CameraStats stats;
    stats.connections = Field(body, "connections");
    stats.open = Field(body, "open");
    stats.unauthorized = Field(body, "unauthorized");
    stats.parts = Field(body, "parts");
    stats.stalled = Field(body, "stalled");
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("request=", 0) == 0) stats.requests.push_back(FromHex(line.substr(8)));
    return stats;
}

std::vector<uint8_t> Picture(int index, const std::string& options) {
    int status = 0;
    const std::string body =
        Control("/frame?i=" + std::to_string(index) + (options.empty() ? "" : "&" + options), &status);
    if (status != 200) return {};
    return std::vector<uint8_t>(body.begin(), body.end());
}

int StartFfmpegCamera(const std::string& options) {
    int status = 0;
    const std::string body = Control("/ffmpeg?" + options, &status);
    // The ffmpeg port is read only from a 200 reply; anything else gives 0.
    return status == 200 ? Field(body, "port") : 0;
}

}  // namespace loopback
