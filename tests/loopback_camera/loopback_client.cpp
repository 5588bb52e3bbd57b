#include "tests/loopback_camera/loopback_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace loopback {

namespace {

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

std::string Fetch(int port, const std::string& pathAndQuery, int* status) {
    if (status) *status = 0;
    Winsock winsock;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return {};
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + pathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
            char buffer[65536];
            for (;;) {
                const int n = recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                reply.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    closesocket(s);
    const size_t headerEnd = reply.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return {};
    int code = 0;
    std::sscanf(reply.c_str(), "HTTP/%*s %d", &code);
    if (status) *status = code;
    return reply.substr(headerEnd + 4);
}

int Field(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
    return 0;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

}  // namespace

int ControlPort() {
    const char* path = std::getenv("ZENTRI_LOOPBACK_CAMERA");
    if (!path) return 0;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    int port = 0;
    if (std::fscanf(f, "%d", &port) != 1) port = 0;
    std::fclose(f);
    return port;
}

std::string Control(const std::string& pathAndQuery, int* status) {
    const int port = ControlPort();
    if (port == 0) {
        if (status) *status = 0;
        return {};
    }
    return Fetch(port, pathAndQuery, status);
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
    return status == 200 ? Field(body, "port") : 0;
}

}  // namespace loopback
