// The Windows side of the loopback camera: asks its control port (named by
// the ZENTRI_LOOPBACK_CAMERA environment variable that the test fixture
// sets) for cameras of a given behaviour and reads back what they saw.
// Options are those listed at the top of loopback_camera.py.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

// The control port, or 0 when the loopback camera is not running.
int ControlPort();

// One GET on the control port. Returns the reply body; status gets the HTTP
// status (0 when the control port could not be reached).
std::string Control(const std::string& pathAndQuery, int* status = nullptr);

struct Camera {
    int id = 0;
    int port = 0;
};

// A new camera, e.g. NewCamera("mode=push&sep=--myboundary&split=3").
// id 0 when it could not be made.
Camera NewCamera(const std::string& options);
bool OpenCamera(const Camera& camera);   // a refused camera starts listening
bool CloseCamera(const Camera& camera);  // stops listening, drops connections

struct CameraStats {
    int connections = 0;  // accepted so far
    int open = 0;         // still open
    int unauthorized = 0; // requests answered with 401
    int parts = 0;        // parts pushed whole
    int stalled = 0;      // connections that stopped sending on purpose
    std::vector<std::string> requests;  // raw bytes of every request received
};
CameraStats Stats(const Camera& camera);

// Picture n of the camera's set, as served by a camera with these options
// (pad=N, corrupt=1).
std::vector<uint8_t> Picture(int index, const std::string& options = "");

// Debian's ffmpeg serving pictures as chunked multipart MJPEG to one client
// (options as for GET /ffmpeg). Its port, or 0 when it did not start.
int StartFfmpegCamera(const std::string& options);

}  // namespace loopback
