/*
 * Decodes Truevision TGA data into a RasterImage and encodes a RasterImage as uncompressed TGA.
 * ReadTga validates the 18-byte header, skips the image ID, builds the palette from the colour map
 * or a grey ramp, then pulls pixels one at a time from TgaPixels. Each pixel goes into the row and
 * column the descriptor's order bits name. WriteTga writes a colour map plus one index byte per
 * pixel for indexed images, or raw blue-green-red bytes for 24-bit ones, bottom row first.
 */
#include "platform/qvload5/tga_format.h"

#include "imagelib/byte_reader.h"

namespace {

constexpr size_t kHeaderSize = 18;

// Pixels of the file in file order, plain or run-length packets (which may
// run on from one row into the next).
class TgaPixels {
public:
    TgaPixels(const ByteReader& r, size_t start, int pixelBytes, bool packed)
        : r_(r), at_(start), bytes_(static_cast<size_t>(pixelBytes)), packed_(packed) {}

    // Address of the next pixel's bytes, or null past the data.
    const uint8_t* Next() {
        if (!packed_) {
            const uint8_t* p = r_.Span(at_, bytes_);
            at_ += bytes_;
            return p;
        }
        // Run state lives in the object rather than per row, so a run begun near a row's end keeps
        // feeding the next row. The header's low seven bits give a count of 1 to 128 (0x83 means
        // four pixels). The high bit says whether one stored pixel repeats, with its address kept
        // in current_, or that many raw pixels follow.
        if (left_ == 0) {
            if (!r_.Has(at_, 1)) return nullptr;
            const uint8_t h = r_.Byte(at_++);
            left_ = (h & 0x7F) + 1;
            repeat_ = (h & 0x80) != 0;
            if (repeat_) {
                current_ = r_.Span(at_, bytes_);
                at_ += bytes_;
            }
        }
        --left_;
        if (repeat_) return current_;
        const uint8_t* p = r_.Span(at_, bytes_);
        at_ += bytes_;
        return p;
    }

private:
    const ByteReader& r_;
    size_t at_;
    size_t bytes_;
    bool packed_;
    int left_ = 0;
    bool repeat_ = false;
    const uint8_t* current_ = nullptr;
};

// Takes blue-green-red from a 15/16-bit little-endian word with blue in the low five bits, or else
// from the first three bytes, ignoring a fourth. Five-bit fields are scaled with rounding: 31
// gives (7905+15)/31 = 255, and 16 gives 4095/31 = 132.
PaletteColor ColorOf(const uint8_t* p, int bits) {
    if (bits == 15 || bits == 16) {
        const int v = p[0] | p[1] << 8;
        auto scale = [](int five) { return static_cast<uint8_t>((five * 255 + 15) / 31); };
        return PaletteColor{scale(v & 31), scale((v >> 5) & 31), scale((v >> 10) & 31)};
    }
    return PaletteColor{p[0], p[1], p[2]};
}

}  // namespace

bool ReadTga(const uint8_t* data, size_t size, RasterImage* image) {
    ByteReader r(data, size);
    if (!r.Has(0, kHeaderSize)) return false;
    const int idLength = r.Byte(0);
    const int mapType = r.Byte(1);
    const int type = r.Byte(2);
    const int mapFirst = r.WordLE(3);
    const int mapLength = r.WordLE(5);
    const int mapBits = r.Byte(7);
    const int width = r.WordLE(12);
    const int height = r.WordLE(14);
    const int pixelBits = r.Byte(16);
    const int descriptor = r.Byte(17);
    // Bit 3 of the type marks run-length packing, and clearing it leaves the kind. The second test
    // rejects any bit but 0, 1 and 3, so only types 1-3 and 9-11 pass.
    const int kind = type & ~8;  // 1 colour-mapped, 2 true colour, 3 grey
    const bool packed = (type & 8) != 0;
    if ((kind != 1 && kind != 2 && kind != 3) || (type & ~11) != 0 || mapType > 1) return false;
    if (!RasterSizeAllowed(width, height)) return false;

    // A 15-bit entry still takes two bytes. A colour map in a true-colour or grey file is skipped
    // by the same size, since the pixels start after it.
    const int mapEntryBytes = (mapBits + 7) / 8;
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    const size_t mapAt = kHeaderSize + static_cast<size_t>(idLength);
    const size_t mapBytes = mapType == 1 ? static_cast<size_t>(mapLength) * mapEntryBytes : 0;
    if (!r.Has(mapAt, mapBytes)) return false;

    int outBits;
    if (kind == 1) {
        if (mapType != 1 || pixelBits != 8) return false;
        outBits = 8;
    } else if (kind == 3) {
        if (pixelBits != 8) return false;
        outBits = 8;
    } else {
        if (pixelBits != 15 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32) return false;
        outBits = 24;
    }
    if (!AllocateRaster(image, width, height, outBits)) return false;
    if (kind == 1) {
        // Indices can reach all 256 slots. Slots below mapFirst or past the map stay black, and
        // entries that would land past 255 are dropped, so mapFirst 250 with 10 entries fills only
        // 250 to 255.
        image->palette.assign(256, PaletteColor{0, 0, 0});
        for (int i = 0; i < mapLength && mapFirst + i < 256; ++i)
            image->palette[mapFirst + i] = ColorOf(r.Span(mapAt + static_cast<size_t>(i) * mapEntryBytes, mapEntryBytes), mapBits);
    } else if (kind == 3) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            image->palette.push_back(PaletteColor{v, v, v});
        }
    }

    // Without bit 5 the file stores the bottom row first, so file row 0 lands in image row
    // height-1. Bit 4 mirrors each row.
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightFirst = (descriptor & 0x10) != 0;
    TgaPixels pixels(r, mapAt + mapBytes, (pixelBits + 7) / 8, packed);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        uint8_t* row = image->Row(topFirst ? fileRow : height - 1 - fileRow);
        for (int i = 0; i < width; ++i) {
            const uint8_t* p = pixels.Next();
            if (!p) return false;
            const int x = rightFirst ? width - 1 - i : i;
            if (outBits == 8) {
                row[x] = p[0];
            } else {
                const PaletteColor c = ColorOf(p, pixelBits);
                row[3 * x] = c.blue;
                row[3 * x + 1] = c.green;
                row[3 * x + 2] = c.red;
            }
        }
    }
    return true;
}

// The header's size fields are 16 bits wide. Indexed images need 1 to 256 palette entries, to
// match the single index byte written per pixel.
bool WriteTga(const RasterImage& image, std::vector<uint8_t>* out) {
    const int w = image.width;
    const int h = image.height;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    const bool mapped = image.bitsPerPixel != 24;
    if (mapped && (image.palette.empty() || image.palette.size() > 256)) return false;
    out->assign(kHeaderSize, 0);
    (*out)[1] = mapped ? 1 : 0;
    (*out)[2] = mapped ? 1 : 2;
    // Bytes 3-4 (first map entry) stay 0, so indices address the palette directly. Descriptor byte
    // 17 stays 0, meaning bottom-up and left to right.
    if (mapped) {
        (*out)[5] = static_cast<uint8_t>(image.palette.size());
        (*out)[6] = static_cast<uint8_t>(image.palette.size() >> 8);
        (*out)[7] = 24;
    }
    (*out)[12] = static_cast<uint8_t>(w);
    (*out)[13] = static_cast<uint8_t>(w >> 8);
    (*out)[14] = static_cast<uint8_t>(h);
    (*out)[15] = static_cast<uint8_t>(h >> 8);
    (*out)[16] = mapped ? 8 : 24;
    for (const PaletteColor& c : mapped ? image.palette : std::vector<PaletteColor>()) {
        out->push_back(c.blue);
        out->push_back(c.green);
        out->push_back(c.red);
    }
    // The 24-bit copy takes w*3 bytes, dropping each row's padding to four bytes. Indexed rows
    // widen every 1- or 4-bit index to its own byte, so a 1-bit row starting 0x80 becomes indices
    // 1, 0, 0, ...
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* row = image.Row(y);
        if (!mapped) {
            out->insert(out->end(), row, row + static_cast<size_t>(w) * 3);
        } else {
            for (int x = 0; x < w; ++x) out->push_back(static_cast<uint8_t>(IndexAt(row, x, image.bitsPerPixel)));
        }
    }
    return true;
}
