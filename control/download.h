// Fetching the control's data file over HTTP with WinINet, bounded.
#pragma once

#include <windows.h>

#include <cstddef>

// The receive buffer's next size: at least double, never more than one
// byte over the cap (so a longer body is noticed), at least 4096 bytes.
size_t NextDownloadCapacity(size_t capacity, size_t cap);

// Downloads url (http or https) into a new buffer of at least length bytes
// (freed with delete[]). The reply must be 200; a declared length or a body
// over cap fails. port is the control's Port property, kept for its
// callers: the URL carries the port. Proxy: the user's settings as read by
// ReadProxySettings. 1 with the buffer, or 0 with a null buffer and length 0.
int DownloadToMemory(const char* url, long port, size_t cap, unsigned char** buffer, size_t* length);
