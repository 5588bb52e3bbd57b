/*
 * Plays a CameraScript as the camera behind the capture loops' socket calls. One file-scope
 * Playing record holds the state: PlayScript resets it, each ConnectWithin moves to the next
 * connection and rewinds its read position, and ReceiveSome hands out that connection's bytes.
 * Resolving, opening, closing and sending always succeed without a network, and sends are only
 * counted. The script is kept by pointer, so it must outlive the loop run.
 */
#include "fuzz/support/scripted_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/capture/camera_socket.h"
#include "core/view/view_context.h"

namespace fuzz {
namespace {

// at is the read offset in the current connection; piece counts receives and is never reset by a
// connect, so the piece sizes keep cycling across connections.
struct Playing {
    const CameraScript* script = nullptr;
    int connection = -1;
    size_t at = 0;
    size_t piece = 0;
    size_t sent = 0;
};
Playing g_playing;

}  // namespace

// Also zeroes the sent total, so BytesSent covers one run.
void PlayScript(const CameraScript& script) { g_playing = Playing{&script}; }
int CurrentConnection() { return g_playing.connection; }
size_t BytesSent() { return g_playing.sent; }

}  // namespace fuzz

using fuzz::g_playing;

WinsockUse::WinsockUse() : ok_(true) {}
WinsockUse::~WinsockUse() = default;

bool StopRequested(const ViewContext& view) { return view.stopRequest != 0; }
int IdleSeconds(const ViewContext& view) { return view.idleSeconds; }
void SetIdleSeconds(ViewContext& view, int value) { view.idleSeconds = value; }
void SetSecondCounter(ViewContext& view, int value) { view.secondCounter = value; }

NetResult ResolveCameraHost(ViewContext& view, std::string_view host, in_addr* out) {
    if (StopRequested(view)) return NetResult::Stopped;
    out->s_addr = 0x0100007F;
    return NetResult::Done;
}

bool OpenViewSocket(ViewContext& view, ViewSocketSlot slot) {
    // Every slot gets the same nonzero handle; CloseViewSocket sets it back to zero.
    view.*slot = 7;
    return true;
}

int CloseViewSocket(ViewContext& view, ViewSocketSlot slot) {
    view.*slot = 0;
    return 1;
}

void ShutdownViewSockets(ViewContext&) {}
void SetReceiveBufferSize(SOCKET, int) {}

// Every connect takes the next connection of the script; past the last the
// view stops.
NetResult ConnectWithin(ViewContext& view, SOCKET, const sockaddr_in&) {
    // The index moves before the check, so after the last connection CurrentConnection equals the
    // connection count; with no script the first connect already stops the view.
    ++g_playing.connection;
    g_playing.at = 0;
    if (!g_playing.script || g_playing.connection >= static_cast<int>(g_playing.script->connections.size())) {
        view.stopRequest = 1;
        return NetResult::Stopped;
    }
    return NetResult::Done;
}

bool SendAll(SOCKET, const void*, size_t length) {
    g_playing.sent += length;
    return true;
}

int ReceiveSome(ViewContext& view, SOCKET, uint8_t* buffer, size_t capacity) {
    if (StopRequested(view)) return kReceiveStopped;
    const fuzz::CameraScript* script = g_playing.script;
    // A receive before any connect, or after the last one, is an error.
    if (!script || g_playing.connection < 0 ||
        g_playing.connection >= static_cast<int>(script->connections.size()))
        return kReceiveError;
    const std::string& bytes = script->connections[static_cast<size_t>(g_playing.connection)];
    if (g_playing.at >= bytes.size()) return kReceiveClosed;
    // With pieces {5, 0}, capacity 8 and 12 bytes, receives return 5, then 7 (0 means capacity 8,
    // cut to the bytes left), then kReceiveClosed.
    size_t n = script->pieces.empty() ? 0 : script->pieces[g_playing.piece++ % script->pieces.size()];
    if (n == 0 || n > capacity) n = capacity;
    if (n > bytes.size() - g_playing.at) n = bytes.size() - g_playing.at;
    std::memcpy(buffer, bytes.data() + g_playing.at, n);
    if (std::getenv("FUZZ_VERBOSE"))
        std::fprintf(stderr, "  receive %zu of %zu at %zu\n", n, capacity, g_playing.at);
    g_playing.at += n;
    return static_cast<int>(n);
}
