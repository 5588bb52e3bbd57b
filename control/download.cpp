/*
 * Fetches one http(s) address into a new heap buffer through WinINet, with a size cap, timeouts
 * and redirects followed by hand. DownloadToMemory opens a session, either through the user's
 * proxy or direct, and then loops once per address. It opens the address with automatic redirects
 * turned off and reads the status. A 200 reply goes to ReadBody, which grows its buffer through
 * NextDownloadCapacity. A redirect is resolved from its Location through ResolveRedirect, judged
 * by mayFetch, and then requested in the next loop. Each InternetHandle closes its handle at the
 * end of its scope, so a request is closed before the next one opens and before the session is
 * closed.
 */
#include "control/download.h"

#include <wininet.h>

#include <cstring>
#include <new>

#include "control/page_location.h"
#include "core/startup/proxy_settings.h"

namespace {

constexpr char kAgent[] = "Halvornik Web Download";
constexpr size_t kFirstCapacity = 4096;
// The download runs on the page's thread: a silent server must not hold
// the browser for long.
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr DWORD kReceiveTimeoutMs = 20000;

// Owns one handle and closes it on destruction; copying is deleted so a handle is never closed
// twice.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle() {
        if (h_) InternetCloseHandle(h_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

// Reads a header as a DWORD; false when the query fails, for example when the header is absent.
bool QueryNumber(HINTERNET request, DWORD what, DWORD* value) {
    DWORD size = sizeof *value;
    DWORD index = 0;
    return HttpQueryInfoA(request, what | HTTP_QUERY_FLAG_NUMBER, value, &size, &index) != FALSE;
}

}  // namespace

size_t NextDownloadCapacity(size_t capacity, size_t cap) {
    // Capacities under 2048 jump straight to 4096. With cap 4000: 0 gives 4096, which is clamped
    // to 4001. With a large cap, 4096 gives 8192.
    size_t next = capacity < kFirstCapacity / 2 ? kFirstCapacity : capacity * 2;
    // If doubling wraps around to a smaller value, the result is pinned to the clamp.
    if (next < capacity) next = cap + 1;  // overflow
    return next > cap + 1 ? cap + 1 : next;
}

namespace {

bool IsRedirect(DWORD status) {
    return status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT || status == HTTP_STATUS_REDIRECT_METHOD ||
           status == HTTP_STATUS_REDIRECT_KEEP_VERB || status == 308;
}

// The Location of a redirect, or empty when there is none or it is longer
// than any URL taken.
std::string LocationOf(HINTERNET request) {
    // A Location longer than kMaxUrlLength fails the query or the size check, giving an empty
    // string that ResolveRedirect refuses.
    std::string location(kMaxUrlLength + 1, '\0');
    DWORD size = static_cast<DWORD>(location.size());
    DWORD index = 0;
    if (!HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location.data(), &size, &index) || size > kMaxUrlLength)
        return {};
    location.resize(size);
    return location;
}

// The body of a 200 reply, bounded by cap.
DownloadFailure ReadBody(HINTERNET request, size_t cap, unsigned char** buffer, size_t* length) {
    DWORD declared = 0;
    const bool stated = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, &declared);
    // An over-long declared length fails before any byte is read.
    if (stated && declared > cap) return DownloadFailure::TooLong;
    size_t capacity = NextDownloadCapacity(0, cap);
    // The buffer is zeroed. A failed allocation skips the loop and returns Memory.
    unsigned char* data = new (std::nothrow) unsigned char[capacity]();
    size_t total = 0;
    while (data) {
        // A stated length is the body: whatever a server sends past it is
        // not read (WinINet may hand it on when it has it already).
        if (stated && total >= declared) {
            *buffer = data;
            *length = declared;
            return DownloadFailure::None;
        }
        // Since capacity tops out at cap+1, a full buffer holding more than cap bytes is too long.
        // With cap 4000, a 4001-byte body fills capacity 4001 and fails, while a 4000-byte body
        // ends with a read of 0.
        if (total == capacity) {
            if (total > cap) {
                delete[] data;
                return DownloadFailure::TooLong;
            }
            const size_t grown = NextDownloadCapacity(capacity, cap);
            auto* bigger = new (std::nothrow) unsigned char[grown]();
            // If the larger allocation fails, data becomes null, the loop ends and Memory is
            // returned.
            if (bigger) std::memcpy(bigger, data, total);
            delete[] data;
            data = bigger;
            capacity = grown;
            continue;
        }
        size_t room = capacity - total;
        // With a stated length, a read never asks for more than remains of it.
        if (stated && room > declared - total) room = declared - total;
        DWORD got = 0;
        // The request is clamped so it fits a DWORD.
        if (!InternetReadFile(request, data + total, room > 0x10000000 ? 0x10000000 : static_cast<DWORD>(room), &got)) {
            delete[] data;
            return DownloadFailure::Connection;
        }
        // A read of 0 ends the data. A body shorter than its declared length returns what arrived.
        if (got == 0) {
            *buffer = data;
            *length = total;
            return DownloadFailure::None;
        }
        total += got;
    }
    return DownloadFailure::Memory;
}

}  // namespace

// The outputs are cleared first, so every failure leaves a null buffer and length 0.
int DownloadToMemory(const char* url, long port, size_t cap, unsigned char** buffer, size_t* length,
                     const DownloadJudge& mayFetch, DownloadFailure* why) {
    (void)port;
    *buffer = nullptr;
    *length = 0;
    const auto fail = [&](DownloadFailure reason) {
        if (why) *why = reason;
        return 0;
    };
    std::string address = url ? url : "";
    // The first address is judged before any connection is made.
    if (mayFetch && !mayFetch(address)) return fail(DownloadFailure::Refused);
    InternetHandle internet(g_proxySettings.enable
                                ? InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, g_proxySettings.server,
                                                g_proxySettings.override_, 0)
                                : InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet.get()) return fail(DownloadFailure::Connection);
    DWORD timeout = kConnectTimeoutMs;
    InternetSetOptionA(internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    timeout = kReceiveTimeoutMs;
    InternetSetOptionA(internet.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);

    // Every address is judged before it is asked for: WinINet would follow
    // a redirect anywhere, the PC's own files excepted.
    constexpr DWORD kFlags =
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
    // With redirects at 5, a sixth redirect reply fails as BadRedirect, so at most five hops are
    // followed.
    for (int redirects = 0;; ++redirects) {
        InternetHandle request(InternetOpenUrlA(internet.get(), address.c_str(), nullptr, 0, kFlags, 0));
        if (!request.get()) return fail(DownloadFailure::Connection);
        DWORD status = 0;
        if (!QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE, &status)) return fail(DownloadFailure::Connection);
        if (status == HTTP_STATUS_OK) {
            const DownloadFailure failure = ReadBody(request.get(), cap, buffer, length);
            return failure == DownloadFailure::None ? 1 : fail(failure);
        }
        if (!IsRedirect(status)) return fail(DownloadFailure::Status);
        std::string next;
        // The current address is the base, so relative Locations resolve against the URL that
        // answered.
        if (redirects == kMaxDownloadRedirects || !ResolveRedirect(address, LocationOf(request.get()), &next))
            return fail(DownloadFailure::BadRedirect);
        if (mayFetch && !mayFetch(next)) return fail(DownloadFailure::RedirectRefused);
        address = next;
    }
}
