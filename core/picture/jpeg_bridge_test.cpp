// The JPEG bridge against libjpeg's own plain decode, on pictures from a
// real encoder; broken and hostile input; the snapshot writer's file.
#include "core/picture/jpeg_bridge.h"

#include <gtest/gtest.h>
#include <io.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <thread>

#include <jpeglib.h>

#include "core/picture/jpeg_codec.h"
#include "tests/picture_test_support.h"
#include "core/picture/settings_trailer.h"
#include "core/picture/trailer_files.h"

namespace {

// One decode input: the label shown by SCOPED_TRACE and a function making its bytes, so each case
// is read or encoded only when a test asks for it.
struct DecodeCase {
    const char* name;
    Bytes (*make)();
};

// Fixture files named by sampling and size; the Made cases encode synthetic scenes to reach grey,
// restart-marker and progressive streams.
Bytes Fixture420() { return ReadFixture("quad_420_101x100.jpg"); }
Bytes Fixture422() { return ReadFixture("scene_422_333x241.jpg"); }
Bytes Fixture444() { return ReadFixture("scene_444_640x480.jpg"); }
Bytes FixtureCamera() { return ReadFixture("scene_420_1280x960.jpg"); }
Bytes MadeGrey() {
    JpegMakeOptions o;
    o.grey = true;
    return MakeJpeg(MakeScene(157, 120), o);
}
Bytes MadeRestartRows() {
    JpegMakeOptions o;
    o.restartRows = 1;
    return MakeJpeg(MakeScene(203, 150), o);
}
Bytes MadeRestartBlocks() {
    JpegMakeOptions o;
    o.restartBlocks = 3;
    return MakeJpeg(MakeScene(130, 101), o);
}
Bytes MadeProgressive() {
    JpegMakeOptions o;
    o.progressive = true;
    return MakeJpeg(MakeScene(320, 240), o);
}

// Sizes such as 101, 333 x 241 and 157 x 120 leave partial MCUs at one or both edges.
const DecodeCase kDecodeCases[] = {
    {"colour 4:2:0, odd width 101", Fixture420},
    {"colour 4:2:2, 333 x 241", Fixture422},
    {"colour 4:4:4, 640 x 480", Fixture444},
    {"camera frame 1280 x 960", FixtureCamera},
    {"grey, 157 x 120", MadeGrey},
    {"restart marker every MCU row", MadeRestartRows},
    {"restart marker every 3 MCUs", MadeRestartBlocks},
    {"progressive", MadeProgressive},
};

// EXPECT rather than ASSERT, so a failed decode yields an empty image that later size checks
// report; the handle is an HGLOBAL, freed with GlobalFree.
BgrImage DecodeWithBridge(const Bytes& jpeg) {
    BgrImage image;
    HGLOBAL dib = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    EXPECT_TRUE(DibToBgr(dib, &image));
    if (dib) GlobalFree(dib);
    return image;
}

TEST(JpegBridge, DecodesLikeTheReferenceIntoBottomUpPaddedRows) {
    TempFolder folder;
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = c.make();
        ASSERT_FALSE(jpeg.empty());
        BgrImage reference;
        ASSERT_TRUE(ReferenceDecode(jpeg, &reference));
        const BgrImage decoded = DecodeWithBridge(jpeg);
        ASSERT_EQ(decoded.width, reference.width);
        ASSERT_EQ(decoded.height, reference.height);
        // A maximum difference of 0 holds the bridge to the reference decode byte for byte in
        // every case.
        EXPECT_EQ(Compare(decoded, reference).max, 0);

        // The file decoder, on the same picture with a settings trailer after it.
        Bytes file = jpeg;
        file.insert(file.end(), kTrailerTag, kTrailerTag + kTrailerTagSize);
        // A tag and a zeroed record follow the JPEG, so LoadJpeg has to ignore bytes after the
        // picture.
        file.insert(file.end(), kCameraRecordSize, 0);
        const std::string path = folder.File("frame.360");
        ASSERT_TRUE(WriteWholeFile(path, file));
        BgrImage fromFile;
        HGLOBAL dib = LoadJpeg(path.c_str());
        ASSERT_TRUE(DibToBgr(dib, &fromFile));
        GlobalFree(dib);
        // Checked against the reference, not the buffer decode, so both decoders are held to one
        // result.
        EXPECT_EQ(fromFile.pixels, reference.pixels);
    }
}

TEST(JpegBridge, KeepsOrientationAndChannelOrder) {
    const BgrImage image = DecodeWithBridge(Fixture420());
    ASSERT_EQ(image.width, 101);
    struct Spot {
        int x, y;
        uint8_t b, g, r;
    } const spots[] = {
        {20, 20, 0, 0, 255}, {80, 20, 0, 255, 0}, {20, 80, 255, 0, 0}, {80, 80, 255, 255, 255}};
    for (const Spot& s : spots) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        const uint8_t* p = image.Pixel(s.x, s.y);
        EXPECT_NEAR(p[0], s.b, 8);
        EXPECT_NEAR(p[1], s.g, 8);
        EXPECT_NEAR(p[2], s.r, 8);
    }
}

TEST(JpegBridge, GreyPicturesFillAllThreeBytes) {
    const BgrImage image = DecodeWithBridge(MadeGrey());
    ASSERT_EQ(image.width, 157);
    bool someNonBlack = false;
    // Stepping by 3 checks that each pixel's three bytes are equal.
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
        ASSERT_EQ(image.pixels[i], image.pixels[i + 1]);
        ASSERT_EQ(image.pixels[i], image.pixels[i + 2]);
        someNonBlack |= image.pixels[i] != 0;
    }
    // An all-black result would pass the equality checks too, so at least one lit pixel is
    // required.
    EXPECT_TRUE(someNonBlack);
}

TEST(JpegBridge, SizeLimitsOfBufferAndFileDecoders) {
    struct Case {
        const char* fixture;
        bool fromBuffer;
        // 101 wide meets both minimums (100 and 50), 99 wide only the file minimum, 49 wide
        // neither.
        bool fromFile;
    } const cases[] = {
        {"quad_420_101x100.jpg", true, true},
        {"quad_444_99x480.jpg", false, true},
        {"quad_420_49x480.jpg", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Bytes jpeg = ReadFixture(c.fixture);
        ASSERT_FALSE(jpeg.empty());
        HGLOBAL fromBuffer = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
        HGLOBAL fromFile = LoadJpeg((std::string("fixtures\\picture\\") + c.fixture).c_str());
        EXPECT_EQ(fromBuffer != nullptr, c.fromBuffer);
        EXPECT_EQ(fromFile != nullptr, c.fromFile);
        if (fromBuffer) GlobalFree(fromBuffer);
        if (fromFile) GlobalFree(fromFile);
    }
}

TEST(JpegBridge, LongestSideOf16384Decodes) {
    // 16384 is exactly kJpegMaxSide, so that limit is inclusive.
    const Bytes jpeg = MakeJpeg(MakeScene(16384, 100), JpegMakeOptions{});
    const BgrImage image = DecodeWithBridge(jpeg);
    EXPECT_EQ(image.width, 16384);
    EXPECT_EQ(image.height, 100);
}

// Rewrites the size in the frame header (SOF0) of a JPEG.
Bytes WithStatedSize(Bytes jpeg, int width, int height) {
    // Starts after the SOI marker; i + 9 < size keeps bytes i + 5 to i + 8, the big-endian height
    // and width after the length and precision, in range. Only baseline marker C0 is matched.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Counts the row-target callbacks and refuses each one, so any call shows the decoder got as far
// as asking for pixel memory.
bool CountTargets(void* context, int, int, JpegRowTarget*) {
    ++*static_cast<int*>(context);
    return false;
}

TEST(JpegBridge, HugeStatedSizesAreRefusedBeforeAnyAllocation) {
    const Bytes jpeg = Fixture420();
    struct Case {
        int width, height;
    } const cases[] = {{16385, 100}, {100, 16385}, {65000, 65000}, {16384, 16384}, {16000, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Bytes huge = WithStatedSize(jpeg, c.width, c.height);
        int targets = 0;
        EXPECT_EQ(DecodeJpegToBgr24(huge.data(), huge.size(), kBufferJpegMinSide, kJpegMaxSide, CountTargets, &targets),
                  JpegDecodeResult::badSize);
        // No callback means the size was refused while reading headers, before any target was
        // asked for.
        EXPECT_EQ(targets, 0);
        EXPECT_EQ(DecodeFromJPEGBuffer(huge.data(), static_cast<int32_t>(huge.size())), nullptr);
    }
}

TEST(JpegBridge, EveryTruncationGivesNull) {
    for (const Bytes& jpeg : {Fixture420(), MadeRestartBlocks()}) {
        // Cut 0 also covers the zero-length refusal; every shorter prefix must fail.
        for (size_t cut = 0; cut < jpeg.size(); ++cut) {
            HGLOBAL dib = DecodeFromJPEGBuffer(jpeg.data(), static_cast<int32_t>(cut));
            EXPECT_EQ(dib, nullptr) << "cut at " << cut << " of " << jpeg.size();
            if (dib) GlobalFree(dib);
        }
    }
}

// The stated length is the end: the bytes sit right before a page that
// cannot be read, so one byte too far would fault.
TEST(JpegBridge, ReadsNothingBeyondTheStatedLength) {
    const Bytes jpeg = Fixture420();
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const size_t page = si.dwPageSize;
    // Rounds the length up to whole pages so the last kept byte sits just before the no-access
    // page. Example: 5000 bytes with 4096-byte pages give span 8192.
    const size_t span = ((jpeg.size() + page - 1) / page) * page;
    auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(base + span, page, PAGE_NOACCESS, &old));
    for (size_t keep : {jpeg.size(), jpeg.size() / 2, size_t{200}, size_t{2}}) {
        // Each copy is placed so that its last byte is the last readable byte.
        uint8_t* start = base + span - keep;
        memcpy(start, jpeg.data(), keep);
        HGLOBAL dib = DecodeFromJPEGBuffer(start, static_cast<int32_t>(keep));
        EXPECT_EQ(dib != nullptr, keep == jpeg.size());
        if (dib) GlobalFree(dib);
        const int header = CheckJPEGBuffer(start, static_cast<int32_t>(keep));
        // Only the whole picture and the bare two-byte start have a known header result; the other
        // prefixes need only not fault.
        if (keep == jpeg.size()) {
            EXPECT_EQ(header, 1);
        } else if (keep == 2) {
            EXPECT_EQ(header, 0);
        }
    }
    VirtualFree(base, 0, MEM_RELEASE);
}

size_t FindMarker(const Bytes& jpeg, uint8_t marker, size_t from = 2) {
    for (size_t i = from; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return jpeg.size();
}

TEST(JpegBridge, CorruptPicturesGiveNull) {
    const Bytes good = MadeRestartBlocks();
    // The restart marker is sought from the scan on, so no earlier byte pair can be taken for it.
    const size_t sos = FindMarker(good, 0xDA);
    const size_t rst = FindMarker(good, 0xD0, sos);
    ASSERT_LT(rst, good.size());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"not a JPEG", Bytes(3000, 0x42)});
    {
        Bytes b = good;
        // Byte 4 after the frame marker, past the two-byte length, is the sample precision.
        b[FindMarker(b, 0xC0) + 4] = 12;  // 12-bit samples
        cases.push_back({"12-bit precision", b});
    }
    {
        Bytes b = good;
        // The first restart marker must be D0; D5 breaks the sequence.
        b[rst + 1] = 0xD5;  // restart markers out of sequence
        cases.push_back({"restart marker out of sequence", b});
    }
    {
        Bytes b = good;
        // Relies on the scan data being longer than 41 bytes, so the end marker lands in the coded
        // data.
        b[sos + 40] = 0xFF;  // end of picture in the middle of the scan
        b[sos + 41] = 0xD9;
        cases.push_back({"end marker inside the scan", b});
    }
    {
        Bytes b = good;
        // After precision, height, width and component count at offsets 4 to 9 come the first
        // component's id, sampling and table selector, so offset 12 is its quantisation table.
        b[FindMarker(b, 0xC0) + 12] = 3;  // the first component names a table never defined
        cases.push_back({"missing quantisation table", b});
    }
    {
        Bytes b = good;
        const size_t dht = FindMarker(b, 0xC4);
        // The high byte of the segment length becomes 0xFF, a length of at least 65280 bytes.
        b[dht + 2] = 0xFF;  // a Huffman table running past the end
        cases.push_back({"Huffman table longer than the file", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL dib = DecodeFromJPEGBuffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(dib, nullptr);
        if (dib) GlobalFree(dib);
    }
}

// Random damage may or may not be detectable; it must never crash, and a
// picture that does come back has the stated size.
TEST(JpegBridge, RandomDamageNeverCrashes) {
    const Bytes good = Fixture422();
    // A fixed seed keeps the 400 damaged inputs the same on every run.
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        Bytes b = good;
        const int hits = 1 + static_cast<int>(random() % 8);
        // One to eight bytes are overwritten at random positions with random values.
        for (int i = 0; i < hits; ++i) b[random() % b.size()] = static_cast<uint8_t>(random());
        HGLOBAL dib = DecodeFromJPEGBuffer(b.data(), static_cast<int32_t>(b.size()));
        if (dib) {
            BgrImage image;
            EXPECT_TRUE(DibToBgr(dib, &image));
            // A picture that decodes must still meet the buffer decoder's minimum side.
            EXPECT_GE(image.width, kBufferJpegMinSide);
            GlobalFree(dib);
        }
    }
}

TEST(JpegBridge, HeaderCheckLooksAtTheMarkersOnly) {
    const Bytes good = Fixture420();
    // The scan header for three components is 14 bytes with its marker, so this keeps the markers
    // up to the scan's start and no coded data.
    Bytes headerOnly(good.begin(), good.begin() + static_cast<ptrdiff_t>(FindMarker(good, 0xDA) + 14));
    Bytes withGarbage = headerOnly;
    withGarbage.insert(withGarbage.end(), 500, 0x00);
    // 10 x 10 is below kBufferJpegMinSide, yet the header check ignores size and must accept it.
    const Bytes tiny = WithStatedSize(good, 10, 10);
    const Bytes text(200, 'x');
    struct Case {
        const char* what;
        const Bytes* bytes;
        int expected;
    } const cases[] = {
        {"whole picture", &good, 1},          {"header followed by garbage", &withGarbage, 1},
        {"below the size limit", &tiny, 1},   {"text", &text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckJPEGBuffer(c.bytes->data(), static_cast<int32_t>(c.bytes->size())), c.expected);
    }
    EXPECT_EQ(CheckJPEGBuffer(good.data(), 0), 0);
    EXPECT_EQ(CheckJPEGBuffer(nullptr, 100), 0);
    // A negative length is refused by the decoder as well.
    EXPECT_EQ(DecodeFromJPEGBuffer(good.data(), -5), nullptr);
}

TEST(JpegBridge, SeveralThreadsDecodeTheSameImagesAsOne) {
    std::vector<Bytes> inputs;
    std::vector<BgrImage> expected;
    for (const DecodeCase& c : kDecodeCases) {
        inputs.push_back(c.make());
        // Expected pixels come from one-thread decodes made first.
        expected.push_back(DecodeWithBridge(inputs.back()));
    }
    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < inputs.size(); ++k) {
                    // Each thread starts at a different input, so different pictures decode at the
                    // same moments.
                    const size_t i = (k + static_cast<size_t>(t)) % inputs.size();
                    BgrImage image;
                    HGLOBAL dib = DecodeFromJPEGBuffer(inputs[i].data(), static_cast<int32_t>(inputs[i].size()));
                    // Each thread counts into its own slot, so no counter is shared between
                    // threads.
                    if (!DibToBgr(dib, &image) || image.pixels != expected[i].pixels) ++mismatches[t];
                    if (dib) GlobalFree(dib);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(JpegBridge, DecodingIntoASlotReusesAnImageOfTheFrameSize) {
    const Bytes first = FixtureCamera();
    const Bytes other = Fixture422();
    HGLOBAL slot = nullptr;
    ASSERT_EQ(DecodeJPEGBufferInto(first.data(), static_cast<int32_t>(first.size()), &slot), 1);
    HGLOBAL kept = slot;
    // The same frame again must reuse the slot's image instead of allocating another.
    ASSERT_EQ(DecodeJPEGBufferInto(first.data(), static_cast<int32_t>(first.size()), &slot), 1);
    EXPECT_EQ(slot, kept);
    BgrImage image;
    ASSERT_TRUE(DibToBgr(slot, &image));
    EXPECT_EQ(image.pixels, DecodeWithBridge(first).pixels);

    // A failed frame leaves the slot's image in place.
    EXPECT_EQ(DecodeJPEGBufferInto(first.data(), 300, &slot), 0);
    EXPECT_EQ(slot, kept);

    // A frame of another size replaces the slot with a new image, DecodeJPEGBufferInto freeing the
    // old one.
    ASSERT_EQ(DecodeJPEGBufferInto(other.data(), static_cast<int32_t>(other.size()), &slot), 1);
    ASSERT_TRUE(DibToBgr(slot, &image));
    EXPECT_EQ(image.width, 333);
    EXPECT_EQ(image.pixels, DecodeWithBridge(other).pixels);
    // Only the slot's last image is left to free here.
    GlobalFree(slot);
}

// Markers of a written JPEG as libjpeg reads them.
struct JpegMarkers {
    // Set only when the header was read without a libjpeg error.
    bool ok = false;
    int components = 0;
    int sampling[3][2] = {};
    unsigned quant[DCTSIZE2] = {};
};

struct MarkerJump {
    // base must be the first member, since the error exit casts cinfo->err back to MarkerJump.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void MarkerJumpOut(j_common_ptr cinfo) {
    // Jumps back to ReadMarkersInto's setjmp instead of libjpeg's default exit, which would end
    // the process.
    longjmp(reinterpret_cast<MarkerJump*>(cinfo->err)->jump, 1);
}

void ReadMarkersInto(const Bytes* jpeg, JpegMarkers* m) {
    jpeg_decompress_struct cinfo;
    MarkerJump err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = MarkerJumpOut;
    // Armed before the decompressor is created, so any libjpeg error during setup or header
    // reading returns here with m->ok still false.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg->data(), static_cast<unsigned long>(jpeg->size()));
    jpeg_read_header(&cinfo, TRUE);
    m->components = cinfo.num_components;
    for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
        m->sampling[c][0] = cinfo.comp_info[c].h_samp_factor;
        m->sampling[c][1] = cinfo.comp_info[c].v_samp_factor;
    }
    // Only table slot 0 is read; the test compares it with the luminance table.
    for (int i = 0; i < DCTSIZE2; ++i) m->quant[i] = cinfo.quant_tbl_ptrs[0]->quantval[i];
    m->ok = true;
    jpeg_destroy_decompress(&cinfo);
}

void FillCredentials(CameraRecord* record) {
    // An account and password the trailer must zero, plus location, lens and centre values
    // expected to survive the round trip.
    strcpy(record->user, "YWRtaW4=");
    strcpy(record->password, "c2VjcmV0");
    strcpy(record->location, "Gate 3");
    record->lensType = 2;
    record->centerX = 321;
}

TEST(JpegBridge, SnapshotIsAQuality75JpegWith411ChromaAndATrailer) {
    TempFolder folder;
    const std::string path = folder.File("snap.360");
    const BgrImage scene = MakeScene(203, 151);
    auto* view = new ViewContext{};
    FillCredentials(&view->record);
    view->currentFrame = BgrToDib(scene);

    ASSERT_EQ(WriteSnapshotFile(view, nullptr, path.c_str()), 1);
    const Bytes file = ReadWholeFile(path);
    // The file must hold more than the trailer, so JPEG bytes precede it.
    ASSERT_GT(file.size(), kTrailerSize);

    // The trailer: tag, then the record with the account and password zeroed.
    CameraRecord stored = view->record;
    memset(stored.user, 0, sizeof(stored.user));
    memset(stored.password, 0, sizeof(stored.password));
    const uint8_t* trailer = &file[file.size() - kTrailerSize];
    EXPECT_EQ(memcmp(trailer, "Halvornik", 9), 0);
    EXPECT_EQ(memcmp(trailer + 9, &stored, sizeof(stored)), 0);
    EXPECT_STREQ(view->record.user, "YWRtaW4=");  // the view keeps them

    // Strips the trailer so libjpeg reads only the JPEG.
    const Bytes jpeg(file.begin(), file.end() - static_cast<ptrdiff_t>(kTrailerSize));
    JpegMarkers markers;
    ReadMarkersInto(&jpeg, &markers);
    ASSERT_TRUE(markers.ok);
    EXPECT_EQ(markers.components, 3);
    EXPECT_EQ(markers.sampling[0][0], 4);  // 4:1:1: luma 4 x 1, chroma 1 x 1
    EXPECT_EQ(markers.sampling[0][1], 1);
    for (int c = 1; c < 3; ++c) {
        EXPECT_EQ(markers.sampling[c][0], 1);
        EXPECT_EQ(markers.sampling[c][1], 1);
    }
    // The luminance table of the JPEG standard (Annex K) scaled for quality
    // 75: every entry halved, rounded.
    static const unsigned kAnnexK[DCTSIZE2] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // Quality 75 gives libjpeg a 50 percent scale; (v * 50 + 50) / 100 rounds halves up, so 11
    // becomes 6 and 16 becomes 8.
    for (int i = 0; i < DCTSIZE2; ++i) EXPECT_EQ(markers.quant[i], (kAnnexK[i] * 50 + 50) / 100) << i;

    // And it reads back as the scene, within what JPEG loses.
    HGLOBAL loaded = LoadJpeg(path.c_str());
    BgrImage back;
    ASSERT_TRUE(DibToBgr(loaded, &back));
    GlobalFree(loaded);
    const ImageDifference d = Compare(back, scene);
    // A mean difference under 4 levels leaves room for JPEG loss and 4:1:1 chroma.
    EXPECT_LT(d.mean, 4.0);

    CameraRecord read{};
    // The trailer reader must find the record, with the account still zeroed on disk.
    ASSERT_EQ(ReadSnapshotTrailer(nullptr, path.c_str(), &read), 1);
    EXPECT_EQ(read.centerX, 321);
    EXPECT_STREQ(read.location, "Gate 3");
    EXPECT_EQ(read.user[0], 0);

    GlobalFree(view->currentFrame);
    delete view;
}

// A snapshot goes into a new file or none: a file at its path stays as it
// was, also when the write fails.
TEST(JpegBridge, ASnapshotNeverWritesOverAFile) {
    TempFolder folder;
    auto* view = new ViewContext{};
    view->currentFrame = BgrToDib(MakeScene(120, 100));
    // The name already holds a file before any snapshot is written.
    const std::string path = folder.File("201102231405093Gate.360");
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    ASSERT_TRUE(WriteWholeFile(path, earlier));
    // Both the one-call writer and WriteNew must leave the earlier bytes untouched.
    EXPECT_EQ(WriteSnapshotFile(view, nullptr, path.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(path), earlier);
    SnapshotBytes bytes;
    ASSERT_TRUE(bytes.Make(view));
    EXPECT_EQ(bytes.WriteNew(path.c_str()), SnapshotWrite::exists);
    EXPECT_EQ(ReadWholeFile(path), earlier);
    // A folder in the way fails the write and is left standing too.
    const std::string folderInTheWay = folder.File("201102231405093Gate-2.360");
    ASSERT_TRUE(CreateDirectoryA(folderInTheWay.c_str(), nullptr));
    // The existence check also sees a folder, so the write never starts; the test accepts any
    // result but written.
    EXPECT_NE(bytes.WriteNew(folderInTheWay.c_str()), SnapshotWrite::written);
    // The path must still be a folder after the call.
    EXPECT_NE(GetFileAttributesA(folderInTheWay.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    RemoveDirectoryA(folderInTheWay.c_str());
    GlobalFree(view->currentFrame);
    delete view;
}

TEST(JpegBridge, FailedSnapshotLeavesNoFile) {
    TempFolder folder;
    auto* view = new ViewContext{};
    view->currentFrame = BgrToDib(MakeScene(120, 100));
    const std::string missingFolder = folder.File("absent\\snap.360");
    // A missing parent folder fails the write, and no file exists at the path afterwards.
    EXPECT_EQ(WriteSnapshotFile(view, nullptr, missingFolder.c_str()), 0);
    EXPECT_NE(_access(missingFolder.c_str(), 0), 0);

    GlobalFree(view->currentFrame);
    view->currentFrame = nullptr;
    const std::string noFrame = folder.File("none.360");
    // Without a current frame Make fails, so nothing is written.
    EXPECT_EQ(WriteSnapshotFile(view, nullptr, noFrame.c_str()), 0);
    EXPECT_NE(_access(noFrame.c_str(), 0), 0);
    delete view;
}

}  // namespace
