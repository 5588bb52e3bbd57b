// The process-wide copy of "User.dat" (module folder), re-read at every run
// of the library entry and written back whole when the password changes.
#pragma once

#include "core/view/root_password.h"

// 1 when "User.dat" was read (at least up to the end of the password
// field); else 0 and the copy is left as it was.
int ReadUserData();
// 1 when "User.dat" was created or truncated and all 180 bytes written.
int WriteUserData();

bool RootPasswordSet();
bool RootPasswordEquals(const char* entry, PasswordCase mode);
// Stores the password (empty: none) in the protected form and writes the
// file. Returns WriteUserData's result.
int ChangeRootPassword(const char* password);

// A copy of the buffer, for tests and diagnostics.
UserDataFile CurrentUserData();
