// Windows Sockets start-up shared by every part that opens sockets, and the
// network check.
#pragma once

// Starts Windows Sockets 1.1 once per process. True when started.
bool EnsureSocketsStarted();

// True when the name resolves through the system resolver.
bool HostNameResolves(const char* name);

// A well-known public host name whose resolution tells that the network is
// reachable.
constexpr char kNetworkCheckHost[] = "www.example.com";

// Exported: 1 when kNetworkCheckHost resolves, else 0.
extern "C" int __stdcall HalvornikCheckNewwork();
