// The HTTP Basic authorization token of a view's camera.
#pragma once

struct ViewContext;

// Decodes the record's account and password and returns out holding the
// Base64 of "account:password". out needs kBase64EncodedSize bytes.
char* BuildBasicCredential(const ViewContext* view, char* out);
