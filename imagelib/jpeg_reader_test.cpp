// ReadJPEGFile on files made by libjpeg's encoder: grey and colour, baseline
// and progressive, and files that must fail (truncated, CMYK, not JPEG,
// missing).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imagelib/dib_test_support.h"
#include "tests/picture_test_support.h"
#include "tests/support/dialog_driver.h"

#include <jpeglib.h>

using dibtest::Dib;
using dibtest::Snapshot;
using zentri_test::DialogDriver;

namespace {

// The first window of a test process may wait for Wine's desktop to start,
// which takes many seconds on a loaded machine.
constexpr int kBoxWaitMs = 90000;

// A CMYK file, which the shared JPEG maker does not make.
Bytes MakeCmykJpeg(int width, int height) {
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 5);
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = samples.data() + static_cast<size_t>(c.next_scanline) * width * 4;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes file(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return file;
}

// Red top half, blue bottom half, with a little detail.
BgrImage RedOverBlue(int width, int height) {
    BgrImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2;
            image.pixels.push_back(static_cast<uint8_t>(top ? 15 : 220));
            image.pixels.push_back(static_cast<uint8_t>(20 + (x * 3 + y) % 40));
            image.pixels.push_back(static_cast<uint8_t>(top ? 230 : 10 + x % 20));
        }
    return image;
}

std::string Save(const TempFolder& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder.File(name);
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
}

// The image must hold libjpeg's own output exactly: first scan line in the
// last row of memory, blue, green, red (grey as the index itself).
void ExpectDecoderOutput(const Snapshot& s, const Bytes& file) {
    BgrImage want;
    ASSERT_TRUE(ReferenceDecode(file, &want));
    ASSERT_EQ(want.width, s.width());
    ASSERT_EQ(want.height, s.height());
    for (int t = 0; t < s.height(); ++t)
        for (int x = 0; x < s.width(); ++x) {
            const uint8_t* p = want.Pixel(x, t);
            const uint32_t bgr = p[0] | p[1] << 8 | p[2] << 16;
            ASSERT_EQ(s.pixel(x, t), s.bits() == 8 ? p[0] : bgr) << x << "," << t;
        }
}

TEST(ReadJPEGFile, ColourFilesGiveBottomUpBlueGreenRedRows) {
    TempFolder folder;
    struct Case {
        int width, height;
        bool progressive;
    };
    for (const Case c : {Case{3, 2, false}, Case{33, 17, false}, Case{33, 17, true}, Case{64, 48, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.progressive ? " progressive" : ""));
        JpegMakeOptions options;
        options.progressive = c.progressive;
        options.quality = 95;
        const Bytes file = MakeJpeg(RedOverBlue(c.width, c.height), options);
        Dib d(ReadJPEGFile(Save(folder, "colour.jpg", file).c_str()));
        ASSERT_TRUE(d);
        const Snapshot s(d.get());
        EXPECT_EQ(s.header().biSize, 40u);
        EXPECT_EQ(s.width(), c.width);
        EXPECT_EQ(s.height(), c.height);
        EXPECT_EQ(s.bits(), 24);
        EXPECT_EQ(s.colors(), 0u);
        EXPECT_TRUE(s.fillerIsZero());
        ExpectDecoderOutput(s, file);
        // Top of the picture red, bottom blue (allowing for the coding; a
        // picture of fewer rows than a chroma block mixes the two).
        if (c.height < 16) continue;
        const uint32_t top = s.pixel(0, 0), bottom = s.pixel(0, c.height - 1);
        EXPECT_GT(static_cast<int>(top >> 16 & 255), 180);
        EXPECT_LT(static_cast<int>(top & 255), 70);
        EXPECT_GT(static_cast<int>(bottom & 255), 170);
        EXPECT_LT(static_cast<int>(bottom >> 16 & 255), 80);
    }
}

TEST(ReadJPEGFile, ThreePixelRowsEndInThreeZeroBytes) {
    TempFolder folder;
    BgrImage white;
    white.width = 3;
    white.height = 2;
    white.pixels.assign(3 * 2 * 3, 255);
    Dib d(ReadJPEGFile(Save(folder, "narrow.jpg", MakeJpeg(white, JpegMakeOptions{})).c_str()));
    ASSERT_TRUE(d);
    const Snapshot s(d.get());
    ASSERT_EQ(s.stride(), 12u);
    ASSERT_EQ(s.bytes.size(), 40u + 24);
    for (int t = 0; t < 2; ++t) {
        const uint8_t* row = s.rowFromTop(t);
        for (int i = 0; i < 9; ++i) EXPECT_GE(row[i], 250);
        for (int i = 9; i < 12; ++i) EXPECT_EQ(row[i], 0);
    }
}

TEST(ReadJPEGFile, GreyFilesGiveEightBitsWithAGreyRamp) {
    TempFolder folder;
    BgrImage scene;
    scene.width = 13;
    scene.height = 9;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) scene.pixels.insert(scene.pixels.end(), 3, static_cast<uint8_t>(y < 4 ? 240 : 20 + x));
    for (bool progressive : {false, true}) {
        JpegMakeOptions options;
        options.grey = true;
        options.progressive = progressive;
        const Bytes file = MakeJpeg(scene, options);
        Dib d(ReadJPEGFile(Save(folder, "grey.jpg", file).c_str()));
        ASSERT_TRUE(d);
        const Snapshot s(d.get());
        EXPECT_EQ(s.bits(), 8);
        EXPECT_EQ(s.colors(), 256u);
        for (uint32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(s.entry(i)[0], i);
            ASSERT_EQ(s.entry(i)[1], i);
            ASSERT_EQ(s.entry(i)[2], i);
        }
        EXPECT_EQ(s.entry(200)[2], 200);
        ExpectDecoderOutput(s, file);
        EXPECT_GT(s.pixel(5, 0), 200u);  // the light top comes first in the file
        EXPECT_LT(s.pixel(5, 8), 60u);
    }
}

TEST(ReadJPEGFile, BadFilesGiveNullWithoutMessage) {
    TempFolder folder;
    const Bytes good = MakeJpeg(MakeScene(40, 30), JpegMakeOptions{});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut in the middle of the pictures", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"cut before the end marker", Bytes(good.begin(), good.end() - 2)},
        {"cut in the headers", Bytes(good.begin(), good.begin() + 100)},
        {"CMYK", MakeCmykJpeg(16, 8)},
        {"not a JPEG", Bytes(300, 'x')},
        {"empty", {}},
    };
    // A message box would hold this thread: the test would not end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d(ReadJPEGFile(Save(folder, "bad.jpg", c.bytes).c_str()));
        EXPECT_FALSE(d);
    }
    // The good file still reads after all these failures.
    Dib d(ReadJPEGFile(Save(folder, "good.jpg", good).c_str()));
    EXPECT_TRUE(d);
}

// A file with its frame header's size changed to width x height (the
// marker's fields after the precision byte), cut to `keep` bytes.
Bytes StatingSize(Bytes file, int width, int height, size_t keep) {
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] != 0xFF || (file[i + 1] != 0xC0 && file[i + 1] != 0xC2)) continue;
        file[i + 5] = static_cast<uint8_t>(height >> 8);
        file[i + 6] = static_cast<uint8_t>(height);
        file[i + 7] = static_cast<uint8_t>(width >> 8);
        file[i + 8] = static_cast<uint8_t>(width);
        break;
    }
    if (keep < file.size()) file.resize(keep);
    return file;
}

size_t PeakCommit() {
    PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakPagefileUsage;
}

// A few hundred bytes that state a picture of gigabytes: refused from the
// header, before the decoder allocates anything for it.
TEST(ReadJPEGFile, SmallFilesStatingHugeSizesAreRefusedFromTheHeader) {
    TempFolder folder;
    JpegMakeOptions progressive;
    progressive.progressive = true;
    const Bytes small = MakeJpeg(MakeScene(64, 48), progressive);
    const Bytes baseline = MakeJpeg(MakeScene(64, 48), JpegMakeOptions{});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"progressive 63864 x 11676 in 297 bytes", StatingSize(small, 63864, 11676, 297)},
        {"progressive 65500 x 65500 in 600 bytes", StatingSize(small, 65500, 65500, 600)},
        {"progressive 20000 x 15000, whole small file", StatingSize(small, 20000, 15000, small.size())},
        {"baseline 30000 x 20000, whole small file", StatingSize(baseline, 30000, 20000, baseline.size())},
    };
    const size_t before = PeakCommit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d(ReadJPEGFile(Save(folder, "huge.jpg", c.bytes).c_str()));
        EXPECT_FALSE(d);
    }
    EXPECT_LT(PeakCommit() - before, size_t(256) << 20) << "no gigabytes for a small file";

    // A large picture whose file holds it is read.
    BgrImage plain;
    plain.width = 3000;
    plain.height = 2000;
    plain.pixels.assign(size_t(plain.width) * plain.height * 3, 90);
    const Bytes large = MakeJpeg(plain, progressive);
    Dib d(ReadJPEGFile(Save(folder, "large.jpg", large).c_str()));
    ASSERT_TRUE(d);
    EXPECT_EQ(Snapshot(d.get()).width(), 3000);
}

// The message box ReadJPEGFile shows for a file it cannot open.
struct OpenFailure {
    std::wstring text, caption;
    bool returnedNull = false;
};

OpenFailure ReadMissing(const std::string& path) {
    OpenFailure seen;
    DialogDriver driver([&seen](DialogDriver& d) {
        HWND box = d.WaitForWindow(kBoxWaitMs);
        if (box == nullptr) return;
        seen.text = DialogDriver::MessageText(box);
        seen.caption = DialogDriver::Caption(box);
        DialogDriver::Press(box, IDOK);
        DialogDriver::WaitClosed(box);
    });
    Dib d(ReadJPEGFile(path.c_str()));
    seen.returnedNull = !d;
    return seen;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(ReadJPEGFile, MissingFileShowsItsName) {
    TempFolder folder;
    const std::string path = folder.File("missing.jpg");
    const OpenFailure seen = ReadMissing(path);
    EXPECT_TRUE(seen.returnedNull);
    EXPECT_EQ(seen.text, Widen("JPEG :\nCan't open " + path + "\n"));
    EXPECT_EQ(seen.caption, Widen(path).substr(0, 255));
}

TEST(ReadJPEGFile, LongMissingPathGivesABoundedMessage) {
    const std::string path = "C:\\" + std::string(600, 'n') + ".jpg";
    const OpenFailure seen = ReadMissing(path);
    EXPECT_TRUE(seen.returnedNull);
    EXPECT_EQ(seen.text.rfind(L"JPEG :\nCan't open C:\\nnnn", 0), 0u);
    EXPECT_LT(seen.text.size(), path.size());
}

}  // namespace
