/*
 * Checks and stores the root password of User.dat. A plain-text field is compared directly. The
 * protected form is checked by deriving PBKDF2 from the entry with the file's salt and
 * little-endian iteration count, then comparing the result with the hash for the chosen case mode.
 * Storing writes only the protected form, using kPasswordIterations. An empty password zeroes the
 * field, and, if the field was protected, also zeroes the salt, hashes and count.
 */
#include "core/view/root_password.h"

#include <cstring>
#include <string>

#include "core/view/password_hash.h"
#include "core/view/record_text.h"

namespace {

// The case folding of the Root dialog's comparison: ASCII letters only, so
// that the bytes of double-byte characters are folded the same way on both
// sides and never turned into something else.
std::string Folded(const char* text) {
    // text must not be null; SameTextIgnoringCase passes "" in its place.
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Little-endian: the bytes 0x20, 0x4E, 0x00, 0x00 give 0x4E20, which is 20000.
uint32_t IterationsOf(const UserDataFile& d) {
    return uint32_t{d.iterations[0]} | uint32_t{d.iterations[1]} << 8 | uint32_t{d.iterations[2]} << 16 |
           uint32_t{d.iterations[3]} << 24;
}

void Derive(const std::string& password, const uint8_t (&salt)[16], uint32_t iterations, uint8_t (&out)[32]) {
    Pbkdf2HmacSha256(password.data(), password.size(), salt, sizeof salt, iterations, out, sizeof out);
}

// Every byte is visited with no early exit, so the time taken does not depend on where the first
// differing byte lies.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint8_t diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

}  // namespace

bool SameTextIgnoringCase(const char* a, const char* b) { return Folded(a ? a : "") == Folded(b ? b : ""); }

bool IsProtectedForm(const UserDataFile& data) {
    return std::memcmp(data.rootPassword, kProtectedPasswordTag, sizeof kProtectedPasswordTag) == 0;
}

bool HasRootPassword(const UserDataFile& data) { return data.rootPassword[0] != '\0'; }

bool RootPasswordMatches(const UserDataFile& data, const char* entry, PasswordCase mode) {
    if (!entry) entry = "";
    if (!HasRootPassword(data)) return entry[0] == '\0';
    if (!IsProtectedForm(data)) {
        // The 12-byte field may hold no terminator; 13 bytes hold all 12 characters plus the NUL
        // that CopyFieldText adds.
        char stored[sizeof data.rootPassword + 1];
        CopyFieldText(stored, sizeof stored, data.rootPassword, sizeof data.rootPassword);
        return mode == PasswordCase::Exact ? std::strcmp(stored, entry) == 0 : Folded(stored) == Folded(entry);
    }
    const uint32_t iterations = IterationsOf(data);
    // A damaged count cannot be checked; refusing keeps protected actions
    // protected.
    if (iterations == 0 || iterations > 10 * kPasswordIterations) return false;
    uint8_t derived[32];
    // Exact checks the entry as typed against hash. IgnoreCase folds the entry first and checks it
    // against foldedHash, so "sEcReT1" becomes "SECRET1", the same text that foldedHash was made
    // from.
    if (mode == PasswordCase::Exact) {
        Derive(entry, data.salt, iterations, derived);
        return SameBytes(derived, data.hash, sizeof derived);
    }
    Derive(Folded(entry), data.salt, iterations, derived);
    return SameBytes(derived, data.foldedHash, sizeof derived);
}

void StoreRootPassword(UserDataFile& data, const char* password, const uint8_t (&salt)[16]) {
    if (!password || !password[0]) {
        // In a plain-text file these bytes do not belong to the password and stay as they were;
        // only a protected form's salt, hashes and count are wiped.
        if (IsProtectedForm(data)) {
            std::memset(data.salt, 0, sizeof data.salt);
            std::memset(data.hash, 0, sizeof data.hash);
            std::memset(data.foldedHash, 0, sizeof data.foldedHash);
            std::memset(data.iterations, 0, sizeof data.iterations);
        }
        std::memset(data.rootPassword, 0, sizeof data.rootPassword);
        return;
    }
    // All 12 bytes of the tag are copied, filling the field completely, so no earlier plain text
    // remains behind it.
    std::memcpy(data.rootPassword, kProtectedPasswordTag, sizeof kProtectedPasswordTag);
    std::memcpy(data.salt, salt, sizeof data.salt);
    // Writes the count as 0x20, 0x4E, 0x00, 0x00, which IterationsOf reads back as 20000.
    for (int i = 0; i < 4; ++i) data.iterations[i] = static_cast<uint8_t>(kPasswordIterations >> (8 * i));
    Derive(password, data.salt, kPasswordIterations, data.hash);
    Derive(Folded(password), data.salt, kPasswordIterations, data.foldedHash);
}
