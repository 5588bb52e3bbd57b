// What the capture loops share: the receive buffer, the sink's defaults,
// waking and closing.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/capture/camera_requests.h"
#include "core/capture/camera_socket.h"
#include "core/capture/capture_kind.h"
#include "core/capture/capture_loop.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/view/view_context.h"

namespace {

// The receive buffer is one block: its capacity, the bytes, and guard bytes
// after them.
struct ReceiveBlockHead {
    // Bytes usable before the guard; ReserveReceiveBuffer raises it when the block grows.
    size_t capacity;
    size_t reserved;  // two words: the bytes keep the allocator's alignment
};
static_assert(sizeof(ReceiveBlockHead) == 2 * sizeof(size_t));
// SetGuard fills these bytes right after the capacity bytes, and ReceiveBufferIntact checks them
// for writes past the end.
constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuardByte = 0xA5;

// Steps back one head from a bytes pointer, so it is valid only for pointers BytesOf handed out.
ReceiveBlockHead* BlockOf(uint8_t* bytes) { return reinterpret_cast<ReceiveBlockHead*>(bytes) - 1; }
const ReceiveBlockHead* ConstBlockOf(const uint8_t* bytes) { return reinterpret_cast<const ReceiveBlockHead*>(bytes) - 1; }

uint8_t* BytesOf(ReceiveBlockHead* block) { return reinterpret_cast<uint8_t*>(block + 1); }

// Must be rerun after every resize, because the guard's place moves with capacity.
void SetGuard(ReceiveBlockHead* block) { std::memset(BytesOf(block) + block->capacity, kGuardByte, kGuardBytes); }

}  // namespace

// Allocates once per view; calloc leaves the bytes zeroed, and the view keeps only the pointer
// past the head.
bool EnsureReceiveBuffer(ViewContext& view) {
    if (view.receiveBuffer) return true;
    auto* block = static_cast<ReceiveBlockHead*>(std::calloc(sizeof(ReceiveBlockHead) + kReceiveBufferSize + kGuardBytes, 1));
    if (!block) return false;
    block->capacity = kReceiveBufferSize;
    SetGuard(block);
    view.receiveBuffer = BytesOf(block);
    return true;
}

// Frees the whole block through its head and clears the pointer, so a second call does nothing.
void FreeReceiveBuffer(ViewContext& view) {
    if (view.receiveBuffer) std::free(BlockOf(view.receiveBuffer));
    view.receiveBuffer = nullptr;
}

size_t ReceiveBufferCapacity(const ViewContext& view) {
    return view.receiveBuffer ? ConstBlockOf(view.receiveBuffer)->capacity : 0;
}

// False when bytes exceeds the maximum or no buffer can be made. Growth doubles and is clamped to
// the maximum, e.g. capacity 64 KiB asked for 200 KiB gives 128 then 256 KiB.
bool ReserveReceiveBuffer(ViewContext& view, size_t bytes) {
    if (bytes > kMaxReceiveBufferSize || (!view.receiveBuffer && !EnsureReceiveBuffer(view))) return false;
    const size_t capacity = ReceiveBufferCapacity(view);
    if (bytes <= capacity) return true;
    size_t grown = capacity;
    while (grown < bytes) grown = grown > kMaxReceiveBufferSize / 2 ? kMaxReceiveBufferSize : grown * 2;
    // On failure realloc leaves the old block, so the view keeps its buffer and capacity
    // unchanged.
    void* moved = std::realloc(BlockOf(view.receiveBuffer), sizeof(ReceiveBlockHead) + grown + kGuardBytes);
    if (!moved) return false;
    auto* block = static_cast<ReceiveBlockHead*>(moved);
    block->capacity = grown;
    SetGuard(block);
    // The block may have moved: callers must reload view.receiveBuffer after reserving.
    view.receiveBuffer = BytesOf(block);
    return true;
}

// A missing buffer counts as intact; any changed guard byte means a write went past capacity.
bool ReceiveBufferIntact(const ViewContext& view) {
    if (!view.receiveBuffer) return true;
    const uint8_t* guard = view.receiveBuffer + ReceiveBufferCapacity(view);
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (guard[i] != kGuardByte) return false;
    return true;
}

// Delays outside 0..3000 ms count as none, e.g. 5000 and -1 both give 0.
int EffectiveFrameDelay(const ViewContext& view) {
    const int delay = view.record.frameDelay;
    return delay < 0 || delay > 3000 ? 0 : delay;
}

// Zeroes the whole address first so its padding is clear; the port goes into network byte order.
void FillCameraAddress(ViewContext& view, const in_addr& address, int port) {
    std::memset(&view.cameraAddress, 0, sizeof view.cameraAddress);
    view.cameraAddress.sin_family = AF_INET;
    view.cameraAddress.sin_addr = address;
    view.cameraAddress.sin_port = htons(static_cast<u_short>(port));
}

// Each pass resets the second counter. A paused view sleeps in 500 ms pauses, and a ready frame is
// handed off before messages and Pass run. A stop ends the loop, the camera socket is closed, and
// 1 is returned.
int CaptureLoop::RunPasses() {
    constexpr int kPausedPassMs = 500;
    for (;;) {
        if (Stopped()) break;
        SetSecondCounter(view_, 0);
        if (view_.pauseState) {
            sink_.Pause(view_, kPausedPassMs);
            continue;
        }
        if (frameReady_) {
            frameReady_ = false;
            HandOffReadyFrame();
            // The hand-off can take a while, so stop is tested again before another Pass.
            if (Stopped()) break;
        }
        sink_.DispatchMessages(view_);
        Pass();
    }
    CloseCameraSocket(view_);
    return 1;
}

// Keeps room for the frame plus two receive pieces, clamped to the maximum; a failed growth leaves
// the buffer as it was.
void CaptureLoop::KeepRoomFor(size_t frameBytes) {
    const size_t wanted = frameBytes + 2 * kFrameReceivePiece;
    ReserveReceiveBuffer(view_, wanted < kMaxReceiveBufferSize ? wanted : kMaxReceiveBufferSize);
}

// Any earlier camera socket is closed first. Returns true only when connected and not stopped.
bool CaptureLoop::ConnectCameraSocket(int socketReceiveBytes, int retryMs) {
    CloseCameraSocket(view_);
    NetResult connected = NetResult::Failed;
    if (OpenViewSocket(view_, &ViewContext::cameraSocket)) {
        SetReceiveBufferSize(Socket(), socketReceiveBytes);
        sink_.DispatchMessages(view_);
        // Handled messages may have asked for a stop.
        if (Stopped()) return false;
        connected = ConnectWithin(view_, Socket(), view_.cameraAddress);
    }
    if (connected != NetResult::Done) {
        CloseCameraSocket(view_);
        // A stop skips the status line and the retry wait.
        if (connected == NetResult::Stopped) return false;
        ZeroCounters();
        sink_.Repaint(view_);
        Show(1, kTextConnectFailed);
        // A camera that refuses is never asked again at once.
        sink_.Pause(view_, retryMs);
        return false;
    }
    sink_.DispatchMessages(view_);
    return !Stopped();
}

void BuildRtspUrl(ViewContext& view) { BuildRtspUrlText(view.record, view.rtspUrl, sizeof view.rtspUrl); }

// Only shuts the sockets down; closing them stays with the capture thread.
void WakeCapture(ViewContext& view) { ShutdownViewSockets(view); }

int CloseCameraSocket(ViewContext& view) { return CloseViewSocket(view, &ViewContext::cameraSocket); }

// Sleeps in slices of at most 50 ms, e.g. 120 ms becomes 50, 50 and 20, so a stop cuts the wait
// short.
void SleepUnlessStopped(ViewContext& view, int milliseconds) {
    if (milliseconds <= 0) return;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        if (StopRequested(view)) return;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        const ULONGLONG left = end - now;
        Sleep(left < 50 ? static_cast<DWORD>(left) : 50);
    }
}

// Drains every queued message of the calling thread, for any of its windows.
void CaptureSink::DispatchMessages(ViewContext&) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CaptureSink::Pause(ViewContext& view, int milliseconds) { SleepUnlessStopped(view, milliseconds); }
