/*
 * Wraps the Winsock calls the capture code uses for each view: host resolution, opening and
 * closing the sockets held in ViewContext slots, connecting, sending and receiving. Every blocking
 * wait (lookup, connect, receive) runs in 100 ms slices that check view.stopRequest between them,
 * so a stop ends a wait within about one slice. Sockets are published into and taken out of their
 * slots under g_slotLock. This lets ShutdownViewSockets, called from another thread, shut them
 * down to wake blocked calls. Callers hold a WinsockUse while using any of this.
 */
#include "core/capture/camera_socket.h"

#include <ws2tcpip.h>

#include <cstring>
#include <mutex>
#include <new>

#include "core/capture/camera_requests.h"
#include "core/view/view_context.h"

namespace {

// Used both as the WaitForSingleObject timeout and, as 100000 microseconds, as the select timeout.
constexpr DWORD kWaitSliceMs = 100;

// Guards the publishing and clearing of socket slots against a shutdown from
// another thread; held only for a moment, never across a blocking call.
std::mutex g_slotLock;

// inet_pton needs a NUL-terminated string, so the view is copied into a 64-byte buffer. Hosts of
// 64 or more characters are rejected, and only a valid dotted IPv4 literal (inet_pton returns 1)
// gives true.
bool ParseDottedIPv4(std::string_view host, in_addr* out) {
    char text[64];
    if (host.size() >= sizeof text) return false;
    std::memcpy(text, host.data(), host.size());
    text[host.size()] = '\0';
    return inet_pton(AF_INET, text, out) == 1;
}

// Name resolution cannot be interrupted, so it runs on a thread of its own
// that the capture thread waits for in slices. A capture thread that is
// stopped meanwhile leaves; the resolver ends by itself when the lookup
// returns and the last of the two frees the job. The resolver holds a
// reference on this module so that unloading the library cannot pull its
// code away while a lookup is still running.
struct ResolveJob {
    // One reference belongs to the waiting caller and one to the resolver thread; whichever
    // ReleaseJob brings the count to zero closes the event and deletes the job.
    LONG references = 2;
    // Manual-reset event, so once set it stays signaled for every later wait.
    HANDLE done = nullptr;
    // ResolveCameraHost rejects hosts of 64 or more characters, so the zero-initialized final byte
    // stays a terminator.
    char host[64] = {};
    bool found = false;
    in_addr address{};
};

void ReleaseJob(ResolveJob* job) {
    if (InterlockedDecrement(&job->references) == 0) {
        CloseHandle(job->done);
        delete job;
    }
}

DWORD WINAPI ResolveThread(void* arg) {
    auto* job = static_cast<ResolveJob*>(arg);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Takes the first IPv4 entry with a full sockaddr_in. found stays false when the lookup fails
    // or has no such entry.
    if (getaddrinfo(job->host, nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                job->address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
                job->found = true;
                break;
            }
        }
        freeaddrinfo(list);
    }
    // address and found are written before the event is set, and the caller reads them only after
    // seeing it signaled.
    SetEvent(job->done);
    ReleaseJob(job);
    return 0;
}

DWORD WINAPI PinnedResolveThread(void* arg) {
    HMODULE self = nullptr;
    // Without the unchanged-refcount flag this adds a reference to the module.
    // FreeLibraryAndExitThread drops that reference and ends the thread without returning into
    // code that may be unloaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PinnedResolveThread),
                       &self);
    ResolveThread(arg);
    if (self) FreeLibraryAndExitThread(self, 0);
    return 0;
}

}  // namespace

WinsockUse::WinsockUse() {
    WSADATA data;
    // ok_ records whether startup succeeded, so the destructor calls WSACleanup only to pair a
    // successful WSAStartup.
    ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockUse::~WinsockUse() {
    if (ok_) WSACleanup();
}

bool StopRequested(const ViewContext& view) { return view.stopRequest != 0; }

// The volatile access makes each call reread a value another thread may change, instead of reusing
// a cached copy.
int IdleSeconds(const ViewContext& view) { return *static_cast<const volatile int*>(&view.idleSeconds); }

void SetIdleSeconds(ViewContext& view, int value) { *static_cast<volatile int*>(&view.idleSeconds) = value; }

void SetSecondCounter(ViewContext& view, int value) { *static_cast<volatile int*>(&view.secondCounter) = value; }

NetResult ResolveCameraHost(ViewContext& view, std::string_view host, in_addr* out) {
    // Unsafe or over-long hosts fail before any work is done. Dotted literals are answered
    // directly, without starting a thread.
    if (!IsSafeCameraHost(host) || host.size() >= sizeof ResolveJob::host) return NetResult::Failed;
    if (ParseDottedIPv4(host, out)) return NetResult::Done;
    auto* job = new (std::nothrow) ResolveJob;
    if (!job) return NetResult::Failed;
    std::memcpy(job->host, host.data(), host.size());
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread is started only when the event exists. If either step fails, nothing else holds
    // the job, so it is freed directly.
    HANDLE thread = job->done ? CreateThread(nullptr, 0, PinnedResolveThread, job, 0, nullptr) : nullptr;
    if (!thread) {
        if (job->done) CloseHandle(job->done);
        delete job;
        return NetResult::Failed;
    }
    // The handle is not needed, because the job's reference count governs its lifetime.
    CloseHandle(thread);
    NetResult result = NetResult::Failed;
    for (;;) {
        if (WaitForSingleObject(job->done, kWaitSliceMs) == WAIT_OBJECT_0) {
            if (job->found) {
                *out = job->address;
                result = NetResult::Done;
            }
            break;
        }
        // On a stop the caller drops its reference and leaves; the resolver thread frees the job
        // when its lookup returns.
        if (StopRequested(view)) {
            result = NetResult::Stopped;
            break;
        }
    }
    ReleaseJob(job);
    return result;
}

// The socket is created outside the lock, and the lock covers only publishing the slot, so
// ShutdownViewSockets sees the socket from then on.
bool OpenViewSocket(ViewContext& view, ViewSocketSlot slot) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    std::lock_guard<std::mutex> lock(g_slotLock);
    view.*slot = s;
    return true;
}

int CloseViewSocket(ViewContext& view, ViewSocketSlot slot) {
    SOCKET s;
    {
        // The slot is taken and cleared to 0 under the lock, then closed outside it, so
        // ShutdownViewSockets never finds a handle this call has already claimed. An empty slot (0
        // or INVALID_SOCKET) counts as success.
        std::lock_guard<std::mutex> lock(g_slotLock);
        s = view.*slot;
        view.*slot = 0;
    }
    if (s == 0 || s == INVALID_SOCKET) return 1;
    shutdown(s, SD_BOTH);
    return closesocket(s) == 0 ? 1 : 0;
}

// Only shuts sockets down, without closing them: this wakes a blocked select, send or recv on the
// capture thread, which then closes them through CloseViewSocket.
void ShutdownViewSockets(ViewContext& view) {
    std::lock_guard<std::mutex> lock(g_slotLock);
    for (SOCKET s : {view.cameraSocket, view.setupSocket})
        if (s != 0 && s != INVALID_SOCKET) shutdown(s, SD_BOTH);
}

void SetReceiveBufferSize(SOCKET s, int bytes) {
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

// Connects in non-blocking mode so the wait can be sliced and stopped. WSAEWOULDBLOCK means the
// connect is in progress; select then reports a writable socket on success or a failed one on
// error, and SO_ERROR confirms the outcome. Once the first ioctl succeeds, every path puts the
// socket back into blocking mode.
NetResult ConnectWithin(ViewContext& view, SOCKET s, const sockaddr_in& address) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return NetResult::Failed;
    NetResult result = NetResult::Failed;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        result = NetResult::Done;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            if (StopRequested(view)) {
                result = NetResult::Stopped;
                break;
            }
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval slice{0, static_cast<long>(kWaitSliceMs * 1000)};
            const int ready = select(0, nullptr, &writable, &failed, &slice);
            // A select error ends the wait with Failed.
            if (ready < 0) break;
            if (ready > 0) {
                int error = 0;
                int size = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                if (FD_ISSET(s, &writable) && error == 0) result = NetResult::Done;
                break;
            }
            // The total wait is measured from start with GetTickCount64, which does not wrap; at
            // kConnectWaitMs the wait gives up with Failed.
            if (GetTickCount64() - start >= static_cast<ULONGLONG>(kConnectWaitMs)) break;
        }
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return result;
}

bool SendAll(SOCKET s, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // Chunks are capped at 65536 bytes so the length fits the int that send takes, and partial
        // sends advance the pointer. For example, 100000 bytes go out as 65536 and then 34464 if
        // each send completes. A zero or error return gives false.
        const int chunk = length > 65536 ? 65536 : static_cast<int>(length);
        const int sent = send(s, p, chunk, 0);
        if (sent <= 0) return false;
        p += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Returns the byte count of a single recv, at most min(capacity, 65536). Before each 100 ms select
// slice it checks for a stop and for IdleSeconds above kIdleLimitSeconds; it reads the idle
// counter but never changes it.
int ReceiveSome(ViewContext& view, SOCKET s, uint8_t* buffer, size_t capacity) {
    if (capacity == 0) return kReceiveError;
    const int want = capacity > 65536 ? 65536 : static_cast<int>(capacity);
    for (;;) {
        if (StopRequested(view)) return kReceiveStopped;
        if (IdleSeconds(view) > kIdleLimitSeconds) return kReceiveIdle;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval slice{0, static_cast<long>(kWaitSliceMs * 1000)};
        const int ready = select(0, &readable, nullptr, nullptr, &slice);
        if (ready < 0) return kReceiveError;
        if (ready == 0) continue;
        const int n = recv(s, reinterpret_cast<char*>(buffer), want, 0);
        if (n > 0) return n;
        // A stop is checked again because a shutdown from ShutdownViewSockets makes recv return 0
        // or fail. That case is reported as stopped rather than as closed or error.
        if (StopRequested(view)) return kReceiveStopped;
        return n == 0 ? kReceiveClosed : kReceiveError;
    }
}
