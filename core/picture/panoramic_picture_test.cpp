// Opening panoramic pictures through the picture loader, and the settings
// trailer on real JPEG, BMP and PNG pictures.
#include "core/picture/panoramic_picture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/picture/dib_blocks.h"
#include "core/picture/picture_defaults.h"
#include "tests/picture_test_support.h"
#include "core/picture/settings_trailer.h"
#include "core/picture/trailer_files.h"

namespace {

// Called with the image block, a bit depth, 0 and the output path; a result of 1 counts as
// written.
typedef int(__stdcall* ConvertDibExProc)(HGLOBAL, int, int, const char*);

// Writes a picture file through the loader library, as the picture
// utility does.
bool SavePicture(const BgrImage& image, int bits, const std::string& path) {
    // A separate load and free of the loader library, apart from the shared state LoadImageLoader
    // keeps.
    HMODULE loader = LoadLibraryA("QvLoad5.dll");
    if (!loader) return false;
    auto convert = reinterpret_cast<ConvertDibExProc>(reinterpret_cast<void*>(GetProcAddress(loader, "ConvertDIBEx")));
    DibHandle dib = BgrToDib(image);
    const bool ok = convert && convert(dib, bits, 0, path.c_str()) == 1;
    // The image block is freed whether or not the conversion succeeded.
    FreeDib(dib);
    FreeLibrary(loader);
    return ok;
}

// Opens with a path, so no dialog is shown, then converts to BGR; a failed open fails the
// expectation and yields an empty image.
BgrImage Opened(const std::string& path) {
    BgrImage image;
    DibHandle dib = OpenPictureFile(nullptr, path.c_str(), nullptr);
    EXPECT_TRUE(DibToBgr(dib, &image)) << path;
    FreeDib(dib);
    return image;
}

// A second load reuses the library, and after FreeImageLoader a new load must succeed again.
TEST(PanoramicPicture, TheLoaderIsFoundByName) {
    EXPECT_EQ(LoadImageLoader(), 1);
    EXPECT_EQ(LoadImageLoader(), 1);
    FreeImageLoader();
    EXPECT_EQ(LoadImageLoader(), 1);
}

TEST(PanoramicPicture, TrailerRoundTripOnJpegBmpAndPng) {
    TempFolder folder;
    const BgrImage scene = MakeScene(200, 150);
    // Each format is written by the loader itself, so the trailer is appended to a real picture
    // file of that format.
    for (const char* name : {"room.jpg", "room.bmp", "room.png"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        ASSERT_TRUE(SavePicture(scene, 24, path));
        const BgrImage before = Opened(path);
        // The size before any trailer, against which the second save is checked to replace the
        // first trailer rather than add another.
        const size_t pictureSize = ReadWholeFile(path).size();

        // Zero-initialised, so only the path and record fields set below reach
        // PictureAppendCCTVData.
        auto* view = new ViewContext{};
        strcpy(view->picturePath, path.c_str());
        strcpy(view->record.user, "YWRtaW4=");
        strcpy(view->record.password, "c2VjcmV0");
        strcpy(view->record.location, "Roof");
        view->record.lensType = 3;
        view->record.centerX = 101;
        ASSERT_EQ(PictureAppendCCTVData(view), 1);
        view->record.centerX = 102;  // saved again: the trailer is replaced
        ASSERT_EQ(PictureAppendCCTVData(view), 1);
        // Two saves leave exactly one trailer: the file grows by kTrailerSize (2993 bytes) once.
        EXPECT_EQ(ReadWholeFile(path).size(), pictureSize + kTrailerSize);

        // The picture itself is untouched by its trailer.
        const BgrImage after = Opened(path);
        // The loader reads the same pixels with the trailer present as without it.
        EXPECT_EQ(after.pixels, before.pixels);

        CameraRecord read{};
        ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &read), 1);
        // The trailer holds every byte of the record except the account fields, which the writer
        // zeroes.
        CameraRecord expected = view->record;
        memset(expected.user, 0, sizeof(expected.user));
        memset(expected.password, 0, sizeof(expected.password));
        EXPECT_EQ(memcmp(&read, &expected, sizeof(read)), 0);

        // Opening it takes the record from the trailer. Without an MDI
        // client no window opens, so no window handle comes back.
        EXPECT_EQ(AppendPanoramicImage(nullptr, path.c_str(), nullptr, 0), nullptr);
        EXPECT_STREQ(CurrentPicturePath(), path.c_str());
        EXPECT_EQ(CurrentPictureRecord()->centerX, 102);
        EXPECT_EQ(CurrentPictureRecord()->lensType, 3);
        // pictureFile is 1 after a successful opening, and user stays empty because a trailer
        // never supplies an account.
        EXPECT_EQ(CurrentPictureRecord()->pictureFile, 1);
        EXPECT_EQ(CurrentPictureRecord()->user[0], 0);
        delete view;
    }
}

// A 1200x800 picture without a trailer gets reference 720x480 (1200*480/800), centre (360, 240)
// and radii 240 and 60.
TEST(PanoramicPicture, APictureWithoutTrailerGetsTheDefaultLens) {
    TempFolder folder;
    const std::string path = folder.File("plain.png");
    ASSERT_TRUE(SavePicture(MakeScene(1200, 800), 24, path));
    EXPECT_EQ(AppendPanoramicImage(nullptr, path.c_str(), nullptr, 0), nullptr);
    const CameraRecord* r = CurrentPictureRecord();
    EXPECT_EQ(r->sourceWidth, 1200);
    EXPECT_EQ(r->sourceHeight, 800);
    EXPECT_EQ(r->referenceWidth, 720);
    EXPECT_EQ(r->referenceHeight, 480);
    EXPECT_EQ(r->centerX, 360);
    EXPECT_EQ(r->centerY, 240);
    EXPECT_EQ(r->outerRadius, 240);
    EXPECT_EQ(r->innerRadius, 60);
    EXPECT_EQ(r->viewMode360, 4);
    EXPECT_EQ(r->lensType, 2);  // no host has set the picture utility's caller id
    EXPECT_EQ(r->pictureFile, 1);
}

// Caller 128 selects lens 8, the other callers lens 2; 32000x100 gives 32000*480/100 = 153600, and
// 101x333 gives 48480/333 = 145 truncated, with centerX 72.
TEST(PanoramicPicture, LensDefaultsFollowTheCaller) {
    struct Case {
        int width, height, caller;
        int lens, refWidth, centerX;
    } const cases[] = {
        {1200, 800, 128, 8, 720, 360},
        {1200, 800, 4, 2, 720, 360},
        {640, 480, 0, 2, 640, 320},
        {32000, 100, 128, 8, 153600, 76800},
        {101, 333, 2, 2, 145, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " caller " << c.caller);
        CameraRecord r{};
        // A preset outside the lens fields, which SetPictureLensDefaults must leave as it was.
        r.maskCells[3] = 9;
        SetPictureLensDefaults(&r, c.width, c.height, c.caller);
        EXPECT_EQ(r.lensType, c.lens);
        EXPECT_EQ(r.referenceWidth, c.refWidth);
        EXPECT_EQ(r.centerX, c.centerX);
        EXPECT_EQ(r.referenceHeight, 480);
        EXPECT_EQ(r.viewMode360, 4);
        EXPECT_EQ(r.maskCells[3], 9);
    }
}

// Both bounds are inclusive on each side: 100 and 32000 open, 99 and 32001 do not.
TEST(PanoramicPicture, OnlyPicturesOf100To32000PixelsOpen) {
    TempFolder folder;
    const std::string missing = folder.File("none.bmp");
    struct Case {
        int width, height;
        bool opens;
    } const cases[] = {
        {32000, 100, true}, {100, 32000, true}, {100, 100, true},
        {32001, 100, false}, {100, 32001, false}, {99, 480, false}, {480, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Forget the last picture: a path without a file, a cleared record.
        EXPECT_EQ(OpenPictureFile(nullptr, missing.c_str(), nullptr), nullptr);
        ASSERT_EQ(CurrentPictureRecord()->sourceWidth, 0);
        DibHandle image = NewDib24(c.width, c.height);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(AddPictureChild(nullptr, image), nullptr);  // takes and frees the image
        // An accepted size is written into the record even though no window opens; a refused one
        // leaves the cleared record.
        EXPECT_EQ(CurrentPictureRecord()->sourceWidth, c.opens ? c.width : 0);
        EXPECT_EQ(CurrentPictureRecord()->pictureFile, c.opens ? 1 : 0);
    }
}

TEST(PanoramicPicture, OpeningConvertsAnyDepthTo24Bits) {
    TempFolder folder;
    BgrImage few = MakeScene(160, 120);
    // Keeps the top two bits of each channel, at most 4x4x4 = 64 colours, so the 8-bit save loses
    // nothing and the 24-bit reopening matches exactly.
    for (size_t i = 0; i < few.pixels.size(); ++i) few.pixels[i] = static_cast<uint8_t>(few.pixels[i] & 0xC0);
    const std::string path = folder.File("few.gif");
    ASSERT_TRUE(SavePicture(few, 8, path));
    EXPECT_EQ(Opened(path).pixels, few.pixels);

    // A 400-character path does not fit kPicturePathChars with its terminator and is refused, as
    // is a missing file.
    const std::string longPath(kPicturePathChars, 'a');
    EXPECT_EQ(OpenPictureFile(nullptr, longPath.c_str(), nullptr), nullptr);
    EXPECT_EQ(OpenPictureFile(nullptr, folder.File("missing.jpg").c_str(), nullptr), nullptr);
}

TEST(PanoramicPicture, ViewerFramePlacement) {
    const int sw = 1920, sh = 1080;
    // 1920*3/4 by 1080*4/5 = 1440x864, a tenth of that, (144, 86), from the top left corner.
    const SnapFramePlacement fallback{144, 86, 1440, 864, 0};
    // A stored frame needs at least 400x350, a left and top of no less than -1, and at least 30
    // pixels left on screen: 1890 + 30 = 1920 is kept, 1891 is not.
    struct Case {
        const char* what;
        SnapFramePlacement stored;
        bool kept;
    } const cases[] = {
        {"on screen", {100, 50, 800, 600, 1}, true},
        {"300 wide", {100, 50, 300, 600, 0}, false},
        {"349 high", {100, 50, 800, 349, 0}, false},
        {"left -1", {-1, -1, 400, 350, 0}, true},
        {"left -2", {-2, 0, 400, 350, 0}, false},
        {"30 pixels from the right edge", {1890, 1050, 400, 350, 0}, true},
        {"29 pixels from the right edge", {1891, 0, 400, 350, 0}, false},
        {"wider than the screen", {0, 0, 1921, 600, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SnapFramePlacement p = FitSnapFramePlacement(&c.stored, sw, sh);
        const SnapFramePlacement& want = c.kept ? c.stored : fallback;
        EXPECT_EQ(p.left, want.left);
        EXPECT_EQ(p.top, want.top);
        EXPECT_EQ(p.width, want.width);
        EXPECT_EQ(p.height, want.height);
        EXPECT_EQ(p.maximized, want.maximized);
    }
    // No stored placement also gives the fallback.
    const SnapFramePlacement none = FitSnapFramePlacement(nullptr, sw, sh);
    EXPECT_EQ(none.width, fallback.width);
}

}  // namespace
