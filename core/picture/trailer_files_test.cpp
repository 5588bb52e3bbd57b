// Reading, appending and replacing trailers in files on disk.
#include "core/picture/trailer_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/picture_test_support.h"
#include "core/picture/settings_trailer.h"

namespace {

// The account and password fields are filled so tests can check they are zeroed in the file.
// centerX is the value read back to tell one written record from another.
CameraRecord RecordWithAccount(int centerX) {
    CameraRecord r{};
    strcpy(r.user, "YWRtaW4=");
    strcpy(r.password, "c2VjcmV0");
    strcpy(r.location, "Dock");
    r.centerX = centerX;
    return r;
}

// A view context of a picture window for `path`.
struct PictureView {
    // Allocated here and deleted by the destructor; the value-initialised context leaves
    // picturePath all zero, so the strncpy below, which copies at most size - 1 bytes, always
    // leaves a terminating NUL.
    ViewContext* view = new ViewContext{};
    explicit PictureView(const std::string& path, int centerX = 0) {
        strncpy(view->picturePath, path.c_str(), sizeof(view->picturePath) - 1);
        view->record = RecordWithAccount(centerX);
        view->pictureMode = 1;
    }
    ~PictureView() { delete view; }
};

Bytes Picture(size_t size) {
    Bytes b(size);
    // The byte at i is 7 * i + 3 cut to 8 bits (byte 0 is 3, byte 37 is 6), so the value changes
    // with position and a shifted or overwritten byte shows up in the prefix comparison.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// Each case is either shorter than the 2993-byte trailer or lacks the tag in its last 2993 bytes,
// so every file starts with no trailer and the write must append one.
TEST(TrailerFiles, AppendingToShortOrPlainFilesKeepsThePicture) {
    TempFolder folder;
    struct Case {
        const char* what;
        Bytes picture;
    };
    Bytes tagged = Picture(2992);
    // At 2992 bytes the file is one byte short of a trailer, so the tag at its start does not
    // count: the read returns 0 and the append adds a whole trailer.
    memcpy(tagged.data(), "Halvornik", 9);  // a short file that starts like a trailer
    const Case cases[] = {
        {"empty file", Bytes()},
        {"9 bytes", Picture(9)},
        {"2992 bytes", Picture(2992)},
        {"2992 bytes starting with the tag", tagged},
        {"a picture of 40000 bytes", Picture(40000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("plain.bmp");
        ASSERT_TRUE(WriteWholeFile(path, c.picture));
        // Left uninitialised on purpose: a read that returns 0 must not touch it.
        CameraRecord none;
        EXPECT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &none), 0);

        PictureView p(path, 77);
        ASSERT_EQ(PictureAppendCCTVData(p.view), 1);
        const Bytes after = ReadWholeFile(path);
        // Appending adds exactly one trailer after the picture: an empty file becomes kTrailerSize
        // bytes, and a 40000-byte picture becomes 40000 + kTrailerSize bytes.
        ASSERT_EQ(after.size(), c.picture.size() + kTrailerSize);
        EXPECT_TRUE(std::equal(c.picture.begin(), c.picture.end(), after.begin()));
        CameraRecord read{};
        ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &read), 1);
        EXPECT_EQ(read.centerX, 77);
    }
}

// The second save finds the first save's trailer and writes over it, so the file grows by one
// trailer, not two, and the later centerX wins.
TEST(TrailerFiles, SavingTwiceReplacesTheTrailerInPlace) {
    TempFolder folder;
    const std::string path = folder.File("twice.png");
    const Bytes picture = Picture(5000);
    ASSERT_TRUE(WriteWholeFile(path, picture));
    PictureView p(path, 1);
    ASSERT_EQ(PictureAppendCCTVData(p.view), 1);
    p.view->record.centerX = 2;
    ASSERT_EQ(PictureAppendCCTVData(p.view), 1);
    const Bytes after = ReadWholeFile(path);
    EXPECT_EQ(after.size(), picture.size() + kTrailerSize);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), after.begin()));
    CameraRecord read{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &read), 1);
    EXPECT_EQ(read.centerX, 2);
}

TEST(TrailerFiles, CredentialsNeverReachTheFile) {
    TempFolder folder;
    const std::string path = folder.File("creds.jpg");
    ASSERT_TRUE(WriteWholeFile(path, Picture(100)));
    PictureView p(path);
    ASSERT_EQ(PictureAppendCCTVData(p.view), 1);
    CameraRecord rewritten = RecordWithAccount(9);
    ASSERT_EQ(RewriteSnapshotTrailer(p.view, &rewritten), 1);
    const Bytes file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 100 + kTrailerSize);
    // The record fills the last kCameraRecordSize bytes of the file, so adding a field's offsetof
    // to this start locates that field on disk.
    const size_t record = file.size() - kCameraRecordSize;
    for (size_t i = 0; i < sizeof(CameraRecord::user); ++i) EXPECT_EQ(file[record + offsetof(CameraRecord, user) + i], 0);
    for (size_t i = 0; i < sizeof(CameraRecord::password); ++i)
        EXPECT_EQ(file[record + offsetof(CameraRecord, password) + i], 0);
    // Zeroing happens on copies: the view's record and the caller's record keep their strings.
    EXPECT_STREQ(p.view->record.user, "YWRtaW4=");
    EXPECT_STREQ(rewritten.password, "c2VjcmV0");
}

// 3500 bytes is longer than a trailer, so the plain file's last 2993 bytes are looked at and found
// without the tag; rewrite then returns 0 and leaves the file byte for byte.
TEST(TrailerFiles, RewriteReplacesOnlyAnExistingRecord) {
    TempFolder folder;
    const std::string plain = folder.File("plain.jpg");
    const std::string tagged = folder.File("tagged.360");
    const Bytes picture = Picture(3500);
    ASSERT_TRUE(WriteWholeFile(plain, picture));
    ASSERT_TRUE(WriteWholeFile(tagged, picture));
    PictureView withTrailer(tagged, 5);
    ASSERT_EQ(PictureAppendCCTVData(withTrailer.view), 1);

    const CameraRecord corrected = RecordWithAccount(640);
    PictureView without(plain);
    EXPECT_EQ(RewriteSnapshotTrailer(without.view, &corrected), 0);
    EXPECT_EQ(ReadWholeFile(plain), picture);

    EXPECT_EQ(RewriteSnapshotTrailer(withTrailer.view, &corrected), 1);
    EXPECT_EQ(ReadWholeFile(tagged).size(), picture.size() + kTrailerSize);
    CameraRecord read{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, tagged.c_str(), &read), 1);
    EXPECT_EQ(read.centerX, 640);
}

// Every call here returns 0: a missing file, a path field without an end, a null view and a null
// path.
TEST(TrailerFiles, MissingFilesAndBadPathsFail) {
    TempFolder folder;
    const std::string missing = folder.File("missing.jpg");
    PictureView p(missing);
    CameraRecord r{};
    EXPECT_EQ(ReadSnapshotTrailer(nullptr, missing.c_str(), &r), 0);
    EXPECT_EQ(PictureAppendCCTVData(p.view), 0);
    EXPECT_EQ(RewriteSnapshotTrailer(p.view, &r), 0);
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);  // nothing was created

    // A path field that never ends is not a path.
    memset(p.view->picturePath, 'a', sizeof(p.view->picturePath));
    EXPECT_EQ(PictureAppendCCTVData(p.view), 0);
    EXPECT_EQ(PictureAppendCCTVData(nullptr), 0);
    EXPECT_EQ(ReadSnapshotTrailer(nullptr, nullptr, &r), 0);
}

// The trailer is built by hand as picture bytes, then the tag, then the raw record, with event
// fields set. The reader's sanitising must clear eventOn, the library and the function while
// keeping centerX.
TEST(TrailerFiles, ARecordReadFromAPictureNamesNoEventLibrary) {
    TempFolder folder;
    const std::string path = folder.File("event.jpg");
    CameraRecord planted = RecordWithAccount(3);
    planted.eventOn = 1;
    strcpy(planted.eventLibrary, "payload.dll");
    strcpy(planted.eventFunction, "Run");
    Bytes file = Picture(200);
    file.insert(file.end(), kTrailerTag, kTrailerTag + kTrailerTagSize);
    const auto* raw = reinterpret_cast<const uint8_t*>(&planted);
    file.insert(file.end(), raw, raw + sizeof(planted));
    ASSERT_TRUE(WriteWholeFile(path, file));
    CameraRecord read{};
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &read), 1);
    EXPECT_EQ(read.centerX, 3);
    EXPECT_EQ(read.eventOn, 0);
    EXPECT_STREQ(read.eventLibrary, "");
    EXPECT_STREQ(read.eventFunction, "");
}

}  // namespace
