/*
 * Provides a blocking HTTP/1.0 client over loopback TCP, plus helpers that find the port and read
 * numeric fields. Get opens a new socket for each call, sends one request, reads until the server
 * closes, then splits the status line from the body. Winsock is started and stopped around every
 * Get.
 */
#include "tests/support/control_client.h"

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace test_control {

namespace {

// Pairs WSAStartup with WSACleanup for the lifetime of one Get call.
struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

}  // namespace

int PortFromFile(const char* environmentVariable) {
    const char* path = std::getenv(environmentVariable);
    if (!path) return 0;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    int port = 0;
    // A file that does not begin with a number gives port 0.
    if (std::fscanf(f, "%d", &port) != 1) port = 0;
    std::fclose(f);
    return port;
}

std::string Get(int port, const std::string& pathAndQuery, int* status, unsigned long timeoutMs) {
    if (status) *status = 0;
    Winsock winsock;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return {};
    DWORD timeout = timeoutMs;
    // The timeout bounds each recv on its own, not the whole exchange.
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
            // HTTP/1.0 marks the end of the body by closing the connection, so reading goes on
            // until recv returns 0 or an error.
            for (;;) {
                const int n = recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                reply.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    closesocket(s);
    const size_t headerEnd = reply.find("\r\n\r\n");
    // Without a blank line after the headers, the reply is dropped and status stays 0.
    if (headerEnd == std::string::npos) return {};
    int code = 0;
    // %*s skips the version, so "HTTP/1.0 200 OK" gives 200.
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

}  // namespace test_control
