// The stand-in file library: unbuffered streams over Win32 file handles.
// A stream keeps its own 64-bit position and moves the handle's only when a
// read or write needs it there, so a seek costs nothing by itself. (Reads
// and writes at an explicit offset would spare that too, but under Wine they
// take the slow asynchronous road, many times the cost of a move and a
// plain call.)
#define ZENTRIIO64_BUILD
#include "platform/zentriio64/zentri_io64.h"

#include <windows.h>

#include <cstdint>
#include <new>

struct ZentriIOStream {
    HANDLE handle;
    int64_t position;        // the stream's position
    int64_t handlePosition;  // the handle's, -1 when unknown
    bool canRead;
    bool canWrite;
};

namespace {

// One system call moves at most this much, well below DWORD's range.
constexpr DWORD kMaxChunk = 1u << 30;

struct OpenMode {
    DWORD access;
    DWORD share;
    DWORD disposition;
    bool read;
    bool write;
};

// "r", "r+", "w", "w+", each optionally with 'b'; a "w" mode with 'x'
// creates the file only when there is none of its name. Appending and text
// mode have no caller and are refused.
bool ParseMode(const char* mode, OpenMode* out) {
    if (!mode) return false;
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w') return false;
    bool plus = false, exclusive = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+' && !plus) plus = true;
        else if (*p == 'x' && kind == 'w' && !exclusive) exclusive = true;
        else if (*p != 'b') return false;
    }
    out->read = kind == 'r' || plus;
    out->write = kind == 'w' || plus;
    out->access = (out->read ? GENERIC_READ : 0) | (out->write ? GENERIC_WRITE : 0);
    // One writer per file, any number of readers beside it.
    out->share = out->write ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    out->disposition = kind == 'r' ? OPEN_EXISTING : exclusive ? CREATE_NEW : CREATE_ALWAYS;
    return true;
}

ZentriIOStream* Open(const char* path, const char* mode) {
    OpenMode m;
    if (!path || !ParseMode(mode, &m)) return nullptr;
    HANDLE h = CreateFileA(path, m.access, m.share, nullptr, m.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    ZentriIOStream* s = new (std::nothrow) ZentriIOStream{h, 0, 0, m.read, m.write};
    if (!s) CloseHandle(h);
    return s;
}

bool PlaceHandle(ZentriIOStream* s) {
    if (s->handlePosition == s->position) return true;
    LARGE_INTEGER to;
    to.QuadPart = s->position;
    if (!SetFilePointerEx(s->handle, to, nullptr, FILE_BEGIN)) {
        s->handlePosition = -1;
        return false;
    }
    s->handlePosition = s->position;
    return true;
}

// Moves size * count bytes between buffer and the stream at its position
// in calls of at most kMaxChunk; returns the whole items moved.
template <typename Byte, typename Call>
size_t Transfer(Byte* buffer, size_t size, size_t count, ZentriIOStream* s, Call call) {
    if (!buffer || size == 0 || count == 0 || count > SIZE_MAX / size) return 0;
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        const size_t left = total - done;
        const DWORD want = left > kMaxChunk ? kMaxChunk : static_cast<DWORD>(left);
        DWORD moved = 0;
        if (!PlaceHandle(s)) break;
        const BOOL ok = call(s->handle, buffer + done, want, &moved);
        s->position += moved;
        s->handlePosition = ok ? s->position : -1;
        if (!ok || moved == 0) break;
        done += moved;
    }
    return done / size;
}

size_t Read(void* buffer, size_t size, size_t count, ZentriIOStream* s) {
    if (!s || !s->canRead) return 0;
    return Transfer(static_cast<uint8_t*>(buffer), size, count, s, [](HANDLE h, uint8_t* b, DWORD n, DWORD* got) {
        return ReadFile(h, b, n, got, nullptr);
    });
}

size_t Write(const void* buffer, size_t size, size_t count, ZentriIOStream* s) {
    if (!s || !s->canWrite) return 0;
    return Transfer(static_cast<const uint8_t*>(buffer), size, count, s,
                    [](HANDLE h, const uint8_t* b, DWORD n, DWORD* put) { return WriteFile(h, b, n, put, nullptr); });
}

int Seek64(ZentriIOStream* s, int64_t offset, int origin) {
    if (!s) return -1;
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = s->position; break;
    case 2: {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(s->handle, &size)) return -1;
        base = size.QuadPart;
        break;
    }
    default: return -1;
    }
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    s->position = base + offset;
    return 0;
}

int Seek(ZentriIOStream* s, long offset, int origin) { return Seek64(s, offset, origin); }

int64_t Tell64(ZentriIOStream* s) { return s ? s->position : -1; }

// Nothing is held back in the stream itself: every write went to the
// system at once (and said then when it could not), so a reader of the file
// sees it. As with the C library's fflush, that is all: putting the
// system's cache on the disk (which the recorder, flushing after every
// frame, cannot wait for) is its owner's own step before a file takes a
// name.
int Flush(ZentriIOStream* s) { return s ? 0 : -1; }

int Close(ZentriIOStream* s) {
    if (!s) return -1;
    const BOOL ok = CloseHandle(s->handle);
    delete s;
    return ok ? 0 : -1;
}

constexpr ZentriIO64Table kTable = {Open, Read, Write, Seek, Seek64, Tell64, Flush, Close};

}  // namespace

extern "C" const CZentriIO64 ZentriIO64(&kTable);
