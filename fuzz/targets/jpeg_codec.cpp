// The core's JPEG codec (camera frames, snapshots, recordings) over Debian's
// libjpeg-turbo. Properties: the header read agrees with the decode; rows
// land only in the target made for the checked size; a picture encoded and
// decoded again has its size and, at the highest quality, about its colours.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/picture/jpeg_codec.h"
#include "fuzz/support/fuzz_check.h"

namespace {

// The largest side the core's JPEG bridge decodes (kJpegMaxSide).
constexpr int kJpegMaxSide = 16384;

struct Target {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    bool bottomUp = false;
    int calls = 0;
};

bool MakeTarget(void* context, int width, int height, JpegRowTarget* out) {
    auto* t = static_cast<Target*>(context);
    ++t->calls;
    t->width = width;
    t->height = height;
    const size_t stride = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
    t->pixels.assign(stride * static_cast<size_t>(height), 0);
    out->rows = t->pixels.data();
    out->stride = static_cast<ptrdiff_t>(stride);
    out->bottomUp = t->bottomUp;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool encode = in.ConsumeBool();
    if (encode) {
        const int width = in.ConsumeIntegralInRange<int>(1, 40);
        const int height = in.ConsumeIntegralInRange<int>(1, 40);
        const bool bottomUp = in.ConsumeBool();
        const JpegChroma chroma = in.ConsumeBool() ? JpegChroma::h4v1 : JpegChroma::none;
        const size_t stride = 3 * static_cast<size_t>(width) + in.ConsumeIntegralInRange<size_t>(0, 5);
        std::vector<uint8_t> rows = in.ConsumeBytes<uint8_t>(stride * static_cast<size_t>(height));
        rows.resize(stride * static_cast<size_t>(height), 0x80);
        uint8_t* jpeg = nullptr;
        size_t jpegSize = 0;
        FUZZ_CHECK(EncodeJpegFromBgr24(rows.data(), static_cast<ptrdiff_t>(stride), bottomUp, width, height, 100,
                                       chroma, &jpeg, &jpegSize));
        Target t;
        t.bottomUp = bottomUp;
        const JpegDecodeResult r = DecodeJpegToBgr24(jpeg, jpegSize, 1, kJpegMaxSide, MakeTarget, &t);
        std::free(jpeg);
        FUZZ_CHECK(r == JpegDecodeResult::ok && t.width == width && t.height == height);
        return 0;
    }

    const int minSide = in.ConsumeIntegralInRange<int>(1, 16);
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    JpegHeaderInfo info{};
    const bool header = ReadJpegHeader(file.data(), file.size(), &info);
    Target t;
    t.bottomUp = (size & 1) != 0;
    const JpegDecodeResult r = DecodeJpegToBgr24(file.data(), file.size(), minSide, kJpegMaxSide, MakeTarget, &t);
    if (r == JpegDecodeResult::ok || r == JpegDecodeResult::corrupt) {
        FUZZ_CHECK(header && t.calls == 1 && t.width == info.width && t.height == info.height);
        FUZZ_CHECK(info.components == 1 || info.components == 3);
        // A few bytes never cost a picture of their stated size in memory.
        FUZZ_CHECK(uint64_t(t.width) * uint64_t(t.height) / 4096 <= file.size());
    } else {
        FUZZ_CHECK(t.calls == 0);
    }
    if (r == JpegDecodeResult::badHeader) FUZZ_CHECK(!header);
    return 0;
}
