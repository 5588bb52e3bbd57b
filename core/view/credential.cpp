/*
 * Decodes the record's Base64 account and password into 100-byte buffers, joins them as
 * "account:password" and Base64-encodes that into the caller's buffer.
 */
#include "core/view/credential.h"

#include <cstdio>

#include "core/view/base64.h"
#include "core/view/view_context.h"

char* BuildBasicCredential(const ViewContext* view, char* out) {
    char user[100];
    char password[100];
    DecodeBase64Field(view->record.user, user, sizeof user);
    DecodeBase64Field(view->record.password, password, sizeof password);
    char joined[sizeof user + sizeof password + 1];
    const int n = std::snprintf(joined, sizeof joined, "%s:%s", user, password);
    // A failed format gives length zero, so an empty token is encoded.
    EncodeBase64Text(joined, n > 0 ? static_cast<size_t>(n) : 0, out, kBase64EncodedSize);
    return out;
}
