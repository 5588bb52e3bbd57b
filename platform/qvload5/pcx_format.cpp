/*
 * Reads and writes PCX pictures held in memory. ReadPcx checks the 128-byte header and picks an
 * output depth from the bits per plane and the plane count. It unpacks each scan line through
 * PcxRuns, whose run state carries from one line to the next, then rebuilds each raster row from
 * the line's planes. It takes the palette from the header or from the block after the pixels.
 * WritePcx works the other way: it splits each row into planes padded to an even byte count, packs
 * them with EncodeLine, and for 8 bits appends the palette mark and 768 palette bytes.
 */
#include "platform/qvload5/pcx_format.h"

#include <algorithm>

#include "imagelib/byte_reader.h"

namespace {

// Pixel data always starts at this offset, and the header's 16-entry palette lies at offsets 16 to
// 63.
constexpr size_t kHeaderSize = 128;
constexpr uint8_t kPaletteMark = 0x0C;

// Run-length decoding that carries runs across lines, as some writers do.
class PcxRuns {
public:
    // Decoding starts at start. The reader is held by reference, so it must outlive this object.
    PcxRuns(const ByteReader& reader, size_t start) : r_(reader), at_(start) {}

    // Fills count bytes, first finishing any run left over from the last call, so a run that began
    // at the end of one line keeps feeding the next. Returns false as soon as the data ends,
    // whether at a count byte or at the value after it.
    bool Line(uint8_t* out, size_t count) {
        size_t i = 0;
        while (i < count) {
            if (left_ == 0) {
                if (!r_.Has(at_, 1)) return false;
                const uint8_t c = r_.Byte(at_++);
                // A byte with both top bits set is a count (its low six bits, 0 to 63) followed by
                // the value to repeat; e.g. 0xC3 0x07 gives three 7s. Any other byte stands for
                // one pixel byte.
                if ((c & 0xC0) == 0xC0) {
                    if (!r_.Has(at_, 1)) return false;
                    left_ = c & 0x3F;  // may be 0: an empty run
                    value_ = r_.Byte(at_++);
                    // Loops back instead of writing, so a count of 0 writes nothing and the next
                    // byte is read.
                    continue;
                }
                left_ = 1;
                value_ = c;
            }
            out[i++] = value_;
            --left_;
        }
        return true;
    }

    // Offset of the first byte not yet consumed. After the last line, this is where an 8-bit
    // palette written right after the pixels begins.
    size_t Position() const { return at_; }

private:
    const ByteReader& r_;
    size_t at_;
    // Bytes still owed by the current run; kept between Line calls.
    int left_ = 0;
    uint8_t value_ = 0;
};

// Reads entry index of the 16-colour header palette, three bytes each from offset 16; e.g. index 1
// reads bytes 19 to 21. The file order is reversed into PaletteColor, matching WritePcx, which
// stores .red, .green, .blue at 16 + 3i onward.
PaletteColor HeaderColor(const ByteReader& r, int index) {
    const size_t at = 16 + 3 * static_cast<size_t>(index);
    return PaletteColor{r.Byte(at + 2), r.Byte(at + 1), r.Byte(at)};
}

}  // namespace

bool ReadPcx(const uint8_t* data, size_t size, RasterImage* image) {
    ByteReader r(data, size);
    // Rejects data too short for a header, with a first byte other than 0x0A, or with an encoding
    // byte other than 1 (run-length).
    if (!r.Has(0, kHeaderSize) || r.Byte(0) != 0x0A || r.Byte(2) != 1) return false;
    const int bits = r.Byte(3);
    const int planes = r.Byte(65);
    // The window corners are xmin at 4, ymin at 6, xmax at 8 and ymax at 10. The difference is
    // taken in 64 bits, so xmin 0 with xmax 65535 gives 65536 without wrapping, and xmin above
    // xmax gives zero or less for RasterSizeAllowed to judge.
    const int64_t width = static_cast<int64_t>(r.WordLE(8)) - r.WordLE(4) + 1;
    const int64_t height = static_cast<int64_t>(r.WordLE(10)) - r.WordLE(6) + 1;
    const size_t lineBytes = r.WordLE(66);
    if (!RasterSizeAllowed(width, height)) return false;

    int outBits;
    // One-bit data gives 1 bit for one plane and 4 bits for two to four planes, with the index
    // built from the plane bits. One plane of 4 or 8 bits is copied as it is. Three or four 8-bit
    // planes give 24 bits; a fourth plane is decoded but not used. Any other layout fails.
    if (bits == 1 && planes >= 1 && planes <= 4) outBits = planes == 1 ? 1 : 4;
    else if (bits == 4 && planes == 1) outBits = 4;
    else if (bits == 8 && planes == 1) outBits = 8;
    else if (bits == 8 && (planes == 3 || planes == 4)) outBits = 24;
    else return false;
    // These casts rely on RasterSizeAllowed having accepted both sizes.
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Each plane's line must hold at least the packed width, e.g. 30 pixels at 8 bits need 30
    // bytes, so the reads below stay inside one plane.
    if (lineBytes < (static_cast<size_t>(w) * bits + 7) / 8) return false;
    if (!AllocateRaster(image, w, h, outBits)) return false;

    // One scan line holds every plane in turn, each lineBytes long, so plane p starts at p *
    // lineBytes.
    std::vector<uint8_t> line(lineBytes * static_cast<size_t>(planes));
    PcxRuns runs(r, kHeaderSize);
    for (int y = 0; y < h; ++y) {
        if (!runs.Line(line.data(), line.size())) return false;
        uint8_t* row = image->Row(y);
        if (outBits == 24) {
            for (int x = 0; x < w; ++x) {
                // Plane 0 goes to the row's third byte and plane 2 to its first, so the row comes
                // out blue, green, red.
                row[3 * x + 2] = line[x];
                row[3 * x + 1] = line[lineBytes + x];
                row[3 * x] = line[2 * lineBytes + x];
            }
        } else if (bits == 1 && planes > 1) {
            for (int x = 0; x < w; ++x) {
                int index = 0;
                // Bit p of the index comes from plane p: bits 1, 0, 1, 1 in planes 0 to 3 give 1 +
                // 4 + 8 = 13.
                for (int p = 0; p < planes; ++p) index |= IndexAt(&line[p * lineBytes], x, 1) << p;
                SetIndexAt(row, x, 4, index);
            }
        } else {
            // A single plane is already in the raster's packed layout. Only the bytes the width
            // needs are copied, and the line padding is dropped.
            std::copy(line.begin(), line.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(w) * bits + 7) / 8), row);
        }
    }

    if (outBits == 1) {
        PaletteColor c0 = HeaderColor(r, 0);
        PaletteColor c1 = HeaderColor(r, 1);
        if (c0 == c1) {  // no palette stored: plain black and white
            c0 = {0, 0, 0};
            c1 = {255, 255, 255};
        }
        image->palette = {c0, c1};
    } else if (outBits == 4) {
        // Four-bit pictures, planar or not, take all 16 header entries.
        for (int i = 0; i < 16; ++i) image->palette.push_back(HeaderColor(r, i));
    } else if (outBits == 8) {
        // The palette follows the pixels; with bytes appended to the file
        // (a settings trailer) it is not the file's last 769 bytes.
        size_t at = runs.Position();
        // The reader looks right after the pixel data first. Only when no mark is there does it
        // fall back to the last 769 bytes (the mark plus 256 three-byte entries). With 2993
        // trailer bytes appended, the first look finds the palette.
        if (!(r.Has(at, 769) && r.Byte(at) == kPaletteMark)) at = size >= 769 ? size - 769 : size;
        // When neither place holds a mark, a grey ramp is built, so index i shows as grey level i.
        if (r.Has(at, 769) && r.Byte(at) == kPaletteMark) {
            for (int i = 0; i < 256; ++i) {
                const size_t e = at + 1 + 3 * static_cast<size_t>(i);
                image->palette.push_back(PaletteColor{r.Byte(e + 2), r.Byte(e + 1), r.Byte(e)});
            }
        } else {
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<uint8_t>(i);
                image->palette.push_back(PaletteColor{v, v, v});
            }
        }
    }
    return true;
}

namespace {

// Stores value as a little-endian 16-bit word, low byte first.
void PutWord(std::vector<uint8_t>* out, size_t at, int value) {
    (*out)[at] = static_cast<uint8_t>(value);
    (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Packs one plane line. Each run of equal bytes, at most 63 long because the count has six bits,
// becomes the count byte 0xC0 | run followed by the value. A lone byte is written bare unless its
// top two bits are set, since the reader would take it for a count. E.g. a single 0xC5 becomes
// 0xC1 0xC5, and five zeros become 0xC5 0x00. Runs never cross lines here.
void EncodeLine(const uint8_t* line, size_t count, std::vector<uint8_t>* out) {
    size_t i = 0;
    while (i < count) {
        const uint8_t v = line[i];
        size_t run = 1;
        while (i + run < count && run < 63 && line[i + run] == v) ++run;
        if (run > 1 || (v & 0xC0) == 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | run));
        out->push_back(v);
        i += run;
    }
}

}  // namespace

bool WritePcx(const RasterImage& image, std::vector<uint8_t>* out) {
    const int w = image.width;
    const int h = image.height;
    // The header stores width - 1 and height - 1 in 16-bit words, so each side must be 1 to 65535.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    int bits, planes;
    // Depth 4 is written as four 1-bit planes, the layout ReadPcx turns back into 4 bits; depth 24
    // is written as three 8-bit planes.
    switch (image.bitsPerPixel) {
    case 1: bits = 1; planes = 1; break;
    case 4: bits = 1; planes = 4; break;
    case 8: bits = 8; planes = 1; break;
    case 24: bits = 8; planes = 3; break;
    default: return false;
    }
    size_t lineBytes = (static_cast<size_t>(w) * bits + 7) / 8;
    // Rounds up to even: e.g. 33 pixels at 1 bit need 5 bytes and get 6, and 17 pixels at 8 bits
    // get 18.
    lineBytes += lineBytes & 1;  // lines are an even number of bytes
    out->assign(kHeaderSize, 0);
    (*out)[0] = 0x0A;
    (*out)[1] = 5;
    (*out)[2] = 1;
    (*out)[3] = static_cast<uint8_t>(bits);
    // xmin and ymin stay 0 from the zero fill, so xmax and ymax are width - 1 and height - 1.
    PutWord(out, 8, w - 1);
    PutWord(out, 10, h - 1);
    // Both resolution words are set to 96.
    PutWord(out, 12, 96);
    PutWord(out, 14, 96);
    // Only 1- and 4-bit pictures use the header palette, and a shorter palette leaves the
    // remaining entries zero. When the two 1-bit entries are equal, ReadPcx reads them back as
    // black and white.
    if (image.bitsPerPixel <= 4) {
        for (size_t i = 0; i < image.palette.size() && i < 16; ++i) {
            (*out)[16 + 3 * i] = image.palette[i].red;
            (*out)[17 + 3 * i] = image.palette[i].green;
            (*out)[18 + 3 * i] = image.palette[i].blue;
        }
    }
    (*out)[65] = static_cast<uint8_t>(planes);
    PutWord(out, 66, static_cast<int>(lineBytes));
    // The palette-info word is set to 1.
    PutWord(out, 68, 1);

    std::vector<uint8_t> plane(lineBytes);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = image.Row(y);
        for (int p = 0; p < planes; ++p) {
            // Clears the plane so that padding bytes and unset bits are zero.
            std::fill(plane.begin(), plane.end(), 0);
            if (image.bitsPerPixel == 24) {
                // Plane p takes row byte 2 - p, so plane 0 is the row's third byte, mirroring the
                // reader.
                for (int x = 0; x < w; ++x) plane[x] = row[3 * x + 2 - p];
            } else if (image.bitsPerPixel == 4) {
                // Plane p holds bit p of each 4-bit index.
                for (int x = 0; x < w; ++x) SetIndexAt(plane.data(), x, 1, (IndexAt(row, x, 4) >> p) & 1);
            } else {
                std::copy(row, row + (static_cast<size_t>(w) * bits + 7) / 8, plane.begin());
            }
            EncodeLine(plane.data(), plane.size(), out);
        }
    }
    if (image.bitsPerPixel == 8) {
        // The 8-bit palette follows the pixels: the mark, then 256 entries of red, green, blue.
        // Entries beyond the image's palette are black.
        out->push_back(kPaletteMark);
        for (int i = 0; i < 256; ++i) {
            const PaletteColor c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : PaletteColor{0, 0, 0};
            out->push_back(c.red);
            out->push_back(c.green);
            out->push_back(c.blue);
        }
    }
    return true;
}
