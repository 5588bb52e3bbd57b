// "QvLoad5.dll" as its callers use it: loaded by name, pictures written in
// each of the seven formats and read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/packed_dib.h"
#include "platform/qvload5/qvload5.h"
#include "tests/picture_test_support.h"
#include "tests/support/full_drive.h"

namespace {

// Pointer types for the two exports, matching their __stdcall signatures.
typedef HGLOBAL(__stdcall* LoadDibProc)(const char*);
typedef int(__stdcall* ConvertDibExProc)(HGLOBAL, int, int, const char*);

// Loads the DLL by file name, as callers do. Members initialise in declaration order, so module is
// set before both lookups. A missing DLL leaves all three null, and the destructor frees a loaded
// module.
struct Loader {
    HMODULE module = LoadLibraryA("QvLoad5.dll");
    LoadDibProc load = module ? reinterpret_cast<LoadDibProc>(reinterpret_cast<void*>(GetProcAddress(module, "LoadDIB"))) : nullptr;
    ConvertDibExProc convert =
        module ? reinterpret_cast<ConvertDibExProc>(reinterpret_cast<void*>(GetProcAddress(module, "ConvertDIBEx"))) : nullptr;
    ~Loader() {
        if (module) FreeLibrary(module);
    }
};

// `colours` distinct colours in a pattern, or a smooth scene when 0.
BgrImage MakePicture(int width, int height, int colours) {
    // Zero colours asks for MakeScene's smooth picture.
    if (!colours) return MakeScene(width, height);
    BgrImage p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(static_cast<size_t>(y) * width + x) * 3];
            // Pixels repeat in groups of three along x, and the index shifts by 7 per row. Blue is
            // i * 53 + 7, and 53 is odd, so blue alone differs for every i below 256; this keeps
            // the colours distinct.
            const int i = (x / 3 + y * 7) % colours;
            px[0] = static_cast<uint8_t>(i * 53 + 7);
            px[1] = static_cast<uint8_t>(255 - i * 29);
            px[2] = static_cast<uint8_t>(i * 97 + 40);
        }
    return p;
}

// Pixels of a loaded image of any depth, and its depth.
bool ReadDib(HGLOBAL dib, BgrImage* p, int* bits) {
    // A null handle fails. Otherwise the rows are expanded to 24-bit top-down as in the loader,
    // and bits receives the stored depth.
    if (!dib) return false;
    auto* block = static_cast<const uint8_t*>(GlobalLock(dib));
    DibLayout layout;
    const bool ok = ParsePackedDib(block, GlobalSize(dib), &layout);
    if (ok) {
        *bits = layout.bitsPerPixel;
        p->width = layout.width;
        p->height = layout.height;
        p->pixels.resize(static_cast<size_t>(layout.width) * layout.height * 3);
        for (int y = 0; y < layout.height; ++y)
            ExpandDibRowToBgr24(layout, layout.height - 1 - y, &p->pixels[static_cast<size_t>(y) * layout.width * 3]);
    }
    GlobalUnlock(dib);
    return ok;
}

double MeanError(const BgrImage& a, const BgrImage& b) {
    return Compare(a, b).mean;
}

// Appends count copies of value to an existing file, the way a settings trailer would be added.
void AppendBytes(const std::string& path, size_t count, uint8_t value) {
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    const Bytes bytes(count, value);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// One format and depth to write, the depth expected back, and whether the pixels must match
// exactly.
struct FormatCase {
    const char* ext;
    int bits;
    int bitsRead;      // depth of the image read back
    bool lossless;
};

// TGA and GIF store 1 and 4 bits as whole-byte indices and read them back at 8. JPEG is the only
// lossy case.
const FormatCase kFormats[] = {
    {"jpg", 24, 24, false},
    {"bmp", 1, 1, true},   {"bmp", 4, 4, true},   {"bmp", 8, 8, true},   {"bmp", 24, 24, true},
    {"png", 1, 1, true},   {"png", 4, 4, true},   {"png", 8, 8, true},   {"png", 24, 24, true},
    {"pcx", 1, 1, true},   {"pcx", 4, 4, true},   {"pcx", 8, 8, true},   {"pcx", 24, 24, true},
    {"tif", 8, 8, true},   {"tif", 24, 24, true},
    {"tga", 1, 8, true},   {"tga", 4, 8, true},   {"tga", 8, 8, true},   {"tga", 24, 24, true},
    {"gif", 1, 8, true},   {"gif", 4, 8, true},   {"gif", 8, 8, true},
};

TEST(QvLoad5, EachFormatAndDepthIsWrittenAndReadBack) {
    Loader qv;
    ASSERT_TRUE(qv.load && qv.convert);
    TempFolder folder;
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(testing::Message() << c.ext << " at " << c.bits << " bits");
        // Odd sizes, and at most as many colours as the depth holds, so the
        // lossless formats must give back every pixel.
        const BgrImage source = MakePicture(37, 21, c.bits == 24 ? 0 : 1 << c.bits);
        HGLOBAL dib = BgrToDib(source);
        // replace is 0 below, so each case needs a name of its own; the depth in the name keeps
        // picture4.bmp apart from picture8.bmp.
        const std::string path = folder.File(std::string("picture") + std::to_string(c.bits) + "." + c.ext);
        EXPECT_EQ(qv.convert(dib, c.bits, 0, path.c_str()), 1);
        GlobalFree(dib);

        HGLOBAL loaded = qv.load(path.c_str());
        BgrImage back;
        int bits = 0;
        ASSERT_TRUE(ReadDib(loaded, &back, &bits));
        GlobalFree(loaded);
        EXPECT_EQ(bits, c.bitsRead);
        ASSERT_EQ(back.width, source.width);
        ASSERT_EQ(back.height, source.height);
        // JPEG may differ from the source by a small mean error.
        if (c.lossless) EXPECT_EQ(back.pixels, source.pixels);
        else EXPECT_LT(MeanError(back, source), 4.0);
    }
}

// A many-colour scene is written at fewer bits. The depth read back must match the request, and
// the error must stay within a bound that grows as the bits fall, up to 128 for 1-bit PCX.
TEST(QvLoad5, ManyColoursAreReducedToTheDepth) {
    Loader qv;
    TempFolder folder;
    const BgrImage scene = MakePicture(120, 80, 0);
    struct Case {
        const char* name;
        int bits;
        double meanError;
    } const cases[] = {{"scene.png", 8, 8.0}, {"scene.gif", 8, 8.0}, {"scene.bmp", 4, 30.0}, {"scene.pcx", 1, 128.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL dib = BgrToDib(scene);
        ASSERT_EQ(qv.convert(dib, c.bits, 0, folder.File(c.name).c_str()), 1);
        GlobalFree(dib);
        HGLOBAL loaded = qv.load(folder.File(c.name).c_str());
        BgrImage back;
        int bits = 0;
        ASSERT_TRUE(ReadDib(loaded, &back, &bits));
        GlobalFree(loaded);
        EXPECT_EQ(bits, c.bits);
        EXPECT_LT(MeanError(back, scene), c.meanError);
    }
}

TEST(QvLoad5, PicturesWithASettingsTrailerStillLoad) {
    Loader qv;
    TempFolder folder;
    const BgrImage source = MakePicture(64, 48, 200);
    // 2993 bytes of 0x48 after each file must change no pixel of the loaded picture.
    for (const char* name : {"t.jpg", "t.bmp", "t.png", "t.pcx", "t.tif", "t.tga", "t.gif"}) {
        SCOPED_TRACE(name);
        const bool gif = strstr(name, ".gif") != nullptr;
        HGLOBAL dib = BgrToDib(source);
        const std::string path = folder.File(name);
        // GIF is not offered at 24 bits, so it is written at 8.
        ASSERT_EQ(qv.convert(dib, gif ? 8 : 24, 0, path.c_str()), 1);
        GlobalFree(dib);
        HGLOBAL before = qv.load(path.c_str());
        AppendBytes(path, 2993, 0x48);
        HGLOBAL after = qv.load(path.c_str());
        BgrImage a, b;
        int bitsA = 0, bitsB = 0;
        ASSERT_TRUE(ReadDib(before, &a, &bitsA));
        ASSERT_TRUE(ReadDib(after, &b, &bitsB));
        EXPECT_EQ(a.pixels, b.pixels);
        GlobalFree(before);
        GlobalFree(after);
    }
}

TEST(QvLoad5, ImagesOfOtherDepthsAreAccepted) {
    Loader qv;
    TempFolder folder;
    const BgrImage source = MakePicture(19, 9, 0);
    // A 32-bit DIB goes in, and BMP at 24 bits keeps every pixel.
    HGLOBAL dib32 = BgrToDib(source, 32);
    const std::string path = folder.File("from32.bmp");
    ASSERT_EQ(qv.convert(dib32, 24, 0, path.c_str()), 1);
    GlobalFree(dib32);
    HGLOBAL loaded = qv.load(path.c_str());
    BgrImage back;
    int bits = 0;
    ASSERT_TRUE(ReadDib(loaded, &back, &bits));
    EXPECT_EQ(back.pixels, source.pixels);

    // The 4-bit image just read is written again as 8-bit PCX.
    HGLOBAL four = nullptr;
    {
        // 16 colours fit in 4 bits, so the BMP read back is 4-bit with no loss.
        HGLOBAL d = BgrToDib(MakePicture(19, 9, 16));
        ASSERT_EQ(qv.convert(d, 4, 0, folder.File("four.bmp").c_str()), 1);
        GlobalFree(d);
        four = qv.load(folder.File("four.bmp").c_str());
    }
    // Writing the 4-bit image as 8-bit PCX must keep its pixels and raise its depth.
    ASSERT_EQ(qv.convert(four, 8, 0, folder.File("four.pcx").c_str()), 1);
    HGLOBAL again = qv.load(folder.File("four.pcx").c_str());
    BgrImage p4, p8;
    int b4 = 0, b8 = 0;
    ASSERT_TRUE(ReadDib(four, &p4, &b4));
    ASSERT_TRUE(ReadDib(again, &p8, &b8));
    EXPECT_EQ(b4, 4);
    EXPECT_EQ(b8, 8);
    EXPECT_EQ(p4.pixels, p8.pixels);
    GlobalFree(loaded);
    GlobalFree(four);
    GlobalFree(again);
}

// Every refused write must leave the folder empty.
TEST(QvLoad5, RefusedWritesLeaveNothingBehind) {
    Loader qv;
    TempFolder folder;
    HGLOBAL dib = BgrToDib(MakePicture(20, 20, 0));
    struct Case {
        const char* name;
        int bits;
    } const cases[] = {{"a.gif", 24}, {"a.jpg", 8}, {"a.tif", 4}, {"a.png", 32}, {"a.xyz", 24}, {"noext", 24}};
    // Covers a depth the format does not offer, a depth no format offers, an unknown extension and
    // no extension at all.
    for (const Case& c : cases) EXPECT_EQ(qv.convert(dib, c.bits, 0, folder.File(c.name).c_str()), 0) << c.name;
    EXPECT_EQ(qv.convert(nullptr, 24, 0, folder.File("null.bmp").c_str()), 0);
    // The target folder does not exist.
    EXPECT_EQ(qv.convert(dib, 24, 0, folder.File("absent\\a.bmp").c_str()), 0);
    EXPECT_EQ(qv.convert(dib, 24, 0, nullptr), 0);
    EXPECT_EQ(folder.FileCount(), 0);

    // A broken image does not replace the file already there.
    const std::string kept = folder.File("kept.bmp");
    ASSERT_EQ(qv.convert(dib, 24, 0, kept.c_str()), 1);
    // 30 zeroed bytes are not a DIB, so the conversion fails before writing and kept.bmp stays.
    HGLOBAL broken = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 30);
    EXPECT_EQ(qv.convert(broken, 24, 0, kept.c_str()), 0);
    GlobalFree(broken);
    HGLOBAL loaded = qv.load(kept.c_str());
    EXPECT_NE(loaded, nullptr);
    GlobalFree(loaded);
    EXPECT_EQ(folder.FileCount(), 1);
    GlobalFree(dib);
}

// Files with unreadable content, an empty file, a missing file and a null path must all load as
// null.
TEST(QvLoad5, UnreadableFilesGiveNull) {
    Loader qv;
    TempFolder folder;
    struct Case {
        const char* name;
        Bytes bytes;
    } const cases[] = {
        {"text.png", Bytes(500, 'x')},   {"text.pcx", Bytes(500, 'x')}, {"text.tga", Bytes(10, 0)},
        {"empty.bmp", Bytes()},          {"text.jpg", Bytes(300, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!c.bytes.empty()) fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        EXPECT_EQ(qv.load(path.c_str()), nullptr);
    }
    EXPECT_EQ(qv.load(folder.File("missing.png").c_str()), nullptr);
    EXPECT_EQ(qv.load(nullptr), nullptr);
}

// The names of the files in a folder, sorted.
std::vector<std::string> NamesIn(const TempFolder& folder) { return zentri_test::FileNamesIn(folder.path()); }

// A file at the path is replaced only when the caller says that its owner
// agreed; one that nobody was asked about stays, and the write says so.
TEST(QvLoad5, AFileIsReplacedOnlyWhenItsOwnerAgreed) {
    Loader qv;
    TempFolder folder;
    HGLOBAL dib = BgrToDib(MakePicture(40, 30, 0));
    for (const char* name : {"there.bmp", "there.pcx", "there.png"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        ASSERT_TRUE(WriteWholeFile(path, earlier));
        SetLastError(0);
        // With replace 0, writing over an existing file fails with ERROR_ALREADY_EXISTS or
        // ERROR_FILE_EXISTS and leaves its seven bytes as they were.
        EXPECT_EQ(qv.convert(dib, 24, 0, path.c_str()), 0);
        const DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) << error;
        EXPECT_EQ(ReadWholeFile(path), earlier);
        EXPECT_EQ(qv.convert(dib, 24, kConvertReplaceFile, path.c_str()), 1);
        HGLOBAL loaded = qv.load(path.c_str());
        EXPECT_NE(loaded, nullptr) << "the agreed replacement is the picture";
        GlobalFree(loaded);
    }
    // Only the three names remain, so no part of any write stays beside them.
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"there.bmp", "there.pcx", "there.png"}));
    GlobalFree(dib);
}

// On a drive that fills for real every format's write fails with the disk
// full, a large picture's and a small one's (whose bytes a C library would
// hold until the file's close): the file there stays byte for byte, a new
// name gets no file, and no part is left beside them. With room again the
// same writes succeed.
TEST(QvLoad5, APictureThatDoesNotFitLeavesTheEarlierFileAndNoPart) {
    Loader qv;
    zentri_test::FullDriveFolder drive;
    ASSERT_TRUE(drive.ready()) << drive.NotReady();
    // The large 300 x 200 scene and the small 24 x 16 two-colour picture.
    struct Size {
        const char* name;
        HGLOBAL dib;
    } const sizes[] = {{"large", BgrToDib(MakePicture(300, 200, 0))}, {"small", BgrToDib(MakePicture(24, 16, 2))}};
    const char* const formats[] = {"jpg", "bmp", "png", "pcx", "tif", "tga", "gif"};
    const auto path = [&](const Size& size, const char* format, const char* prefix = "") {
        return drive.File(std::string(prefix) + size.name + "." + format);
    };
    // GIF takes 8 bits; the other formats take 24.
    const auto bits = [](const char* format) { return std::strcmp(format, "gif") == 0 ? 8 : 24; };
    const Bytes earlier(5000, 0x5A);
    for (const Size& size : sizes)
        for (const char* format : formats) ASSERT_TRUE(WriteWholeFile(path(size, format), earlier));
    const std::vector<std::string> before = drive.Names();
    ASSERT_TRUE(drive.Fill());
    for (const Size& size : sizes)
        for (const char* format : formats) {
            SCOPED_TRACE(path(size, format));
            SetLastError(0);
            // Replacing must fail with ERROR_DISK_FULL and leave the 5000 bytes untouched; writing
            // to a new name must fail the same way.
            EXPECT_EQ(qv.convert(size.dib, bits(format), kConvertReplaceFile, path(size, format).c_str()), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
            EXPECT_EQ(ReadWholeFile(path(size, format)), earlier) << "the earlier file was changed";
            SetLastError(0);
            EXPECT_EQ(qv.convert(size.dib, bits(format), 0, path(size, format, "new-").c_str()), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
    EXPECT_EQ(drive.Names(), before) << "a part or a new file was left";

    // With room again, replacing each file succeeds and the result loads.
    drive.Unfill();
    for (const Size& size : sizes)
        for (const char* format : formats) {
            SCOPED_TRACE(path(size, format));
            EXPECT_EQ(qv.convert(size.dib, bits(format), kConvertReplaceFile, path(size, format).c_str()), 1);
            HGLOBAL loaded = qv.load(path(size, format).c_str());
            EXPECT_NE(loaded, nullptr);
            GlobalFree(loaded);
        }
    // Replacing files adds no new names.
    EXPECT_EQ(drive.Names(), before);
    for (const Size& size : sizes) GlobalFree(size.dib);
}

// A part that a writer killed mid-write left beside a picture goes with the
// next picture of that kind written into the folder; other files stay.
TEST(QvLoad5, APartLeftByAKilledWriterGoesWithTheNextWrite) {
    Loader qv;
    TempFolder folder;
    const Bytes half(300, 0x11);
    // A leftover part named after scene.png sits beside an unrelated file.
    ASSERT_TRUE(WriteWholeFile(folder.File("scene.png.1a2b3c4d.part"), half));
    ASSERT_TRUE(WriteWholeFile(folder.File("other.txt"), half));
    HGLOBAL dib = BgrToDib(MakePicture(40, 30, 0));
    EXPECT_EQ(qv.convert(dib, 24, 0, folder.File("next.png").c_str()), 1);
    GlobalFree(dib);
    // Writing next.png removes the part but keeps other.txt.
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"next.png", "other.txt"}));
}

}  // namespace
