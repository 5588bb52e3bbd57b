/*
 * Converts between a motion mask file's bytes and its header and cells, and derives the file's
 * name from a camera record. BuildMotionMaskFile writes the five header fields little-endian,
 * followed by the cells. ParseMotionMaskFile reads them back through a ByteReader and returns a
 * pointer into the caller's buffer rather than a copy, so the cells last only as long as that
 * buffer. Both the header built for a frame size and the header checked while parsing get their
 * grid size from MotionBlockCount. A header that MotionMaskHeaderAccepted refuses stops parsing
 * before any cell is looked at.
 */
#include "core/motion/motion_mask_file.h"

#include <cstring>

#include "core/motion/motion_detector.h"
#include "imagelib/byte_reader.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"

namespace {

constexpr size_t kMacTextBase64Length = 24;
constexpr size_t kMacTextLength = 17;

// Writes the low byte first whatever the host's byte order, so the file is little-endian
// everywhere; the cast to unsigned keeps the shifts of a negative value well defined.
void PutInt32(uint8_t* out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// Only letters, digits and '+': the Base64 '/' is refused along with '.', '\\' and ':', so an
// accepted name holds no path separator.
bool NameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+';
}

}  // namespace

MotionMaskFileHeader MotionMaskHeaderFor(int32_t cameraType, int width, int height) {
    MotionMaskFileHeader h;
    h.cameraType = cameraType;
    h.width = width;
    h.height = height;
    // A side of zero or less gives a zero count instead of being passed to MotionBlockCount; such
    // a header then fails the side range check.
    h.columns = width > 0 ? MotionBlockCount(width) : 0;
    h.rows = height > 0 ? MotionBlockCount(height) : 0;
    return h;
}

bool MotionMaskHeaderAccepted(const MotionMaskFileHeader& header, int32_t cameraType) {
    auto sideOk = [](int32_t side) { return side >= kMotionMaskMinSide && side <= kMotionMaskMaxSide; };
    // The block counts are compared with those derived from sides already range-checked, so a
    // forged count such as 0x7fffffff against a width of 641 (which needs 81) is refused.
    return header.cameraType == cameraType && sideOk(header.width) && sideOk(header.height) &&
           header.columns == MotionBlockCount(header.width) && header.rows == MotionBlockCount(header.height);
}

bool ParseMotionMaskFile(const uint8_t* data, size_t size, int32_t cameraType, MotionMaskFileHeader* header,
                         const uint8_t** cells) {
    ByteReader in(data, size);
    if (!in.Has(0, kMotionMaskHeaderSize)) return false;
    MotionMaskFileHeader h;
    h.cameraType = in.IntLE(0);
    h.width = in.IntLE(4);
    h.height = in.IntLE(8);
    h.columns = in.IntLE(12);
    h.rows = in.IntLE(16);
    if (!MotionMaskHeaderAccepted(h, cameraType)) return false;
    // An accepted header has at most 3750 columns and 3750 rows, so the product cannot overflow;
    // Span gives null when the data ends before the last cell.
    const uint8_t* body =
        in.Span(kMotionMaskHeaderSize, static_cast<size_t>(h.columns) * static_cast<size_t>(h.rows));
    if (!body) return false;
    *header = h;
    *cells = body;
    return true;
}

std::vector<uint8_t> BuildMotionMaskFile(const MotionMaskFileHeader& header, const uint8_t* cells) {
    const size_t count = static_cast<size_t>(header.columns) * static_cast<size_t>(header.rows);
    std::vector<uint8_t> bytes(kMotionMaskHeaderSize + count);
    PutInt32(&bytes[0], header.cameraType);
    PutInt32(&bytes[4], header.width);
    PutInt32(&bytes[8], header.height);
    PutInt32(&bytes[12], header.columns);
    PutInt32(&bytes[16], header.rows);
    if (count) std::memcpy(&bytes[kMotionMaskHeaderSize], cells, count);
    return bytes;
}

bool MotionMaskFileName(const CameraRecord& record, char* out, size_t outSize) {
    const size_t n = FieldTextLength(record.macText);
    // The text must be exactly 24 characters and the output must have room for it plus the
    // terminator written after the copy.
    if (n != kMacTextBase64Length || outSize <= n) return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (!NameCharacter(record.macText[i])) return false;
    // Together with the loop above, this gives exactly one '=' at the very end.
    if (record.macText[n - 1] != '=') return false;
    char address[kBase64DecodedSize];
    // Decoding must give exactly 17 bytes, so a text of the right shape that decodes to any other
    // length names no file.
    if (DecodeBase64Field(record.macText, address, sizeof address) != kMacTextLength) return false;
    std::memcpy(out, record.macText, n);
    out[n] = '\0';
    return true;
}
