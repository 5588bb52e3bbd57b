// The socket layer of the capture threads. Every wait is cut into short
// slices that test the view's stopRequest, so a stop never waits on a camera.
//
// Ownership: only the capture thread creates and closes the sockets in its
// view's cameraSocket and setupSocket. Another thread that must wake it (the
// view stopping its camera) shuts them down with ShutdownViewSockets and
// leaves the close to the owner; the handle is never closed twice nor shut
// down after the owner has closed it and the number may have been reused.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ViewContext;

// How long a connect may take before it counts as failed.
constexpr int kConnectWaitMs = 10000;
// A receive loop gives a connection up once idleSeconds passes this.
constexpr int kIdleLimitSeconds = 63;

// Windows Sockets for the life of one capture loop.
class WinsockUse {
public:
    WinsockUse();
    ~WinsockUse();
    WinsockUse(const WinsockUse&) = delete;
    WinsockUse& operator=(const WinsockUse&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

bool StopRequested(const ViewContext& view);
int IdleSeconds(const ViewContext& view);
void SetIdleSeconds(ViewContext& view, int value);
void SetSecondCounter(ViewContext& view, int value);

enum class NetResult { Done, Failed, Stopped };

// A dotted IPv4 text is taken as it is; any other text is resolved by name
// and its first IPv4 address taken. Stopped as soon as stopRequest is set,
// however long the lookup itself takes. Refuses hosts that IsSafeCameraHost
// refuses.
NetResult ResolveCameraHost(ViewContext& view, std::string_view host, in_addr* out);

using ViewSocketSlot = SOCKET ViewContext::*;

// Creates a TCP socket into the view's slot. False when none can be made.
bool OpenViewSocket(ViewContext& view, ViewSocketSlot slot);
// Owner only: shuts the slot's socket down, closes it and clears the slot.
// 1 when there was none or it closed cleanly, 0 when closing failed.
int CloseViewSocket(ViewContext& view, ViewSocketSlot slot);
// Any thread: wakes every blocking call on the view's sockets.
void ShutdownViewSockets(ViewContext& view);

void SetReceiveBufferSize(SOCKET s, int bytes);

// Connects within kConnectWaitMs, testing stopRequest meanwhile.
NetResult ConnectWithin(ViewContext& view, SOCKET s, const sockaddr_in& address);

// Sends every byte, or fails.
bool SendAll(SOCKET s, const void* data, size_t length);

// Results of ReceiveSome besides a positive byte count.
constexpr int kReceiveClosed = 0;
constexpr int kReceiveError = -1;
constexpr int kReceiveStopped = -2;
constexpr int kReceiveIdle = -3;  // idleSeconds passed kIdleLimitSeconds while waiting

// Waits for data and receives at most capacity bytes into buffer (never
// more). Returns the count, or one of the results above.
int ReceiveSome(ViewContext& view, SOCKET s, uint8_t* buffer, size_t capacity);
