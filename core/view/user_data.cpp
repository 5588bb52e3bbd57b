#include "core/view/user_data.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "core/startup/module_folder.h"
#include "core/storage/whole_file.h"

namespace {

UserDataFile g_userData = {};
// A "User.dat" that is there but cannot be read whole: whatever password it
// held cannot be checked, so protected operations stay locked.
bool g_userDataDamaged = false;
// The entry re-reads the file on every thread start while the host's
// thread may be changing the password.
SRWLOCK g_userDataLock = SRWLOCK_INIT;

constexpr char kUserDataFile[] = "User.dat";

struct Exclusive {
    Exclusive() { AcquireSRWLockExclusive(&g_userDataLock); }
    ~Exclusive() { ReleaseSRWLockExclusive(&g_userDataLock); }
};

bool RandomSalt(uint8_t (&salt)[16]) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

// Writes the buffer whole in place of "User.dat": a write that fails (a
// full disk, a crash) leaves the old file as it was, never a short one.
FileFailure WriteLocked() {
    char path[MAX_PATH];
    if (!ModuleFilePath(kUserDataFile, path, sizeof path)) return {ERROR_FILENAME_EXCED_RANGE, kUserDataFile};
    FileFailure failure = WriteFileWhole(path, &g_userData, sizeof g_userData, WholeFilePlace::kReplace);
    if (!failure.failed()) g_userDataDamaged = false;
    return failure;
}

}  // namespace

int ReadUserData() {
    char path[MAX_PATH];
    if (!ModuleFilePath(kUserDataFile, path, sizeof path)) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    UserDataFile read = {};
    DWORD got = 0;
    bool whole = false;
    if (file == INVALID_HANDLE_VALUE) {
        // No file: no password until one is set (the buffer stays).
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    } else {
        whole = ReadFile(file, &read, sizeof read, &got, nullptr) && got == sizeof read;
        CloseHandle(file);
    }
    Exclusive hold;
    if (!whole) {
        // A file that is there but short or unreadable never turns a
        // password off: a password read before stays in force; without one
        // the password counts as set and unknown.
        if (!HasRootPassword(g_userData)) g_userDataDamaged = true;
        return 0;
    }
    g_userData = read;
    g_userDataDamaged = false;
    return 1;
}

bool UserDataDamaged() {
    Exclusive hold;
    return g_userDataDamaged;
}

int WriteUserData() {
    Exclusive hold;
    return WriteLocked().failed() ? 0 : 1;
}

bool RootPasswordSet() {
    Exclusive hold;
    return g_userDataDamaged || HasRootPassword(g_userData);
}

bool RootPasswordEquals(const char* entry, PasswordCase mode) {
    UserDataFile copy;
    {
        Exclusive hold;
        if (g_userDataDamaged) return false;
        copy = g_userData;
    }
    return RootPasswordMatches(copy, entry, mode);
}

int ChangeRootPassword(const char* password, FileFailure* failure) {
    FileFailure ignored;
    FileFailure& said = failure ? *failure : ignored;
    said = {};
    uint8_t salt[16] = {};
    if (password && password[0] && !RandomSalt(salt)) return 0;
    Exclusive hold;
    if (g_userDataDamaged) return 0;
    // What is in force is what the file holds: a change that cannot be
    // written is not made.
    const UserDataFile before = g_userData;
    StoreRootPassword(g_userData, password, salt);
    said = WriteLocked();
    if (!said.failed()) return 1;
    g_userData = before;
    return 0;
}

UserDataFile CurrentUserData() {
    Exclusive hold;
    return g_userData;
}
