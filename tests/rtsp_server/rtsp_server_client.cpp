#include "tests/rtsp_server/rtsp_server_client.h"

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace rtsp_server {

namespace {

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

std::string Control(const std::string& pathAndQuery, int* status) {
    *status = 0;
    const int port = ControlPort();
    if (port == 0) return {};
    Winsock winsock;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return {};
    // A new camera is a GStreamer process that needs a moment to start (and
    // a clip camera's clip is encoded first).
    DWORD timeout = 120000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + pathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
            char buffer[16384];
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
    std::sscanf(reply.c_str(), "HTTP/%*s %d", status);
    return reply.substr(headerEnd + 4);
}

int Field(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
    return 0;
}

bool Ask(const std::string& what, const Camera& camera) {
    int status = 0;
    Control("/" + what + "?id=" + std::to_string(camera.id), &status);
    return status == 200;
}

}  // namespace

int ControlPort() {
    const char* path = std::getenv("ZENTRI_RTSP_SERVER");
    if (!path) return 0;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    int port = 0;
    if (std::fscanf(f, "%d", &port) != 1) port = 0;
    std::fclose(f);
    return port;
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

bool KillCamera(const Camera& camera) { return Ask("kill", camera); }
bool RestartCamera(const Camera& camera) { return Ask("restart", camera); }

std::vector<Request> Requests(const Camera& camera) {
    int status = 0;
    const std::string body = Control("/stats?id=" + std::to_string(camera.id), &status);
    std::vector<Request> requests;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("request=", 0) != 0) continue;
        Request r;
        std::istringstream fields(line.substr(8));
        std::string first;
        std::getline(fields, first, '|');
        const size_t space = first.find(' ');
        r.method = first.substr(0, space);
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
