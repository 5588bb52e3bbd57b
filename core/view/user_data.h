// The process-wide copy of "User.dat" (module folder), re-read at every run
// of the library entry and written back whole when the password changes.
#pragma once

#include "core/view/root_password.h"

struct FileFailure;  // core/storage/whole_file.h

// 1 when "User.dat" was read whole; else 0 and the copy is left as it was.
// A file that is there but short or unreadable fails closed: unless a
// password read before is in force, the password counts as set and no
// entry matches it (UserDataDamaged) until a whole file is read again.
int ReadUserData();
// 1 when all 180 bytes were written to "User.dat" (whole, so a failed write
// leaves the old file: core/storage/whole_file.h).
int WriteUserData();
bool UserDataDamaged();

// Also true while the file is damaged; no entry then matches.
bool RootPasswordSet();
bool RootPasswordEquals(const char* entry, PasswordCase mode);
// Stores the password (empty: none) in the protected form and writes the
// file. 1 when written; else 0 and the password in force is unchanged, and
// *failure (when given) says which file could not be written and why
// (nothing when a damaged file refused the change).
int ChangeRootPassword(const char* password, FileFailure* failure = nullptr);

// A copy of the buffer, for tests and diagnostics.
UserDataFile CurrentUserData();
