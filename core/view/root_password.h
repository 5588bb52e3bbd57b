// "User.dat": 180 bytes holding the root password field; every other byte
// is read and written back unchanged.
//
// The field holds either a plain text (files written before the password
// was protected; still accepted) or the marker of the protected form, whose
// salt and PBKDF2-HMAC-SHA-256 hashes live in bytes of the file that no
// other field names. Two hashes are kept, of the text as typed and of its
// upper-case form, because the Root dialog compares the old password
// ignoring letter case while the Check dialog does not.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct UserDataFile {
    uint8_t unnamed0[68];
    char rootPassword[12];      // 68: plain text (at most 10 characters) or kProtectedPasswordTag
    uint8_t salt[16];           // 80: protected form only
    uint8_t hash[32];           // 96: PBKDF2 of the password
    uint8_t foldedHash[32];     // 128: PBKDF2 of the password in upper case
    uint8_t iterations[4];      // 160: little-endian
    uint8_t unnamed164[16];
};
#pragma pack(pop)
static_assert(sizeof(UserDataFile) == 180);
static_assert(offsetof(UserDataFile, rootPassword) == 68);
static_assert(offsetof(UserDataFile, salt) == 80);
static_assert(offsetof(UserDataFile, hash) == 96);
static_assert(offsetof(UserDataFile, foldedHash) == 128);
static_assert(offsetof(UserDataFile, iterations) == 160);

constexpr size_t kUserDataSize = sizeof(UserDataFile);
// The password edits take at most this many characters.
constexpr int kRootPasswordMaxLength = 10;
// Starts with a byte no one types, so it never reads as a plain password.
constexpr char kProtectedPasswordTag[12] = "\001PBKDF2-256";
constexpr uint32_t kPasswordIterations = 20000;

enum class PasswordCase { Exact, IgnoreCase };

// The dialogs' comparison that ignores letter case (ASCII letters only, so
// that the bytes of double-byte characters stay as they are).
bool SameTextIgnoringCase(const char* a, const char* b);

bool HasRootPassword(const UserDataFile& data);
bool IsProtectedForm(const UserDataFile& data);

// Whether entry is the root password. No password set: only an empty
// entry matches.
bool RootPasswordMatches(const UserDataFile& data, const char* entry, PasswordCase mode);

// Stores password in the protected form with the given salt; an empty
// password clears the root password.
void StoreRootPassword(UserDataFile& data, const char* password, const uint8_t (&salt)[16]);
