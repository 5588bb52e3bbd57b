/*
 * Starts Windows Sockets once under a static mutex, and checks the network by resolving a fixed
 * host name.
 */
#include "core/startup/network_check.h"

#include <winsock2.h>

#include <mutex>

bool EnsureSocketsStarted() {
    static std::mutex lock;
    static bool started = false;
    std::lock_guard<std::mutex> hold(lock);
    if (!started) {
        WSADATA data;
        // A failed start leaves started false, so the next call tries again.
        started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    return started;
}

bool HostNameResolves(const char* name) {
    if (!name || !*name || !EnsureSocketsStarted()) return false;
    return gethostbyname(name) != nullptr;
}

extern "C" int __stdcall HalvornikCheckNewwork() { return HostNameResolves(kNetworkCheckHost) ? 1 : 0; }
