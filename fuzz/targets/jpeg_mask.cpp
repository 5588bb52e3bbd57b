// The frames a masked camera hands to its recording and event library,
// from any bytes a camera may send, and the mark the player reads back.
// Properties: a mark found can be taken out, and nothing else goes with
// it; a frame that decodes and is masked decodes again, at its size, and
// carries the mark of the zones it got.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/calib/mask_zones.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/jpeg_mask.h"
#include "fuzz/support/fuzz_check.h"

namespace {

// Pictures of up to this side are masked (a camera frame's work, bounded).
constexpr int kMaxSide = 1024;

struct Target {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, stride = 0;
};

bool MakeTarget(void* context, int width, int height, JpegRowTarget* out) {
    auto* t = static_cast<Target*>(context);
    t->width = width;
    t->height = height;
    // Rows padded to 4 bytes, as a view's frames are.
    t->stride = (3 * width + 3) & ~3;
    t->pixels.assign(static_cast<size_t>(t->stride) * static_cast<size_t>(height), 0);
    out->rows = t->pixels.data();
    out->stride = t->stride;
    out->bottomUp = true;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The mark, in any bytes.
    RecordedMaskMark mark{};
    const bool marked = FindRecordedMask(data, size, &mark);
    std::vector<uint8_t> stripped(size);
    const size_t strippedSize = StripRecordedMask(data, size, stripped.data());
    if (marked) {
        FUZZ_CHECK(strippedSize > 0 && strippedSize <= size - kRecordedMaskSegmentSize);
        FUZZ_CHECK(!FindRecordedMask(stripped.data(), strippedSize, nullptr));
        FUZZ_CHECK((size - strippedSize) % kRecordedMaskSegmentSize == 0);
    } else {
        FUZZ_CHECK(strippedSize == 0);
    }

    // The zones come from the input's last bytes, the frame is all of it.
    if (size < 8) return 0;
    Target t;
    if (DecodeJpegToBgr24(data, size, 1, kMaxSide, MakeTarget, &t) != JpegDecodeResult::ok) return 0;
    MaskZoneState zones{};
    const uint8_t choice = data[size - 1];
    zones.type = 1 | (choice & 0xE);  // mask on, colour and strength from the input
    LayoutMaskGrid(zones, t.width, t.height);
    for (int n = 0; n < kMaskCellCount; ++n) zones.cells[n] = (data[(n * 7 + choice) % size] & 3) == 0;
    ApplyMaskGrid(zones, zones.cells, t.pixels.data(), t.width, t.height, zones.stride);
    uint8_t packed[kMaskPackedBytes];
    PackMaskCells(zones.cells, packed);

    JpegMasker masker;
    const bool made = masker.Mask(data, size, PicturePixels{t.pixels.data(), t.stride, true, t.width, t.height},
                                  PictureZones{t.width, t.height, zones.columnWidths, zones.rowHeights, zones.cells},
                                  zones.type, packed);
    if (!made) return 0;
    Target back;
    FUZZ_CHECK(DecodeJpegToBgr24(masker.data(), masker.size(), 1, kMaxSide, MakeTarget, &back) ==
               JpegDecodeResult::ok);
    FUZZ_CHECK(back.width == t.width && back.height == t.height);
    RecordedMaskMark got{};
    FUZZ_CHECK(FindRecordedMask(masker.data(), masker.size(), &got));
    FUZZ_CHECK(got.type == zones.type && std::memcmp(got.cells, packed, sizeof packed) == 0);
    return 0;
}
