// What the calls a capture thread makes for every frame cost the calling
// thread in processor time on this system: the view mutex taken and given
// back, a look at an empty message queue, a receive on a socket with
// nothing buffered, a receive of a whole frame already buffered, and a
// readiness wait on a socket with data. Run beside capture_bench (by
// bench/capture/run_capture_bench), it shows how much of the capture's cost
// per frame is the system's own.
//   system_calls_bench [calls]     (default 20000)
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/processor_time.h"

namespace {

constexpr int kFrameBytes = 54538;  // a frame of the loopback camera's 1280 x 960 stream, boundary and head included

// Microseconds of this thread's processor time per call of fn.
template <typename Fn>
double MicrosecondsPerCall(int calls, Fn&& fn) {
    return SecondsPerCall(calls, fn) * 1e6;
}

// A connected pair of sockets on 127.0.0.1; the receiving end is
// non-blocking, as a camera's socket is.
bool Connect(SOCKET* sender, SOCKET* receiver) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(listener, 1) != 0)
        return false;
    *sender = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*sender == INVALID_SOCKET || connect(*sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    *receiver = accept(listener, nullptr, nullptr);
    closesocket(listener);
    u_long nonBlocking = 1;
    return *receiver != INVALID_SOCKET && ioctlsocket(*receiver, FIONBIO, &nonBlocking) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (calls < 1) {
        std::fprintf(stderr, "usage: system_calls_bench [calls]\n");
        return 2;
    }
    WSADATA wsa;
    SOCKET sender = INVALID_SOCKET, receiver = INVALID_SOCKET;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0 || !Connect(&sender, &receiver)) {
        std::fprintf(stderr, "system_calls_bench: no connection on 127.0.0.1\n");
        return 1;
    }
    std::printf("processor time of the calling thread per call, %d calls each:\n", calls);

    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    std::printf("  mutex taken and given back (no other thread): %7.2f us\n", MicrosecondsPerCall(calls, [&] {
                    WaitForSingleObject(mutex, INFINITE);
                    ReleaseMutex(mutex);
                }));
    CloseHandle(mutex);

    MSG message;
    std::printf("  PeekMessage, empty queue:                      %7.2f us\n",
                MicrosecondsPerCall(calls, [&] { PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); }));

    std::vector<char> buffer(65536);
    std::printf("  recv, nothing buffered (would block):          %7.2f us\n", MicrosecondsPerCall(calls, [&] {
                    recv(receiver, buffer.data(), static_cast<int>(buffer.size()), 0);
                }));

    // A whole frame sent, then received: only the receiving side is timed.
    const std::vector<char> frame(kFrameBytes, 'x');
    const int frames = calls / 10 > 0 ? calls / 10 : 1;
    double receiving = 0;
    int receives = 0, received = 0;
    for (int i = 0; i < frames; ++i) {
        if (send(sender, frame.data(), kFrameBytes, 0) != kFrameBytes) break;
        int got = 0;
        const double t0 = ThreadSeconds();
        for (int tries = 0; got < kFrameBytes && tries < 1000; ++tries) {
            const int n = recv(receiver, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n > 0) got += n;
            ++receives;
        }
        receiving += ThreadSeconds() - t0;
        if (got != kFrameBytes) break;
        ++received;
    }
    if (received)
        std::printf("  recv of a %d-byte frame already sent:       %7.2f us (%.2f calls a frame, %d frames)\n",
                    kFrameBytes, receiving / received * 1e6, static_cast<double>(receives) / received, received);

    send(sender, "x", 1, 0);
    Sleep(50);
    timeval now{0, 0};
    std::printf("  select on a socket with data:                  %7.2f us\n", MicrosecondsPerCall(calls, [&] {
                    fd_set readable;
                    FD_ZERO(&readable);
                    FD_SET(receiver, &readable);
                    select(0, &readable, nullptr, nullptr, &now);
                }));

    closesocket(sender);
    closesocket(receiver);
    WSACleanup();
    return 0;
}
