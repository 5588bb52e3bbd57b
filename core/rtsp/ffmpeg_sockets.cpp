#include "core/rtsp/ffmpeg_sockets.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using RecvFn = decltype(&::recv);
using SelectFn = decltype(&::select);
using CloseSocketFn = decltype(&::closesocket);
using IoctlSocketFn = decltype(&::ioctlsocket);

// The system's functions, as the patched module imported them.
RecvFn g_recv = nullptr;
SelectFn g_select = nullptr;
CloseSocketFn g_closesocket = nullptr;
IoctlSocketFn g_ioctlsocket = nullptr;

struct SocketBuffer {
    SOCKET socket = INVALID_SOCKET;  // INVALID_SOCKET: free
    uint8_t* data = nullptr;         // kSocketReadPiece bytes, kept for the next socket
    size_t begin = 0;                // bytes [begin, end) are received and not yet handed out
    size_t end = 0;
    // What the socket's next read gives when nothing is buffered: the end of
    // the stream (0) or an error (SOCKET_ERROR and its code), met while a
    // select waited for bytes.
    bool outcomePending = false;
    int outcome = 0;
    int outcomeError = 0;
    // A non-blocking stream socket the library set up itself: a select that
    // waits for it alone waits on `readable`, the socket's network event.
    bool eventWaits = false;
    HANDLE readable = nullptr;
};

SocketBuffer g_buffers[kBufferedSockets];
// Guards which socket a buffer belongs to; the bytes of a buffer belong to
// the one thread that reads its socket.
SRWLOCK g_lock = SRWLOCK_INIT;

SocketBuffer* Find(SOCKET s) {
    AcquireSRWLockShared(&g_lock);
    SocketBuffer* found = nullptr;
    for (SocketBuffer& b : g_buffers) {
        if (b.socket == s) {
            found = &b;
            break;
        }
    }
    ReleaseSRWLockShared(&g_lock);
    return found;
}

// The socket's buffer, taken for it when it has none; null when every
// buffer is in use (or no memory): the socket is then read directly.
SocketBuffer* Claim(SOCKET s) {
    if (SocketBuffer* b = Find(s)) return b;
    AcquireSRWLockExclusive(&g_lock);
    SocketBuffer* claimed = nullptr;
    for (SocketBuffer& b : g_buffers) {
        if (b.socket != INVALID_SOCKET) continue;
        if (!b.data) b.data = static_cast<uint8_t*>(std::malloc(kSocketReadPiece));
        if (!b.data) break;
        b.socket = s;
        b.begin = b.end = 0;
        b.outcomePending = false;
        b.eventWaits = false;
        claimed = &b;
        break;
    }
    ReleaseSRWLockExclusive(&g_lock);
    return claimed;
}

// Bytes, or the end of the stream or an error, wait for the next read.
bool ReadyToRead(const SocketBuffer* b) { return b && (b->end > b->begin || b->outcomePending); }

// What a select returns when only the first `count` sockets of readfds are
// ready.
int ReportReadable(fd_set* readfds, fd_set* writefds, fd_set* exceptfds, u_int count) {
    readfds->fd_count = count;
    if (writefds) writefds->fd_count = 0;
    if (exceptfds) exceptfds->fd_count = 0;
    return static_cast<int>(count);
}

// The buffer's socket no longer waits on its event (closed, or set back to
// blocking): the association ends with the socket or is cancelled, and the
// event goes.
void DropEvent(SocketBuffer& b, bool cancel) {
    if (b.readable) {
        if (cancel) WSAEventSelect(b.socket, nullptr, 0);
        CloseHandle(b.readable);
    }
    b.readable = nullptr;
    b.eventWaits = false;
}

DWORD Milliseconds(const timeval* timeout) {
    if (!timeout) return INFINITE;
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return 0;
    const ULONGLONG ms =
        static_cast<ULONGLONG>(timeout->tv_sec) * 1000u + (static_cast<ULONGLONG>(timeout->tv_usec) + 999u) / 1000u;
    return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

// A select for one empty non-blocking stream socket: waits on the socket's
// network event and then receives into the buffer, so that the wait and
// the read that follows it cost one wait and one receive (a select is a
// poll set up, waited on and collected: five round trips to the server
// under Wine, and the receive after it two more). Returns 1 once bytes,
// the end of the stream or an error are there for the next read, 0 when
// the time ran out, -1 when the socket cannot be waited on this way.
int WaitAndFill(SocketBuffer& b, SOCKET s, const timeval* timeout) {
    if (!b.readable) {
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event) return -1;
        if (WSAEventSelect(s, event, FD_READ | FD_CLOSE) != 0) {
            CloseHandle(event);
            b.eventWaits = false;
            return -1;
        }
        b.readable = event;
    }
    const DWORD total = Milliseconds(timeout);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG spent = GetTickCount64() - start;
        const DWORD left = total == INFINITE ? INFINITE : (spent >= total ? 0 : static_cast<DWORD>(total - spent));
        const DWORD waited = WaitForSingleObject(b.readable, left);
        if (waited == WAIT_FAILED) return -1;
        // Signalled or not, the socket is asked: a wait that ran out still
        // takes what came, so no signal missed can hold bytes back.
        const int got = g_recv(s, reinterpret_cast<char*>(b.data), static_cast<int>(kSocketReadPiece), 0);
        if (got > 0) {
            b.begin = 0;
            b.end = static_cast<size_t>(got);
            return 1;
        }
        const int error = got == 0 ? 0 : WSAGetLastError();
        if (got < 0 && error == WSAEWOULDBLOCK) {
            if (waited == WAIT_TIMEOUT || left == 0) return 0;
            continue;
        }
        b.outcomePending = true;
        b.outcome = got;
        b.outcomeError = error;
        return 1;
    }
}

// Points the module's import of dll!name at replacement; the function it
// pointed at is kept in *original (once). True when the import was found.
bool PatchImport(HMODULE module, const char* dll, const char* name, void* replacement, void** original) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || d->OriginalFirstThunk == 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            void* current = reinterpret_cast<void*>(addresses->u1.Function);
            if (current == replacement) return true;
            DWORD protection = 0;
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &protection))
                return false;
            if (!*original) *original = current;
            addresses->u1.Function = reinterpret_cast<decltype(addresses->u1.Function)>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection, &protection);
            FlushInstructionCache(GetCurrentProcess(), &addresses->u1.Function, sizeof addresses->u1.Function);
            return true;
        }
    }
    return false;
}

}  // namespace

int WSAAPI BufferedRecv(SOCKET s, char* buffer, int length, int flags) {
    if (length <= 0 || !buffer) return g_recv(s, buffer, length, flags);
    SocketBuffer* b = Claim(s);
    const bool peek = (flags & MSG_PEEK) != 0;
    if (b && b->end == b->begin && b->outcomePending) {
        if (!peek) b->outcomePending = false;
        if (b->outcome < 0) WSASetLastError(b->outcomeError);
        return b->outcome;
    }
    if (b && b->end > b->begin) {
        const size_t n = std::min(static_cast<size_t>(length), b->end - b->begin);
        std::memcpy(buffer, b->data + b->begin, n);
        if (!peek) b->begin += n;
        return static_cast<int>(n);
    }
    // Nothing buffered: a read as large as a piece, or one with flags of its
    // own, goes to the socket as it is.
    if (!b || flags != 0 || static_cast<size_t>(length) >= kSocketReadPiece) return g_recv(s, buffer, length, flags);
    const int got = g_recv(s, reinterpret_cast<char*>(b->data), static_cast<int>(kSocketReadPiece), 0);
    // The end of the stream and errors are the caller's, their code as the
    // system set it.
    if (got <= 0) return got;
    const size_t n = std::min(static_cast<size_t>(length), static_cast<size_t>(got));
    std::memcpy(buffer, b->data, n);
    b->begin = n;
    b->end = static_cast<size_t>(got);
    return static_cast<int>(n);
}

int WSAAPI BufferedSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    if (readfds) {
        u_int ready = 0;
        SocketBuffer* only = nullptr;  // the buffer of a select for one socket
        for (u_int i = 0; i < readfds->fd_count; ++i) {
            SocketBuffer* b = Find(readfds->fd_array[i]);
            if (readfds->fd_count == 1) only = b;
            if (ReadyToRead(b)) readfds->fd_array[ready++] = readfds->fd_array[i];
        }
        // Buffered bytes are ready now: only those sockets are reported, as a
        // select may report any of the ready ones; the rest are asked next time.
        if (ready > 0) return ReportReadable(readfds, writefds, exceptfds, ready);
        const bool readOnly = (!writefds || writefds->fd_count == 0) && (!exceptfds || exceptfds->fd_count == 0);
        if (only && only->eventWaits && readOnly) {
            const int filled = WaitAndFill(*only, readfds->fd_array[0], timeout);
            if (filled >= 0) return ReportReadable(readfds, writefds, exceptfds, static_cast<u_int>(filled));
        }
    }
    return g_select(nfds, readfds, writefds, exceptfds, const_cast<timeval*>(timeout));
}

int WSAAPI BufferedIoctlSocket(SOCKET s, long command, u_long* argument) {
    if (command != static_cast<long>(FIONBIO) || !argument) return g_ioctlsocket(s, command, argument);
    const bool nonBlocking = *argument != 0;
    SocketBuffer* b = Find(s);
    // A socket waited on through its event cannot be made blocking again
    // until the association ends.
    if (!nonBlocking && b) DropEvent(*b, true);
    const int result = g_ioctlsocket(s, command, argument);
    if (result != 0 || !nonBlocking) return result;
    // The library's own non-blocking stream sockets are waited on through
    // their network event; its datagram sockets (read with recvfrom) and
    // sockets it keeps blocking are left as they are.
    int type = 0;
    int size = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0 || type != SOCK_STREAM)
        return result;
    if (!b) b = Claim(s);
    if (b) b->eventWaits = true;
    return result;
}

int WSAAPI BufferedCloseSocket(SOCKET s) {
    AcquireSRWLockExclusive(&g_lock);
    for (SocketBuffer& b : g_buffers) {
        if (b.socket == s) {
            DropEvent(b, false);
            b.socket = INVALID_SOCKET;
            b.begin = b.end = 0;
            b.outcomePending = false;
        }
    }
    ReleaseSRWLockExclusive(&g_lock);
    return g_closesocket(s);
}

bool BufferSocketReads(HMODULE module) {
    if (!module) return false;
    // Views load the libraries on their own threads at the same time.
    static std::mutex patching;
    std::lock_guard<std::mutex> hold(patching);
    // closesocket first: a buffer is never left behind by a socket closed
    // through an import that was not patched yet.
    const bool closes = PatchImport(module, "ws2_32.dll", "closesocket", reinterpret_cast<void*>(&BufferedCloseSocket),
                                    reinterpret_cast<void**>(&g_closesocket));
    if (!closes || !g_closesocket) return false;
    const bool selects = PatchImport(module, "ws2_32.dll", "select", reinterpret_cast<void*>(&BufferedSelect),
                                     reinterpret_cast<void**>(&g_select));
    if (!selects || !g_select) return false;
    const bool modes = PatchImport(module, "ws2_32.dll", "ioctlsocket", reinterpret_cast<void*>(&BufferedIoctlSocket),
                                   reinterpret_cast<void**>(&g_ioctlsocket));
    if (!modes || !g_ioctlsocket) return false;
    return PatchImport(module, "ws2_32.dll", "recv", reinterpret_cast<void*>(&BufferedRecv),
                       reinterpret_cast<void**>(&g_recv)) &&
           g_recv != nullptr;
}
