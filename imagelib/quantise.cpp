/*
 * Reduces packed red, green, blue pixels to a palette using a six-level colour tree whose 32768
 * leaves are cells of the top five bits of each channel. Run drives one pass in a fixed order. It
 * builds the lookup tables and a histogram of the leaves, then a min-heap of occupied cubes keyed
 * by subtree pixel count. It folds the smallest cube into its parent until few enough colour cubes
 * remain, and numbers the palette by a tree walk. Pixels are then mapped either through a per-leaf
 * lookup or by serpentine error diffusion. The tree lives in one zeroed array, split into
 * per-level slices that all these steps share.
 */
#include "imagelib/quantise.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace qvdib {

namespace {

constexpr int kLevels = 6;
constexpr int kLeafLevel = kLevels - 1;
constexpr int kLeafCount = 1 << (3 * kLeafLevel);  // 32768: 5 bits per channel
// Level L holds 8^L cubes, so the whole tree needs 1 + 8 + 64 + 512 + 4096 + 32768 = 37449 cubes.
constexpr int kCubeCount = 1 + 8 + 64 + 512 + 4096 + kLeafCount;

// Folding adds a child's sums and count into its parent, so count != 0 marks a cube that is a
// palette colour. pixelsInSubtree, the heap key, is set only while the heap is built and does not
// change during folding.
struct ColorCube {
    // Sums are 64-bit: 32-bit sums overflow for pictures above 16 million
    // pixels of one colour cell.
    uint64_t red, green, blue;
    uint32_t count;            // pixels merged into this cube (a colour when non-zero)
    uint32_t pixelsInSubtree;  // all pixels below, fixed once the tree is built
    uint8_t children;          // bit n: child n linked
    // Set by AssignPalette and read only for cubes whose count is non-zero.
    uint8_t paletteIndex;
};

// Names a cube by level and index within that level; 16 bits hold the largest leaf index, 32767.
struct HeapEntry {
    uint8_t level;
    uint16_t index;
};

template <typename T>
std::unique_ptr<T[]> AllocateArray(size_t n) {
    // The trailing () value-initialises, so every cube starts with zero sums, counts and links;
    // nothrow turns a failed allocation into a null pointer that callers test.
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

class Quantiser {
public:
    bool Run(const uint8_t* rgb, uint8_t* out, int width, int height, int colors, bool dither,
             uint8_t* palette);

private:
    ColorCube& Cube(int level, uint32_t index) { return level_[level][index]; }
    // ORing the three spread tables gives the pixel's 15-bit interleaved leaf index.
    uint32_t LeafOf(const uint8_t* p) const { return redBits_[p[0]] | greenBits_[p[1]] | blueBits_[p[2]]; }
    // A parent that takes over a heap slot is ranked by every pixel below it, not just by what has
    // been folded into it so far.
    uint32_t Key(HeapEntry e) { return Cube(e.level, e.index).pixelsInSubtree; }
    // Each difference lies in -255..255, hence the +255 offset into the 511 squares.
    int Distance(int r1, int g1, int b1, int r2, int g2, int b2) const {
        return squares_[r1 - r2 + 255] + squares_[g1 - g2 + 255] + squares_[b1 - b2 + 255];
    }

    void BuildTables();
    void Histogram(const uint8_t* rgb, size_t pixels);
    void BuildHeap();
    void SiftDown(int position);
    void Reduce(int colors);
    void AssignPalette(int level, uint32_t index);
    void NearestInSubtree(int level, uint32_t index, int r, int g, int b, int* best, int* bestIndex);
    void MapWithoutDither(const uint8_t* rgb, uint8_t* out, size_t pixels);
    bool MapWithDither(const uint8_t* rgb, uint8_t* out, int width, int height);

    std::unique_ptr<ColorCube[]> cubes_;
    ColorCube* level_[kLevels];
    std::unique_ptr<HeapEntry[]> heap_;  // positions 1..heapSize_
    int heapSize_ = 0;
    uint32_t redBits_[256], greenBits_[256], blueBits_[256];
    int squares_[511];
    int paletteRed_[256], paletteGreen_[256], paletteBlue_[256];
    int paletteSize_ = 0;
};

void Quantiser::BuildTables() {
    // Bit b (7..3) of red, green and blue lands in index bits 3(b-3)+2, +1, +0:
    // the top bits choose the child of the root, the next bits the grandchild.
    for (int v = 0; v < 256; ++v) {
        // Example: red 200 is binary 11001000; its bits 7, 6 and 3 land at index bits 14, 11 and
        // 2, so redBits_[200] is 18436.
        uint32_t r = 0, g = 0, b = 0;
        for (int bit = 3; bit <= 7; ++bit) {
            const uint32_t set = (v >> bit) & 1;
            const int at = 3 * (bit - 3);
            r |= set << (at + 2);
            g |= set << (at + 1);
            b |= set << at;
        }
        redBits_[v] = r;
        greenBits_[v] = g;
        blueBits_[v] = b;
    }
    for (int d = -255; d <= 255; ++d) squares_[d + 255] = d * d;
}

void Quantiser::Histogram(const uint8_t* rgb, size_t pixels) {
    ColorCube* leaves = level_[kLeafLevel];
    for (size_t i = 0; i < pixels; ++i, rgb += 3) {
        // Pixels are read three bytes at a time with no row padding; an empty image leaves every
        // leaf empty.
        ColorCube& c = leaves[LeafOf(rgb)];
        c.red += rgb[0];
        c.green += rgb[1];
        c.blue += rgb[2];
        ++c.count;
    }
}

void Quantiser::BuildHeap() {
    for (uint32_t i = 0; i < kLeafCount; ++i) {
        ColorCube& leaf = Cube(kLeafLevel, i);
        if (leaf.count == 0) continue;
        // The heap is 1-based, so the children of position k sit at 2k and 2k+1.
        heap_[++heapSize_] = HeapEntry{kLeafLevel, static_cast<uint16_t>(i)};
        leaf.pixelsInSubtree = leaf.count;
        uint32_t index = i;
        // At each step the low three bits of the index are the child number within the parent, and
        // shifting them off gives the parent's index one level up.
        for (int level = kLeafLevel - 1; level >= 0; --level) {
            const uint32_t child = index & 7;
            index >>= 3;
            ColorCube& parent = Cube(level, index);
            parent.pixelsInSubtree += leaf.count;
            parent.children |= static_cast<uint8_t>(1u << child);
        }
    }
    // Bottom-up heapify: sifting from the last position down to 1 leaves the smallest subtree
    // count at position 1.
    for (int k = heapSize_; k >= 1; --k) SiftDown(k);
}

void Quantiser::SiftDown(int position) {
    const HeapEntry entry = heap_[position];
    const uint32_t key = Key(entry);
    while (2 * position <= heapSize_) {
        int child = 2 * position;
        if (child < heapSize_ && Key(heap_[child + 1]) < Key(heap_[child])) ++child;
        // Only a strictly smaller child moves up, so equal keys stop the sift.
        if (!(Key(heap_[child]) < key)) break;
        heap_[position] = heap_[child];
        position = child;
    }
    heap_[position] = entry;
}

void Quantiser::Reduce(int colors) {
    // The least populated cube folds into its parent until few enough remain.
    while (heapSize_ > colors) {
        const HeapEntry top = heap_[1];
        if (top.level == 0) break;  // the root holds everything: nothing left to fold
        const HeapEntry up{static_cast<uint8_t>(top.level - 1), static_cast<uint16_t>(top.index >> 3)};
        ColorCube& child = Cube(top.level, top.index);
        ColorCube& parent = Cube(up.level, up.index);
        // A parent that is already a colour is in the heap, so the child's slot is dropped and the
        // colour count falls by one. Otherwise the parent takes the child's slot and becomes a
        // colour, the count stays the same, and the loop folds again.
        if (parent.count != 0) {
            heap_[1] = heap_[heapSize_--];
        } else {
            heap_[1] = up;
        }
        parent.red += child.red;
        parent.green += child.green;
        parent.blue += child.blue;
        parent.count += child.count;
        // The child keeps its own sums, but clearing its link bit hides it from AssignPalette and
        // from both mapping routines.
        parent.children &= static_cast<uint8_t>(~(1u << (top.index & 7)));
        SiftDown(1);
    }
}

void Quantiser::AssignPalette(int level, uint32_t index) {
    ColorCube& c = Cube(level, index);
    // Post-order, highest child first: a cube is numbered after all its linked descendants, so
    // palette order follows the tree.
    for (int child = 7; child >= 0; --child)
        if (c.children & (1u << child)) AssignPalette(level + 1, index * 8 + child);
    if (c.count == 0) return;
    const int i = paletteSize_++;
    c.paletteIndex = static_cast<uint8_t>(i);
    // Rounded mean: pixels of value 16 and 20 in one cube give (36 + 1) / 2 = 18.
    const uint64_t half = c.count / 2;
    paletteRed_[i] = static_cast<int>((c.red + half) / c.count);
    paletteGreen_[i] = static_cast<int>((c.green + half) / c.count);
    paletteBlue_[i] = static_cast<int>((c.blue + half) / c.count);
}

void Quantiser::NearestInSubtree(int level, uint32_t index, int r, int g, int b, int* best,
                                 int* bestIndex) {
    const ColorCube& c = Cube(level, index);
    // The walk follows AssignPalette's numbering order, and only a strictly smaller distance
    // replaces best, so ties go to the lowest palette index.
    for (int child = 7; child >= 0; --child)
        if (c.children & (1u << child)) NearestInSubtree(level + 1, index * 8 + child, r, g, b, best, bestIndex);
    if (c.count == 0) return;
    const int p = c.paletteIndex;
    const int d = Distance(paletteRed_[p], paletteGreen_[p], paletteBlue_[p], r, g, b);
    if (d < *best) {
        *best = d;
        *bestIndex = p;
    }
}

void Quantiser::MapWithoutDither(const uint8_t* rgb, uint8_t* out, size_t pixels) {
    // One search per occupied leaf, from the deepest cube still linked on its
    // path; every pixel then takes its leaf's answer.
    uint8_t leafIndex[kLeafCount];
    for (uint32_t i = 0; i < kLeafCount; ++i) {
        if (Cube(kLeafLevel, i).count == 0) continue;
        int level = 0;
        uint32_t index = 0;
        while (level < kLeafLevel) {
            // Takes this level's three index bits, most significant first; the walk stops at the
            // cube that absorbed the leaf's folded branch, or at the leaf itself.
            const uint32_t child = (i >> (3 * (kLeafLevel - 1 - level))) & 7;
            if (!(Cube(level, index).children & (1u << child))) break;
            index = index * 8 + child;
            ++level;
        }
        int r = 0, g = 0, b = 0;
        // Undoing the interleave gives the five-bit channel values; the search starts from the
        // centre of the 8-wide cell, so the value 1 gives 12.
        for (int bit = 0; bit < 5; ++bit) {
            r |= ((i >> (3 * bit + 2)) & 1) << bit;
            g |= ((i >> (3 * bit + 1)) & 1) << bit;
            b |= ((i >> (3 * bit)) & 1) << bit;
        }
        int best = 0x7FFFFFFF, bestIndex = 0;
        // Example: cell (1, 0, 0) folded into a parent of colour (4, 4, 0) beside a linked sibling
        // of colour (8, 8, 0). From centre (12, 4, 4) the sibling is 48 away and the parent 80, so
        // the sibling wins.
        NearestInSubtree(level, index, r * 8 + 4, g * 8 + 4, b * 8 + 4, &best, &bestIndex);
        leafIndex[i] = static_cast<uint8_t>(bestIndex);
    }
    for (size_t i = 0; i < pixels; ++i, rgb += 3) out[i] = leafIndex[LeafOf(rgb)];
}

bool Quantiser::MapWithDither(const uint8_t* rgb, uint8_t* out, int width, int height) {
    // Serpentine error diffusion: even rows left to right, odd rows right to
    // left. Each pixel's error (clamped to +-20) replaces the carried error of
    // the pixel below and is added to that of the next pixel in the row; half
    // the carried error is applied.
    struct Error {
        int16_t c[3];
    };
    const size_t span = static_cast<size_t>(width) + 2;  // one guard column each side
    // Two error rows that swap after each row, so the row just written as below becomes the
    // carried row.
    auto errors = AllocateArray<Error>(2 * span);
    auto cache = AllocateArray<int16_t>(kLeafCount);
    if (!errors || !cache) return false;
    std::fill(cache.get(), cache.get() + kLeafCount, int16_t{-1});
    Error* current = errors.get();
    Error* below = errors.get() + span;
    for (int y = 0; y < height; ++y) {
        const bool forward = (y & 1) == 0;
        const int step = forward ? 1 : -1;
        // The guards take the write one past either end of the row and are reset before each row.
        current[0] = current[span - 1] = Error{};
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            const size_t at = static_cast<size_t>(y) * width + x;
            const uint8_t* p = rgb + 3 * at;
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(p[c] + (current[x + 1].c[c] >> 1), 0, 255);
            // The cache key packs the top five bits of each channel, red highest; it is not the
            // tree's interleaved leaf index, but it spans the same 32768 values.
            const int key = (v[0] >> 3) * 1024 + (v[1] >> 3) * 32 + (v[2] >> 3);
            if (cache[key] < 0) {
                const int r = (v[0] & 0xF8) + 4, g = (v[1] & 0xF8) + 4, b = (v[2] & 0xF8) + 4;
                // 200000 exceeds the largest possible distance, 3 * 255 * 255 = 195075, and the
                // full scan with strict < picks the lowest index on ties.
                int best = 200000, bestIndex = 0;
                for (int i = 0; i < paletteSize_; ++i) {
                    const int d = Distance(paletteRed_[i], paletteGreen_[i], paletteBlue_[i], r, g, b);
                    if (d < best) {
                        best = d;
                        bestIndex = i;
                    }
                }
                cache[key] = static_cast<int16_t>(bestIndex);
            }
            const int index = cache[key];
            out[at] = static_cast<uint8_t>(index);
            const int chosen[3] = {paletteRed_[index], paletteGreen_[index], paletteBlue_[index]};
            for (int c = 0; c < 3; ++c) {
                const int16_t e = static_cast<int16_t>(std::clamp(v[c] - chosen[c], -20, 20));
                // Overwriting is enough here because every column is written before the swap; the
                // next pixel along the row accumulates instead.
                below[x + 1].c[c] = e;
                current[x + 1 + step].c[c] = static_cast<int16_t>(current[x + 1 + step].c[c] + e);
            }
        }
        std::swap(current, below);
    }
    return true;
}

bool Quantiser::Run(const uint8_t* rgb, uint8_t* out, int width, int height, int colors,
                    bool dither, uint8_t* palette) {
    // So 0 or negative requests give one colour and anything above 256 gives 256.
    colors = std::clamp(colors, 1, 256);
    BuildTables();
    cubes_ = AllocateArray<ColorCube>(kCubeCount);
    // One more than the leaf count because the heap is 1-based and every occupied leaf can enter
    // it.
    heap_ = AllocateArray<HeapEntry>(kLeafCount + 1);
    if (!cubes_ || !heap_) return false;
    ColorCube* next = cubes_.get();
    for (int level = 0; level < kLevels; ++level) {
        level_[level] = next;
        // Level slices follow each other: 1 cube, then 8, then 64, and so on.
        next += size_t{1} << (3 * level);
    }
    // Multiplying in size_t avoids an int overflow of width * height.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    Histogram(rgb, pixels);
    BuildHeap();
    Reduce(colors);
    // Must follow Reduce, so that numbering sees only the surviving colour cubes; both mappers
    // read the palette it fills.
    AssignPalette(0, 0);
    if (dither) {
        if (!MapWithDither(rgb, out, width, height)) return false;
    } else {
        MapWithoutDither(rgb, out, pixels);
    }
    // Entries past paletteSize_ stay zero; in the planar layout green starts at 256 and blue at
    // 512.
    std::memset(palette, 0, 768);
    for (int i = 0; i < paletteSize_; ++i) {
        palette[i] = static_cast<uint8_t>(paletteRed_[i]);
        palette[256 + i] = static_cast<uint8_t>(paletteGreen_[i]);
        palette[512 + i] = static_cast<uint8_t>(paletteBlue_[i]);
    }
    return true;
}

}  // namespace

bool QuantiseColors(const uint8_t* rgb, uint8_t* indices, int width, int height, int colors,
                    bool dither, uint8_t* palette) {
    // Negative sizes are refused; zero sizes run through and leave an all-zero palette.
    if (width < 0 || height < 0) return false;
    std::unique_ptr<Quantiser> q(new (std::nothrow) Quantiser);
    // A failed allocation of the quantiser returns false, just as a failure inside Run does.
    return q && q->Run(rgb, indices, width, height, colors, dither, palette);
}

}  // namespace qvdib
