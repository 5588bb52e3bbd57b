#include "control/download.h"

#include <wininet.h>

#include <cstring>
#include <new>

#include "core/startup/proxy_settings.h"

namespace {

constexpr char kAgent[] = "Halvornik Web Download";
constexpr size_t kFirstCapacity = 4096;
// The download runs on the page's thread: a silent server must not hold
// the browser for long.
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr DWORD kReceiveTimeoutMs = 20000;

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

bool QueryNumber(HINTERNET request, DWORD what, DWORD* value) {
    DWORD size = sizeof *value;
    DWORD index = 0;
    return HttpQueryInfoA(request, what | HTTP_QUERY_FLAG_NUMBER, value, &size, &index) != FALSE;
}

}  // namespace

size_t NextDownloadCapacity(size_t capacity, size_t cap) {
    size_t next = capacity < kFirstCapacity / 2 ? kFirstCapacity : capacity * 2;
    if (next < capacity) next = cap + 1;  // overflow
    return next > cap + 1 ? cap + 1 : next;
}

int DownloadToMemory(const char* url, long port, size_t cap, unsigned char** buffer, size_t* length) {
    (void)port;
    *buffer = nullptr;
    *length = 0;
    InternetHandle internet(g_proxySettings.enable
                                ? InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, g_proxySettings.server,
                                                g_proxySettings.override_, 0)
                                : InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet.get()) return 0;
    DWORD timeout = kConnectTimeoutMs;
    InternetSetOptionA(internet.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    timeout = kReceiveTimeoutMs;
    InternetSetOptionA(internet.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);

    InternetHandle request(InternetOpenUrlA(internet.get(), url, nullptr, 0,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI,
                                            0));
    if (!request.get()) return 0;
    DWORD status = 0;
    if (!QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE, &status) || status != HTTP_STATUS_OK) return 0;
    DWORD declared = 0;
    if (QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH, &declared) && declared > cap) return 0;

    size_t capacity = NextDownloadCapacity(0, cap);
    unsigned char* data = new (std::nothrow) unsigned char[capacity]();
    size_t total = 0;
    while (data) {
        if (total == capacity) {
            if (total > cap) break;
            const size_t grown = NextDownloadCapacity(capacity, cap);
            auto* bigger = new (std::nothrow) unsigned char[grown]();
            if (bigger) std::memcpy(bigger, data, total);
            delete[] data;
            data = bigger;
            capacity = grown;
            continue;
        }
        const size_t room = capacity - total;
        DWORD got = 0;
        if (!InternetReadFile(request.get(), data + total, room > 0x10000000 ? 0x10000000 : static_cast<DWORD>(room),
                              &got)) {
            delete[] data;
            return 0;
        }
        if (got == 0) {
            *buffer = data;
            *length = total;
            return 1;
        }
        total += got;
    }
    delete[] data;
    return 0;
}
