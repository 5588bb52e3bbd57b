// write_camera_store.exe: writes a camera store ("Config.ure") of one camera
// with the core's own record defaults and slot layout, for the demo run and
// for trying the suite on one's own camera.
//
//   write_camera_store.exe STORE HOST PORT TYPE LENS WIDTH HEIGHT MODE [LOCATION [FOV]]
//
// STORE the file to write; HOST a dotted IPv4 address or a host name; PORT
// the camera's port, 0 for its kind's usual one: the HTTP port (80), or for
// the RTSP types the RTSP port (554), which goes where the type's RTSP
// address takes it from (the record's video port, or the host text for the
// types whose address names no port; the types that always use 554 take no
// other); TYPE the camera type code (27: server push with "--myboundary");
// LENS the lens type (2: fisheye seeing a full circle); WIDTH x HEIGHT the
// camera's picture size; MODE the 360 view mode; FOV the degrees a fisheye
// lens sees (default 180). A lens circle centred in the
// picture and touching its shorter side is assumed.
// The camera account, when it has one, comes from the environment
// (ZENTRI_CAMERA_USER, ZENTRI_CAMERA_PASSWORD), never from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/capture/camera_requests.h"
#include "core/capture/capture_kind.h"
#include "core/view/base64.h"
#include "core/view/camera_record.h"
#include "core/view/camera_store.h"
#include "core/view/record_defaults.h"

namespace {

// The store keeps an account or a password as Base64 in 20 bytes.
constexpr size_t kAccountMax = 12;

bool ParseNumber(const char* text, long low, long high, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

bool SetAccountField(const char* variable, char (&field)[20]) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return true;
    const size_t length = std::strlen(text);
    if (length > kAccountMax) {
        std::fprintf(stderr, "%s: at most %zu characters\n", variable, kAccountMax);
        return false;
    }
    char encoded[kBase64EncodedSize] = {};
    if (EncodeBase64Text(text, length, encoded, sizeof encoded) >= sizeof field) return false;
    std::memcpy(field, encoded, std::strlen(encoded));
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: write_camera_store STORE HOST PORT TYPE LENS WIDTH HEIGHT MODE [LOCATION [FOV]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9 || argc > 11) return Usage();
    const char* store = argv[1];
    const std::string_view host = argv[2];
    int port = 0, type = 0, lens = 0, width = 0, height = 0, mode = 0, fov = 180;
    if (!ParseNumber(argv[3], 0, 65535, &port) || !ParseNumber(argv[4], 0, 100000, &type) ||
        !ParseNumber(argv[5], 1, 10, &lens) || !ParseNumber(argv[6], 100, 32000, &width) ||
        !ParseNumber(argv[7], 100, 32000, &height) || !ParseNumber(argv[8], 0, 10, &mode) ||
        (argc == 11 && !ParseNumber(argv[10], 60, 250, &fov)))
        return Usage();
    CameraRecord probe{};
    if (!IsSafeCameraHost(host) || host.size() >= sizeof probe.host) {
        std::fprintf(stderr, "write_camera_store: not a usable host name\n");
        return 2;
    }

    DefaultCameraRecord();
    CameraRecord r = *CreateConfigure(lens, width, height, argc >= 10 ? argv[9] : "Camera");
    std::memset(r.host, 0, sizeof r.host);
    std::memcpy(r.host, host.data(), host.size());
    r.cameraType = type;
    if (CaptureKindOf(type) != CaptureKind::Rtsp) {
        r.httpPort = port ? port : 80;
    } else {
        const int rtspPort = port ? port : kRtspFixedPort;
        switch (RtspPortSourceOf(type)) {
            case RtspPortSource::None:
                std::fprintf(stderr, "write_camera_store: type %d has no RTSP address\n", type);
                return 2;
            case RtspPortSource::VideoPort: r.videoPort = rtspPort; break;
            case RtspPortSource::Host:
                if (rtspPort != kRtspFixedPort) {
                    const int n = std::snprintf(r.host, sizeof r.host, "%.*s:%d", static_cast<int>(host.size()),
                                                host.data(), rtspPort);
                    if (n <= 0 || static_cast<size_t>(n) >= sizeof r.host) {
                        std::fprintf(stderr, "write_camera_store: the host and port do not fit\n");
                        return 2;
                    }
                }
                break;
            case RtspPortSource::Fixed:
                if (rtspPort != kRtspFixedPort) {
                    std::fprintf(stderr, "write_camera_store: type %d always uses RTSP port %d\n", type,
                                 kRtspFixedPort);
                    return 2;
                }
                break;
        }
        port = rtspPort;
    }
    r.viewMode360 = mode;
    r.cameraId = 1;
    // The lens circle, in the record's reference frame (480 pixels high).
    r.centerX = r.referenceWidth / 2;
    r.centerY = r.referenceHeight / 2;
    r.outerRadius = (width < height ? width : height) * r.referenceHeight / height / 2 - 2;
    r.fovHalf = fov / 2.0;
    if (!SetAccountField("ZENTRI_CAMERA_USER", r.user) || !SetAccountField("ZENTRI_CAMERA_PASSWORD", r.password))
        return 2;

    StoreSlot slot{};
    slot.record = StoredForm(r);
    std::FILE* f = std::fopen(store, "wb");
    if (!f) {
        std::fprintf(stderr, "write_camera_store: cannot create %s\n", store);
        return 1;
    }
    const bool written = std::fwrite(&slot, sizeof slot, 1, f) == 1;
    if (std::fclose(f) != 0 || !written) {
        std::remove(store);
        std::fprintf(stderr, "write_camera_store: cannot write %s\n", store);
        return 1;
    }
    std::printf("camera store %s: camera 1 at %.*s:%d%s, type %d, lens %d (%d degrees), %d x %d, view mode %d\n",
                store, static_cast<int>(host.size()), host.data(), port,
                CaptureKindOf(type) == CaptureKind::Rtsp ? " (RTSP)" : "", type, lens, fov, width, height, mode);
    return 0;
}
