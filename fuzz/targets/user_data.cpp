// "User.dat" as read from any file: the root password field in its plain or
// protected form. Properties: checking an entry against any file ends (the
// work factor a file states is bounded) and never reads past the 180
// bytes; a password stored and checked again matches, in upper case too
// when letter case is ignored, and only the password's bytes change.
#include <cstring>
#include <string>

#include "core/view/root_password.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool store = in.ConsumeIntegralInRange<int>(0, 15) == 0;  // hashing is slow: seldom
    const std::string entry = in.ConsumeRandomLengthString(kRootPasswordMaxLength + 4).c_str();
    UserDataFile file{};
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof file);
    if (!bytes.empty()) std::memcpy(&file, bytes.data(), bytes.size());
    // The stated work factor is held small for most runs (a full one takes
    // a good part of a second under the sanitizers); the bound itself is
    // reached by the rest.
    if (!store && size % 16 != 0) {
        file.iterations[1] &= 3;
        file.iterations[2] = 0;
        file.iterations[3] = 0;
    }

    (void)HasRootPassword(file);
    (void)IsProtectedForm(file);
    (void)RootPasswordMatches(file, entry.c_str(), PasswordCase::Exact);
    (void)RootPasswordMatches(file, entry.c_str(), PasswordCase::IgnoreCase);
    if (!store) return 0;

    const std::string password = entry.substr(0, kRootPasswordMaxLength);
    uint8_t salt[16];
    std::memset(salt, 0x5C, sizeof salt);
    UserDataFile stored = file;
    StoreRootPassword(stored, password.c_str(), salt);
    FUZZ_CHECK(std::memcmp(stored.unnamed0, file.unnamed0, sizeof file.unnamed0) == 0);
    FUZZ_CHECK(std::memcmp(stored.unnamed164, file.unnamed164, sizeof file.unnamed164) == 0);
    FUZZ_CHECK(HasRootPassword(stored) == !password.empty());
    FUZZ_CHECK(RootPasswordMatches(stored, password.c_str(), PasswordCase::Exact));
    std::string upper = password;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    FUZZ_CHECK(RootPasswordMatches(stored, upper.c_str(), PasswordCase::IgnoreCase));
    if (!password.empty()) FUZZ_CHECK(!RootPasswordMatches(stored, (password + "x").c_str(), PasswordCase::Exact));
    return 0;
}
