// ReadJPEGFile on files made by libjpeg's encoder: grey and colour, baseline
// and progressive, and files that must fail (truncated, CMYK, not JPEG,
// missing).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imagelib/dib_test_support.h"

#include <jpeglib.h>

using dibtest::Dib;
using dibtest::Snapshot;
using dibtest::TempFolder;

namespace {

// Encodes top-down interleaved samples (1, 3 or 4 per pixel) as a JPEG.
std::vector<uint8_t> Encode(int width, int height, int components, J_COLOR_SPACE space,
                            const std::vector<uint8_t>& samples, bool progressive, int quality = 95) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + static_cast<size_t>(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return file;
}

// The decoder's own output for a file: top-down samples.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& file, int* components) {
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    *components = d.output_components;
    std::vector<uint8_t> samples(static_cast<size_t>(d.output_width) * d.output_height * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = samples.data() + static_cast<size_t>(d.output_scanline) * d.output_width * d.output_components;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return samples;
}

// A colour picture: red top half, blue bottom half, with a gradient to make
// the samples differ.
std::vector<uint8_t> ColourSamples(int width, int height) {
    std::vector<uint8_t> s;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2;
            s.push_back(static_cast<uint8_t>(top ? 230 : 10 + x % 20));
            s.push_back(static_cast<uint8_t>(20 + (x * 3 + y) % 40));
            s.push_back(static_cast<uint8_t>(top ? 15 : 220));
        }
    return s;
}

std::string Save(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.File(name);
    EXPECT_TRUE(dibtest::WriteFileBytes(path, bytes.data(), bytes.size()));
    return path;
}

// The image must hold the decoder's output exactly: first scan line in the
// last row of memory, red and blue exchanged.
void ExpectDecoderOutput(const Snapshot& s, const std::vector<uint8_t>& file) {
    int components = 0;
    const std::vector<uint8_t> want = Reference(file, &components);
    for (int t = 0; t < s.height(); ++t) {
        const uint8_t* row = s.rowFromTop(t);
        const uint8_t* ref = want.data() + static_cast<size_t>(t) * s.width() * components;
        for (int x = 0; x < s.width(); ++x) {
            if (components == 1) {
                ASSERT_EQ(row[x], ref[x]) << x << "," << t;
            } else {
                ASSERT_EQ(row[3 * x], ref[3 * x + 2]) << x << "," << t;
                ASSERT_EQ(row[3 * x + 1], ref[3 * x + 1]) << x << "," << t;
                ASSERT_EQ(row[3 * x + 2], ref[3 * x]) << x << "," << t;
            }
        }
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
        const std::vector<uint8_t> file =
            Encode(c.width, c.height, 3, JCS_RGB, ColourSamples(c.width, c.height), c.progressive);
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
    std::vector<uint8_t> white(3 * 2 * 3, 255);
    Dib d(ReadJPEGFile(Save(folder, "narrow.jpg", Encode(3, 2, 3, JCS_RGB, white, false)).c_str()));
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
    for (bool progressive : {false, true}) {
        std::vector<uint8_t> samples;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) samples.push_back(static_cast<uint8_t>(y < 4 ? 240 : 20 + x));
        const std::vector<uint8_t> file = Encode(13, 9, 1, JCS_GRAYSCALE, samples, progressive);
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
    const std::vector<uint8_t> good = Encode(40, 30, 3, JCS_RGB, ColourSamples(40, 30), false);
    std::vector<uint8_t> cmykSamples(16 * 8 * 4);
    for (size_t i = 0; i < cmykSamples.size(); ++i) cmykSamples[i] = static_cast<uint8_t>(i * 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut in the middle of the pictures", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"cut before the end marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"cut in the headers", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"CMYK", Encode(16, 8, 4, JCS_CMYK, cmykSamples, false)},
        {"not a JPEG", std::vector<uint8_t>(300, 'x')},
        {"empty", {}},
    };
    // A message box would block this thread: none may appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d(ReadJPEGFile(Save(folder, "bad.jpg", c.bytes).c_str()));
        EXPECT_FALSE(d);
    }
    // The good file still reads after all these failures.
    Dib d(ReadJPEGFile(Save(folder, "good.jpg", good).c_str()));
    EXPECT_TRUE(d);
}

TEST(ReadJPEGFile, MissingFileShowsItsName) {
    TempFolder folder;
    const std::string path = folder.File("missing.jpg");
    Dib d;
    std::string text;
    {
        dibtest::MessageBoxWatcher watcher(path);
        d.reset(ReadJPEGFile(path.c_str()));
        EXPECT_EQ(watcher.seen(), 1);
        text = watcher.text();
    }
    EXPECT_FALSE(d);
    EXPECT_EQ(text, "JPEG :\nCan't open " + path + "\n");
}

TEST(ReadJPEGFile, LongMissingPathGivesABoundedMessage) {
    const std::string path = "C:\\" + std::string(600, 'n') + ".jpg";
    Dib d;
    std::string text;
    {
        dibtest::MessageBoxWatcher watcher(path);
        d.reset(ReadJPEGFile(path.c_str()));
        text = watcher.text();
    }
    EXPECT_FALSE(d);
    EXPECT_EQ(text.rfind("JPEG :\nCan't open C:\\nnnn", 0), 0u);
    EXPECT_LT(text.size(), path.size());
}

}  // namespace
