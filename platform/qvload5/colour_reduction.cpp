/*
 * Turns a 24-bit picture, stored blue, green, red per pixel, into one of 1, 4 or 8 bits per pixel
 * with a palette. ReduceColours first tries FewColours, which keeps the picture's own colours when
 * they fit. Failing that, 1 bit maps brightness to black or white. For 4 or 8 bits it builds a
 * 32×32×32 histogram of Bin, splits it into boxes with MedianCut and maps each bin to the Nearest
 * palette colour, so each pixel is looked up through its bin.
 */
#include "platform/qvload5/colour_reduction.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Packs the three bytes into the low 24 bits, so 0xFFFFFFFF can never be a key and serves as "none
// yet".
uint32_t Key(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// The picture's own colours when there are at most `limit` of them.
bool FewColours(const RasterImage& source, size_t limit, std::unordered_map<uint32_t, int>* index,
                std::vector<PaletteColor>* palette) {
    uint32_t last = 0xFFFFFFFFu;  // neighbours are mostly alike: skip the lookup
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* row = source.Row(y);
        for (int x = 0; x < source.width; ++x) {
            const uint32_t key = Key(row + 3 * x);
            if (key == last) continue;
            last = key;
            if (index->count(key)) continue;
            // Colours enter the palette in scan order, row 0 first. With limit 16, the 17th
            // distinct colour returns false, leaving index and palette partly filled.
            if (index->size() == limit) return false;
            (*index)[key] = static_cast<int>(palette->size());
            palette->push_back(PaletteColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
    }
    return true;
}

// Median cut over a histogram of 5 bits per channel.
constexpr int kBins = 32 * 32 * 32;

// Keeps the top 5 bits of each byte: red (p[2]) in bits 10..14, green in 5..9, blue in 0..4. Blue
// 255, green 8, red 16 give 2<<10 | 1<<5 | 31 = 2111.
int BinOf(const uint8_t* p) {
    return (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3);
}

struct Bin {
    uint64_t count = 0;
    uint64_t sum[3] = {0, 0, 0};  // blue, green, red
};

struct Box {
    std::vector<int> bins;  // occupied bins in this box
    uint64_t count = 0;
};

int Axis(int bin, int axis) {  // 0 red, 1 green, 2 blue, each 0..31
    return axis == 0 ? bin >> 10 : axis == 1 ? (bin >> 5) & 31 : bin & 31;
}

// The longest side of a box and its length.
int LongestAxis(const Box& box, int* length) {
    // Strict > keeps the earlier axis on a tie, so red wins over green and green over blue. length
    // starts at -1 so that a box of equal bins still reports axis 0 with length 0.
    int best = 0;
    *length = -1;
    for (int axis = 0; axis < 3; ++axis) {
        int lo = 31, hi = 0;
        for (int b : box.bins) {
            lo = std::min(lo, Axis(b, axis));
            hi = std::max(hi, Axis(b, axis));
        }
        if (hi - lo > *length) {
            *length = hi - lo;
            best = axis;
        }
    }
    return best;
}

std::vector<PaletteColor> MedianCut(const std::vector<Bin>& bins, size_t colours) {
    std::vector<Box> boxes(1);
    for (int b = 0; b < kBins; ++b)
        if (bins[b].count) {
            boxes[0].bins.push_back(b);
            boxes[0].count += bins[b].count;
        }
    while (boxes.size() < colours) {
        // Split the box with the longest side, weighted by its pixels.
        int pick = -1;
        uint64_t bestScore = 0;
        int pickAxis = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].bins.size() < 2) continue;
            int length;
            const int axis = LongestAxis(boxes[i], &length);
            // The +1 on both factors lets a box with a zero side or zero count still score. A box
            // of 1 pixel with side 31 scores 32 × 2 = 64 and loses to one of 100 pixels with side
            // 3, which scores 4 × 101 = 404.
            const uint64_t score = static_cast<uint64_t>(length + 1) * (boxes[i].count + 1);
            if (pick < 0 || score > bestScore) {
                pick = static_cast<int>(i);
                bestScore = score;
                pickAxis = axis;
            }
        }
        // No box has two bins left to split, so the palette ends shorter than colours.
        if (pick < 0) break;
        Box& box = boxes[static_cast<size_t>(pick)];
        // Orders by the chosen axis only; bins equal on it may land on either side of the cut.
        std::sort(box.bins.begin(), box.bins.end(),
                  [&](int a, int b) { return Axis(a, pickAxis) < Axis(b, pickAxis); });
        uint64_t half = 0;
        // cut stops at the first bin where the running pixel count reaches half the box. Counts 8,
        // 1, 1 stop at once, since 8 ≥ 10/2, leaving the first bin below and two bins above.
        size_t cut = 0;
        while (cut + 1 < box.bins.size() && (half += bins[box.bins[cut]].count) < box.count / 2) ++cut;
        Box upper;
        upper.bins.assign(box.bins.begin() + static_cast<ptrdiff_t>(cut) + 1, box.bins.end());
        box.bins.resize(cut + 1);
        // Both halves' counts are summed again from their bins rather than derived from half.
        box.count = 0;
        for (int b : box.bins) box.count += bins[b].count;
        for (int b : upper.bins) upper.count += bins[b].count;
        boxes.push_back(std::move(upper));
    }
    std::vector<PaletteColor> palette;
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (int b : box.bins)
            for (int c = 0; c < 3; ++c) sum[c] += bins[b].sum[c];
        // Each palette colour is its box's pixel mean, rounded to nearest; max guards the division
        // for a box with no pixels.
        const uint64_t n = std::max<uint64_t>(box.count, 1);
        palette.push_back(PaletteColor{static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                                       static_cast<uint8_t>((sum[2] + n / 2) / n)});
    }
    return palette;
}

int Nearest(const std::vector<PaletteColor>& palette, int blue, int green, int red) {
    int best = 0;
    // Squared distance over the three components; ties keep the lower index. The start value
    // exceeds the largest possible distance, 3 × 255² = 195075.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int db = blue - palette[i].blue, dg = green - palette[i].green, dr = red - palette[i].red;
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

bool ReduceColours(const RasterImage& source, int bits, RasterImage* result) {
    // Only 24-bit sources and 1, 4 or 8 output bits are accepted, so colours is 2, 16 or 256.
    if (source.bitsPerPixel != 24 || (bits != 1 && bits != 4 && bits != 8)) return false;
    if (!AllocateRaster(result, source.width, source.height, bits)) return false;
    const size_t colours = size_t{1} << bits;

    std::unordered_map<uint32_t, int> exact;
    std::vector<PaletteColor> palette;
    // Here exact holds every colour of the picture, so exact[key] below always finds an entry. The
    // palette may be shorter than colours.
    if (FewColours(source, colours, &exact, &palette)) {
        result->palette = palette;
        // Same run cache as FewColours: a run of equal pixels costs one map lookup.
        uint32_t lastKey = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (int y = 0; y < source.height; ++y) {
            const uint8_t* row = source.Row(y);
            uint8_t* out = result->Row(y);
            for (int x = 0; x < source.width; ++x) {
                const uint32_t key = Key(row + 3 * x);
                if (key != lastKey) {
                    lastKey = key;
                    lastIndex = exact[key];
                }
                SetIndexAt(out, x, bits, lastIndex);
            }
        }
        return true;
    }

    if (bits == 1) {
        result->palette = {PaletteColor{0, 0, 0}, PaletteColor{255, 255, 255}};
        for (int y = 0; y < source.height; ++y) {
            const uint8_t* row = source.Row(y);
            uint8_t* out = result->Row(y);
            for (int x = 0; x < source.width; ++x) {
                const uint8_t* p = row + 3 * x;
                // Integer weights 0.114, 0.587 and 0.299 on blue, green and red. Pure red (0, 0,
                // 255) gives 76 and turns black; white gives 255 and stays white.
                const int luma = (114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000;
                SetIndexAt(out, x, 1, luma >= 128 ? 1 : 0);
            }
        }
        return true;
    }

    std::vector<Bin> bins(kBins);
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* row = source.Row(y);
        for (int x = 0; x < source.width; ++x) {
            Bin& bin = bins[BinOf(row + 3 * x)];
            ++bin.count;
            for (int c = 0; c < 3; ++c) bin.sum[c] += row[3 * x + c];
        }
    }
    result->palette = MedianCut(bins, colours);
    // Every occupied bin maps to the palette colour nearest its mean.
    std::vector<uint8_t> binIndex(kBins, 0);
    for (int b = 0; b < kBins; ++b) {
        if (!bins[b].count) continue;
        const uint64_t n = bins[b].count;
        // The bin's mean is truncated, not rounded, before the search. All pixels of one bin take
        // the same index, even where another palette colour lies nearer to a single pixel.
        binIndex[b] = static_cast<uint8_t>(Nearest(result->palette, static_cast<int>(bins[b].sum[0] / n),
                                                    static_cast<int>(bins[b].sum[1] / n),
                                                    static_cast<int>(bins[b].sum[2] / n)));
    }
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* row = source.Row(y);
        uint8_t* out = result->Row(y);
        for (int x = 0; x < source.width; ++x) SetIndexAt(out, x, bits, binIndex[BinOf(row + 3 * x)]);
    }
    return true;
}
