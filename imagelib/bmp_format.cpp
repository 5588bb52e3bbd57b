/*
 * Reads a BMP file's leading bytes, or a bare packed DIB, into a BmpLayout that gives where the
 * masks, colour table and pixels lie and the 40-byte header their packed DIB gets. Each size and
 * offset is checked against the bytes at hand and against the file's size. WriteBmpHeaderBlock
 * then builds the start of the block from the same head bytes and that layout, so it needs a true
 * result from ParseBmpLayout first.
 */
#include "imagelib/bmp_format.h"

#include <cstring>

#include "imagelib/byte_reader.h"

namespace qvdib {

namespace {

// 1, 4, 8 and 24 bits pass for both header forms; 16 and 32 bits pass only when `core` is false.
bool ValidDepth(uint16_t bits, bool core) {
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 24: return true;
    case 16:
    case 32: return !core;
    default: return false;
    }
}

}  // namespace

bool ParseBmpLayout(const uint8_t* head, size_t headSize, uint64_t fileSize, BmpLayout* out) {
    const ByteReader in(head, headSize);
    BmpLayout l{};
    size_t dib = 0;  // where the packed DIB starts
    uint64_t offBits = 0;
    // Without "BM" the bytes are taken as a bare DIB at offset 0, and offBits stays 0, so the
    // pixels are placed right after the table.
    if (in.Has(0, sizeof(BmpFileHeader)) && in.WordLE(0) == kBmpType) {
        dib = sizeof(BmpFileHeader);
        offBits = in.DWordLE(offsetof(BmpFileHeader, offBits));
    }
    if (!in.Has(dib, kCoreHeaderSize)) return false;
    const uint32_t headerSize = in.DWordLE(dib);
    DibInfoHeader& h = l.header;
    uint64_t fileEntries = 0;  // colour entries the file holds
    if (headerSize == kInfoHeaderSize) {
        if (!in.Has(dib, kInfoHeaderSize)) return false;
        h.size = kInfoHeaderSize;
        h.width = in.IntLE(dib + 4);
        h.height = in.IntLE(dib + 8);
        h.planes = in.WordLE(dib + 12);
        h.bitCount = in.WordLE(dib + 14);
        h.compression = in.DWordLE(dib + 16);
        h.sizeImage = in.DWordLE(dib + 20);
        h.xPelsPerMeter = in.IntLE(dib + 24);
        h.yPelsPerMeter = in.IntLE(dib + 28);
        h.clrUsed = in.DWordLE(dib + 32);
        h.clrImportant = in.DWordLE(dib + 36);
        if (!ValidDepth(h.bitCount, false) || !CompressionFitsDepth(h.bitCount, h.compression)) return false;
        if (h.bitCount <= 8) {
            // A clrUsed of 0 means the full table, for example 16 entries at 4 bits.
            if (h.clrUsed > (1u << h.bitCount)) return false;
            fileEntries = h.clrUsed != 0 ? h.clrUsed : 1u << h.bitCount;
        } else {
            fileEntries = h.clrUsed;  // an optional table, skipped
        }
        l.fileEntrySize = 4;
    } else if (headerSize == kCoreHeaderSize) {
        // A core header is widened to the 40-byte form. At 4 bits its 16 three-byte entries run
        // from offset 26 to offset 74 in a BM file.
        h.size = kInfoHeaderSize;
        h.width = in.WordLE(dib + 4);
        h.height = in.WordLE(dib + 6);
        h.planes = in.WordLE(dib + 8);
        h.bitCount = in.WordLE(dib + 10);
        h.compression = kCompressionRgb;
        if (!ValidDepth(h.bitCount, true)) return false;
        fileEntries = h.bitCount <= 8 ? 1u << h.bitCount : 0;
        h.clrImportant = static_cast<uint32_t>(fileEntries);
        l.fileEntrySize = 3;
    } else {
        return false;
    }
    // A negative height, the top-down form, fails here.
    if (h.planes != 1 || h.width <= 0 || h.height <= 0) return false;

    l.maskBytes = h.compression == kCompressionBitfields ? kMaskBytes : 0;
    l.maskOffset = dib + headerSize;
    l.tableOffset = l.maskOffset + l.maskBytes;
    l.entries = h.bitCount <= 8 ? static_cast<uint32_t>(fileEntries) : 0;
    const uint64_t tableEnd = l.tableOffset + fileEntries * l.fileEntrySize;
    // The masks and the kept colour table must be in the bytes at hand.
    if (!in.Has(l.maskOffset, l.maskBytes + size_t{l.entries} * l.fileEntrySize)) return false;

    // Comparing rowBytes with room / height below keeps rowBytes * height within room without
    // computing a product that could overflow.
    const uint64_t rowBytes = DIBRowBytes(h.bitCount, static_cast<uint64_t>(h.width));
    const uint64_t height = static_cast<uint64_t>(h.height);
    // This is the room left after the largest header, the masks and a 256-entry table, so every
    // picture meets one limit.
    const uint64_t room = kMaxDibBlockBytes - kInfoHeaderSize - kMaskBytes - 256 * 4;
    // The decoded picture must fit a block even when the file holds it coded.
    if (rowBytes > room / height) return false;
    if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4) {
        if (h.sizeImage == 0) return false;  // the coded size cannot be worked out
        l.pixelBytes = h.sizeImage;
    } else {
        l.pixelBytes = rowBytes * height;
    }
    if (l.pixelBytes > room) return false;

    if (offBits != 0) {
        // Above 8 bits, offBits may skip the optional table, so only the masks must come before
        // the pixels.
        const uint64_t headersEnd = h.bitCount <= 8 ? tableEnd : l.tableOffset;
        if (offBits < headersEnd) return false;
        l.pixelOffset = offBits;
    } else {
        l.pixelOffset = tableEnd;
    }
    // Written as a subtraction so that pixelOffset + pixelBytes cannot wrap.
    if (l.pixelOffset > fileSize || l.pixelBytes > fileSize - l.pixelOffset) return false;

    h.sizeImage = static_cast<uint32_t>(l.pixelBytes);
    h.clrUsed = l.entries;
    if (h.bitCount > 8) h.clrImportant = 0;
    *out = l;
    return true;
}

// Each colour entry is widened to four bytes, with a zero fourth byte after a core header. From
// `head` it reads only the mask and table bytes that ParseBmpLayout found inside it.
void WriteBmpHeaderBlock(const uint8_t* head, const BmpLayout& l, uint8_t* block) {
    std::memcpy(block, &l.header, sizeof l.header);
    uint8_t* p = block + kInfoHeaderSize;
    std::memcpy(p, head + l.maskOffset, l.maskBytes);
    p += l.maskBytes;
    const uint8_t* entry = head + l.tableOffset;
    for (uint32_t i = 0; i < l.entries; ++i, p += 4, entry += l.fileEntrySize) {
        p[0] = entry[0];
        p[1] = entry[1];
        p[2] = entry[2];
        p[3] = l.fileEntrySize == 4 ? entry[3] : 0;
    }
}

BmpFileHeader MakeBmpFileHeader(const uint8_t* header, uint64_t blockBytes) {
    BmpFileHeader f{};
    f.type = kBmpType;
    f.size = static_cast<uint32_t>(blockBytes + sizeof(BmpFileHeader));
    uint32_t headerSize;
    // memcpy is used because the block's start need not be aligned for a uint32_t read; the value
    // comes out in the machine's byte order.
    std::memcpy(&headerSize, header, sizeof headerSize);
    f.offBits = static_cast<uint32_t>(sizeof(BmpFileHeader) + headerSize + DIBColorTableBytes(header));
    return f;
}

}  // namespace qvdib
