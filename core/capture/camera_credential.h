// The camera account of a view as the capture side needs it: decoded for the
// login block and the "both given" tests, and as the HTTP Basic token.
// Decoded texts live on the capture thread's stack and are wiped after use;
// none of them is ever drawn, traced or put into a URL.
#pragma once

#include <cstddef>

#include "core/view/base64.h"

struct ViewContext;

// Room for a decoded account or password, terminator included.
constexpr size_t kAccountTextSize = 100;
// Room for a Basic token, terminator included.
constexpr size_t kBasicTokenSize = kBase64EncodedSize;

struct CameraAccount {
    char user[kAccountTextSize] = {};
    char password[kAccountTextSize] = {};

    CameraAccount() = default;
    CameraAccount(const CameraAccount&) = delete;
    CameraAccount& operator=(const CameraAccount&) = delete;
    ~CameraAccount();
};

// Decodes the record's user and password fields.
void DecodeCameraAccount(const ViewContext& view, CameraAccount* out);

// The Base64 token of "user:password" for the view's camera
// (BuildBasicCredential), terminated. Returns its length; 0 with an empty
// out when it does not fit.
size_t BuildCameraToken(const ViewContext& view, char* out, size_t outSize);

// The credential block of set-up and PTZ requests: the token and the empty
// line that ends the header when the record has both an account and a
// password, else the empty line alone. Returns its length.
size_t BuildAuthorizationHeader(const ViewContext& view, char* out, size_t outSize);

// Overwrites a text buffer that held a credential.
void WipeCredential(void* buffer, size_t size);
