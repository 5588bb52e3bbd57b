// Fetching the control's data file over HTTP with WinINet, bounded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// The receive buffer's next size: at least double, never more than one
// byte over the cap (so a longer body is noticed), at least 4096 bytes.
size_t NextDownloadCapacity(size_t capacity, size_t cap);

// Redirects followed for one download, at most.
constexpr int kMaxDownloadRedirects = 5;

// Why a download failed.
enum class DownloadFailure {
    None,
    Refused,          // the address itself was not allowed
    Connection,       // no connection, no reply, or a broken one
    Status,           // a reply other than 200 or a redirect
    TooLong,          // a declared length or a body over the cap
    BadRedirect,      // a redirect without a usable Location, to another scheme, or one too many
    RedirectRefused,  // a redirect to an address that was not allowed
    Memory,
};

// Judges an address before it is fetched: the first one and the target of
// every redirect, by the same rules.
using DownloadJudge = std::function<bool(const std::string& url)>;

// Downloads url (http or https) into a new buffer of at least length bytes
// (freed with delete[]). The reply must be 200; a declared length or a body
// over cap fails. WinINet follows no redirect by itself: a redirect (301,
// 302, 303, 307, 308) is followed, at most kMaxDownloadRedirects times,
// only to an http(s) address that mayFetch allows (any http(s) address
// without a judge). port is the control's Port property, kept for its
// callers: the URL carries the port. Proxy: the user's settings as read by
// ReadProxySettings. 1 with the buffer, or 0 with a null buffer and length
// 0 and the reason in why (when given).
int DownloadToMemory(const char* url, long port, size_t cap, unsigned char** buffer, size_t* length,
                     const DownloadJudge& mayFetch = {}, DownloadFailure* why = nullptr);
