// The RTSP address a stream is opened with: the view's rtspUrl (which never
// holds an account) with its host replaced by the address it resolved to, so
// that opening cannot wait in a name lookup, and with the camera's account
// put in front of it for the RTSP client's Basic or Digest authorization.
//
// The result holds a credential: it lives on the capture thread's stack,
// is wiped after use, and is never drawn, traced or stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The host of an "rtsp://" address: the text between the scheme (and any
// "account@") and the port, path or query. False when the address is not
// an RTSP address or has no host.
bool RtspUrlHost(std::string_view url, std::string_view* host);

// url with its host replaced by address and, when user is not empty,
// "user:password@" (each percent-encoded) in front of it in place of any
// account the address names. Returns the length
// written (terminated), or 0 when url has no host or the result does not
// fit in outSize.
size_t BuildRtspOpenUrl(std::string_view url, std::string_view address, std::string_view user,
                        std::string_view password, char* out, size_t outSize);

// Whether an "rtsp://" address names an account ("account@" before its host).
bool RtspUrlHasAccount(std::string_view url);

// The authority an account may be sent to: "host:port" of an "rtsp://"
// address, in lower case, without any account, with port 554 when it names
// none. False (and an empty out) when it is no RTSP address, has no host
// or does not fit.
bool RtspUrlAuthority(std::string_view url, char* out, size_t outSize);

// The "rtsp://" address without its account; false (and an empty out) when
// it is no RTSP address or does not fit.
bool RtspUrlWithoutAccount(std::string_view url, char* out, size_t outSize);

// One line of an RTSP reply's head: its status code when it is the status
// line ("RTSP/1.0 401 Unauthorized"), the length it announces when it is a
// Content-Length line (the largest value when the number does not fit).
struct RtspReplyLine {
    int status = 0;
    bool hasLength = false;
    uint64_t contentLength = 0;
};
RtspReplyLine ParseRtspReplyLine(std::string_view line);
