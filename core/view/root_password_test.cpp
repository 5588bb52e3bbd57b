// The root password in "User.dat": hashes, protected form, legacy files;
// writes that fail, on a drive that fills for real among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/startup/module_folder.h"
#include "core/storage/whole_file.h"
#include "core/view/password_hash.h"
#include "core/view/root_password.h"
#include "core/view/user_data.h"
#include "tests/support/full_drive.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

TEST(PasswordHash, Sha256Vectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        uint8_t d[kSha256Size];
        Sha256(c.message.data(), c.message.size(), d);
        EXPECT_EQ(Hex(d, sizeof d), c.digest) << c.message.size();
    }
}

TEST(PasswordHash, HmacAndPbkdf2Vectors) {
    uint8_t d[kSha256Size];
    const std::string key(20, '\x0b');
    HmacSha256(key.data(), key.size(), "Hi There", 8, d);
    EXPECT_EQ(Hex(d, sizeof d), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    HmacSha256("Jefe", 4, "what do ya want for nothing?", 28, d);
    EXPECT_EQ(Hex(d, sizeof d), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const std::string longKey(131, '\xaa');  // longer than a block: hashed first
    const char* text = "Test Using Larger Than Block-Size Key - Hash Key First";
    HmacSha256(longKey.data(), longKey.size(), text, std::strlen(text), d);
    EXPECT_EQ(Hex(d, sizeof d), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");

    const struct {
        uint32_t iterations;
        const char* key;
    } cases[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const auto& c : cases) {
        Pbkdf2HmacSha256("password", 8, "salt", 4, c.iterations, d, sizeof d);
        EXPECT_EQ(Hex(d, sizeof d), c.key) << c.iterations;
    }
}

UserDataFile PatternedFile() {
    UserDataFile f;
    for (size_t i = 0; i < sizeof f; ++i) reinterpret_cast<uint8_t*>(&f)[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memset(f.rootPassword, 0, sizeof f.rootPassword);
    return f;
}

constexpr uint8_t kSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(RootPassword, ProtectedFormRoundTrip) {
    UserDataFile f = PatternedFile();
    const UserDataFile before = f;
    StoreRootPassword(f, "Secret1", kSalt);
    EXPECT_TRUE(HasRootPassword(f));
    EXPECT_TRUE(IsProtectedForm(f));

    const struct {
        const char* entry;
        PasswordCase mode;
        bool match;
    } cases[] = {
        {"Secret1", PasswordCase::Exact, true},       {"secret1", PasswordCase::Exact, false},
        {"SECRET1", PasswordCase::IgnoreCase, true},  {"sEcReT1", PasswordCase::IgnoreCase, true},
        {"Secret2", PasswordCase::IgnoreCase, false}, {"Secret", PasswordCase::Exact, false},
        {"", PasswordCase::Exact, false},             {nullptr, PasswordCase::Exact, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootPasswordMatches(f, c.entry, c.mode), c.match) << (c.entry ? c.entry : "(null)");

    // Neither the text nor its case-folded form is stored in the clear, and
    // the bytes that the form does not use are carried unchanged.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&f);
    for (const std::string needle : {"Secret1", "SECRET1"})
        EXPECT_EQ(std::search(bytes, bytes + sizeof f, needle.begin(), needle.end()), bytes + sizeof f);
    EXPECT_EQ(std::memcmp(f.unnamed0, before.unnamed0, sizeof f.unnamed0), 0);
    EXPECT_EQ(std::memcmp(f.unnamed164, before.unnamed164, sizeof f.unnamed164), 0);

    // Another salt gives another hash of the same password.
    UserDataFile g = PatternedFile();
    const uint8_t otherSalt[16] = {9};
    StoreRootPassword(g, "Secret1", otherSalt);
    EXPECT_NE(std::memcmp(f.hash, g.hash, sizeof f.hash), 0);
    EXPECT_TRUE(RootPasswordMatches(g, "Secret1", PasswordCase::Exact));
}

TEST(RootPassword, LegacyPlainField) {
    const struct {
        const char* stored;
        const char* entry;
        PasswordCase mode;
        bool match;
    } cases[] = {
        {"Admin", "Admin", PasswordCase::Exact, true},
        {"Admin", "admin", PasswordCase::Exact, false},   // the Check dialog
        {"Admin", "aDMIN", PasswordCase::IgnoreCase, true},  // the Root dialog's old password
        {"Admin", "Admin1", PasswordCase::IgnoreCase, false},
        {"", "", PasswordCase::Exact, true},              // no password set
        {"", "x", PasswordCase::IgnoreCase, false},
    };
    for (const auto& c : cases) {
        UserDataFile f = PatternedFile();
        std::strcpy(f.rootPassword, c.stored);
        EXPECT_EQ(HasRootPassword(f), c.stored[0] != '\0');
        EXPECT_FALSE(IsProtectedForm(f));
        EXPECT_EQ(RootPasswordMatches(f, c.entry, c.mode), c.match) << c.stored << " / " << c.entry;
    }

    // A field without terminator is read within its 12 bytes only.
    UserDataFile f = PatternedFile();
    std::memcpy(f.rootPassword, "ABCDEFGHIJKL", 12);
    EXPECT_TRUE(RootPasswordMatches(f, "ABCDEFGHIJKL", PasswordCase::Exact));
}

TEST(RootPassword, ClearingAndDamage) {
    UserDataFile f = PatternedFile();
    StoreRootPassword(f, "pw", kSalt);
    StoreRootPassword(f, "", kSalt);
    EXPECT_FALSE(HasRootPassword(f));
    EXPECT_TRUE(RootPasswordMatches(f, "", PasswordCase::Exact));
    EXPECT_FALSE(RootPasswordMatches(f, "pw", PasswordCase::Exact));
    const uint8_t zeros[32] = {};
    EXPECT_EQ(std::memcmp(f.hash, zeros, sizeof f.hash), 0) << "no hash of an old password lingers";

    // A damaged iteration count refuses every entry instead of letting one in.
    StoreRootPassword(f, "pw", kSalt);
    std::memset(f.iterations, 0, sizeof f.iterations);
    EXPECT_FALSE(RootPasswordMatches(f, "pw", PasswordCase::Exact));
    std::memset(f.iterations, 0xff, sizeof f.iterations);
    EXPECT_FALSE(RootPasswordMatches(f, "pw", PasswordCase::IgnoreCase));
}

class UserDataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(saved_, sizeof saved_, "%s", g_moduleFolder);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
        // Every test starts from a whole file without a password.
        const UserDataFile none = {};
        ASSERT_TRUE(WriteWholeFile(Path(), &none, sizeof none));
        ASSERT_EQ(ReadUserData(), 1);
    }
    void TearDown() override { std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", saved_); }

    std::string Path() const { return folder_.File("User.dat"); }

    TempFolder folder_;
    char saved_[sizeof g_moduleFolder];
};

TEST_F(UserDataFileTest, LegacyFileIsAcceptedAndUpgradedOnChange) {
    UserDataFile legacy = PatternedFile();
    std::strcpy(legacy.rootPassword, "Old1");
    ASSERT_TRUE(WriteWholeFile(Path(), &legacy, sizeof legacy));
    ASSERT_EQ(ReadUserData(), 1);
    EXPECT_TRUE(RootPasswordSet());
    EXPECT_TRUE(RootPasswordEquals("Old1", PasswordCase::Exact));
    EXPECT_FALSE(RootPasswordEquals("old1", PasswordCase::Exact));
    EXPECT_TRUE(RootPasswordEquals("OLD1", PasswordCase::IgnoreCase));

    ASSERT_EQ(ChangeRootPassword("New2"), 1);
    const auto bytes = ReadWholeFile(Path());
    ASSERT_EQ(bytes.size(), kUserDataSize);
    UserDataFile written;
    std::memcpy(&written, bytes.data(), sizeof written);
    EXPECT_TRUE(IsProtectedForm(written));
    EXPECT_EQ(std::memcmp(written.unnamed0, legacy.unnamed0, sizeof legacy.unnamed0), 0);
    EXPECT_EQ(std::memcmp(written.unnamed164, legacy.unnamed164, sizeof legacy.unnamed164), 0);

    // What the entry reads again at the next load.
    ASSERT_EQ(ReadUserData(), 1);
    EXPECT_TRUE(RootPasswordEquals("New2", PasswordCase::Exact));
    EXPECT_FALSE(RootPasswordEquals("Old1", PasswordCase::IgnoreCase));

    ASSERT_EQ(ChangeRootPassword(""), 1);
    ASSERT_EQ(ReadUserData(), 1);
    EXPECT_FALSE(RootPasswordSet());
}

TEST_F(UserDataFileTest, MissingOrShortFileKeepsThePassword) {
    ASSERT_EQ(ChangeRootPassword("Keep"), 1);
    DeleteFileA(Path().c_str());
    EXPECT_EQ(ReadUserData(), 0);
    EXPECT_TRUE(RootPasswordEquals("Keep", PasswordCase::Exact));

    const UserDataFile damaged = PatternedFile();
    for (DWORD size : {0u, 70u, 80u, 179u}) {
        ASSERT_TRUE(WriteWholeFile(Path(), &damaged, size));
        EXPECT_EQ(ReadUserData(), 0) << size;
        EXPECT_TRUE(RootPasswordEquals("Keep", PasswordCase::Exact)) << "the password read before stays, " << size;
        EXPECT_FALSE(UserDataDamaged());
    }
}

// What a write that failed half-way used to leave (a short file) never
// reads as "no password": without a password read before, the password
// counts as set and no entry, not even an empty one, passes; it cannot be
// changed either, until a whole file is there again.
TEST_F(UserDataFileTest, ShortFileFailsClosed) {
    const UserDataFile withPassword = PatternedFile();
    for (DWORD size : {0u, 60u, 80u, 179u}) {
        SCOPED_TRACE(size);
        const UserDataFile none = {};
        ASSERT_TRUE(WriteWholeFile(Path(), &none, sizeof none));
        ASSERT_EQ(ReadUserData(), 1);
        ASSERT_FALSE(RootPasswordSet());
        ASSERT_TRUE(WriteWholeFile(Path(), &withPassword, size));
        EXPECT_EQ(ReadUserData(), 0);
        EXPECT_TRUE(UserDataDamaged());
        EXPECT_TRUE(RootPasswordSet());
        EXPECT_FALSE(RootPasswordEquals("", PasswordCase::Exact));
        EXPECT_FALSE(RootPasswordEquals("", PasswordCase::IgnoreCase));
        EXPECT_EQ(ChangeRootPassword("Mine"), 0) << "no one may set a password over it";
        EXPECT_EQ(ReadWholeFile(Path()).size(), size) << "the file is left for repair";
    }
    const UserDataFile none = {};
    ASSERT_TRUE(WriteWholeFile(Path(), &none, sizeof none));
    EXPECT_EQ(ReadUserData(), 1);
    EXPECT_FALSE(UserDataDamaged());
    EXPECT_FALSE(RootPasswordSet());
}

// The file is replaced whole or not at all: a write that fails leaves the
// old file and the password in force as they were. A file beside it that
// another program named after it is none of its business.
TEST_F(UserDataFileTest, FailedWriteChangesNothing) {
    ASSERT_EQ(ChangeRootPassword("Old"), 1);
    const auto before = ReadWholeFile(Path());
    ASSERT_EQ(before.size(), kUserDataSize);
    const std::string other = folder_.File("User.dat.new");
    ASSERT_TRUE(WriteWholeFile(other, "another program's", 17));

    // The old file cannot be replaced (another program holds it open and
    // lets no one delete it): the new one goes, and the failure says which
    // file and why.
    HANDLE held = CreateFileA(Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FileFailure failure;
    EXPECT_EQ(ChangeRootPassword("New", &failure), 0);
    EXPECT_EQ(ChangeRootPassword(""), 0) << "clearing it is a change too";
    CloseHandle(held);
    EXPECT_TRUE(failure.failed());
    EXPECT_EQ(failure.file, Path());
    EXPECT_EQ(ReadWholeFile(Path()), before);
    EXPECT_TRUE(RootPasswordEquals("Old", PasswordCase::Exact));
    EXPECT_FALSE(RootPasswordEquals("New", PasswordCase::Exact));
    EXPECT_EQ(folder_.FileCount(), 2) << "a part stays";

    ASSERT_EQ(ChangeRootPassword("New"), 1);
    ASSERT_EQ(ReadUserData(), 1);
    EXPECT_TRUE(RootPasswordEquals("New", PasswordCase::Exact));
    const auto untouched = ReadWholeFile(other);
    EXPECT_EQ(std::string(untouched.begin(), untouched.end()), "another program's");
}

// On a drive without room (the tests' small drive fills for real) the
// earlier file stays byte for byte, no part is left, and the failure says
// which file and that the disk is full.
TEST_F(UserDataFileTest, AFullDriveKeepsTheEarlierFile) {
    ASSERT_EQ(zentri_test::FullDrive::Problem(), "");
    zentri_test::FullDrive drive;
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", drive.folder().path().c_str());
    const std::string path = drive.File("User.dat");
    const UserDataFile none = {};
    ASSERT_TRUE(WriteWholeFile(path, &none, sizeof none));
    ASSERT_EQ(ReadUserData(), 1);
    ASSERT_EQ(ChangeRootPassword("Old"), 1);
    const auto before = ReadWholeFile(path);
    ASSERT_TRUE(drive.Fill());
    FileFailure failure;
    EXPECT_EQ(ChangeRootPassword("New", &failure), 0);
    drive.Empty();
    EXPECT_EQ(failure.error, DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(failure.file, path);
    EXPECT_TRUE(ReadWholeFile(path) == before) << "the earlier file changed";
    EXPECT_EQ(drive.folder().FileCount(), 1) << "a part stays";
    ASSERT_EQ(ReadUserData(), 1);
    EXPECT_TRUE(RootPasswordEquals("Old", PasswordCase::Exact));
}

}  // namespace
