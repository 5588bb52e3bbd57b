// The RTSP address a stream is opened with: the view's rtspUrl (which never
// holds an account) with its host replaced by the address it resolved to, so
// that opening cannot wait in a name lookup, and with the camera's account
// put in front of it for the RTSP client's Basic or Digest authorization.
//
// The result holds a credential: it lives on the capture thread's stack,
// is wiped after use, and is never drawn, traced or stored.
#pragma once

#include <cstddef>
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
