#include "core/view/user_data.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "core/startup/module_folder.h"

namespace {

UserDataFile g_userData = {};
// The entry re-reads the file on every thread start while the host's
// thread may be changing the password.
SRWLOCK g_userDataLock = SRWLOCK_INIT;

constexpr char kUserDataFile[] = "User.dat";
// A file that ends before the password field carries no usable password.
constexpr DWORD kMinimumUserDataSize = offsetof(UserDataFile, rootPassword) + sizeof(UserDataFile::rootPassword);

struct Exclusive {
    Exclusive() { AcquireSRWLockExclusive(&g_userDataLock); }
    ~Exclusive() { ReleaseSRWLockExclusive(&g_userDataLock); }
};

bool RandomSalt(uint8_t (&salt)[16]) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

int WriteLocked() {
    char path[MAX_PATH];
    if (!ModuleFilePath(kUserDataFile, path, sizeof path)) return 0;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, &g_userData, sizeof g_userData, &written, nullptr);
    CloseHandle(file);
    return ok && written == sizeof g_userData ? 1 : 0;
}

}  // namespace

int ReadUserData() {
    char path[MAX_PATH];
    if (!ModuleFilePath(kUserDataFile, path, sizeof path)) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    UserDataFile read = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(file, &read, sizeof read, &got, nullptr);
    CloseHandle(file);
    if (!ok || got < kMinimumUserDataSize) return 0;
    Exclusive hold;
    g_userData = read;
    return 1;
}

int WriteUserData() {
    Exclusive hold;
    return WriteLocked();
}

bool RootPasswordSet() {
    Exclusive hold;
    return HasRootPassword(g_userData);
}

bool RootPasswordEquals(const char* entry, PasswordCase mode) {
    UserDataFile copy = CurrentUserData();
    return RootPasswordMatches(copy, entry, mode);
}

int ChangeRootPassword(const char* password) {
    uint8_t salt[16] = {};
    if (password && password[0] && !RandomSalt(salt)) return 0;
    Exclusive hold;
    StoreRootPassword(g_userData, password, salt);
    return WriteLocked();
}

UserDataFile CurrentUserData() {
    Exclusive hold;
    return g_userData;
}
