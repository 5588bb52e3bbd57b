/*
 * Builds, checks and names DVR recording files. BuildDVRFileHeader fills a zeroed header with the
 * fixed tag, version, compression and offsets, plus a copy of the camera record with its
 * credentials cleared. CheckDVRHead reads those fields back from raw little-endian bytes and
 * reports the first one that fails. FormatDVRFileName turns a time and a sanitized location into a
 * name ending in .Z360, and FormatDVRListText reads such a name back into a display line.
 */
#include "core/dvr/dvr_format.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t LoadLE32(const uint8_t* p) {
    // Assembles the bytes least significant first, so 01 00 00 00 gives 1 and a top byte of 0x80
    // or more gives a negative value.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool IsForbiddenInName(unsigned char c) {
    // strchr also matches the terminator, so a zero byte counts as forbidden.
    return c < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

// Appends name[from, from + count) clipped to the name's length.
void AppendPiece(char* out, size_t outSize, size_t* used, const char* name, size_t length, size_t from,
                 size_t count) {
    // Stops with one byte of room left, so used never passes outSize - 1 and the terminator always
    // fits.
    for (size_t i = from; i < from + count && i < length && *used + 1 < outSize; ++i) out[(*used)++] = name[i];
    // Writes the terminator even when nothing was copied, so outSize must be at least 1.
    out[*used] = 0;
}
void AppendText(char* out, size_t outSize, size_t* used, const char* text) {
    AppendPiece(out, outSize, used, text, std::strlen(text), 0, std::strlen(text));
}

}  // namespace

void CopyRecordWithoutCredentials(const CameraRecord& record, CameraRecord* out) {
    *out = record;
    ClearRecordCredentials(out);
}

void BuildDVRFileHeader(const RecordTime& start, const CameraRecord& record, DVRFileHeader* out) {
    std::memset(out, 0, sizeof *out);
    // Copies the nine letters without a terminator; the zero left by memset ends the text that
    // CheckDVRHead compares as ten bytes.
    std::memcpy(out->tag, "HALVORNIK", 9);
    out->version = kDVRVersion;
    out->frameCount = 0;
    std::memcpy(out->compression, "MJPG", 4);
    out->reserved = 0;
    out->startTime = start;
    CopyRecordWithoutCredentials(record, &out->camera);
    out->levelOne[0] = kDVRBlockZeroOffset;
    out->blockZero[0] = kDVRFirstFrameOffset;
}

DVRHeadCheck CheckDVRHead(const uint8_t* bytes, size_t size, bool allowEmpty, DVRHead* out) {
    if (!bytes || size < kDVRHeadBytes) return DVRHeadCheck::kTooShort;
    // The tag is a text: the nine letters and their terminator, whatever
    // the two padding bytes after it hold.
    if (std::memcmp(bytes, "HALVORNIK", 10) != 0) return DVRHeadCheck::kBadTag;
    DVRHead head{};
    // Version is at 12, frame count at 16, compression at 20, reserved at 24, and the start time
    // at 28 as eight 16-bit fields.
    head.version = LoadLE32(bytes + 12);
    if (head.version != kDVRVersion) return DVRHeadCheck::kBadVersion;
    head.frameCount = LoadLE32(bytes + 16);
    // A negative count is also reported as empty, and zero passes only when allowEmpty is set.
    if (head.frameCount < 0 || (head.frameCount == 0 && !allowEmpty)) return DVRHeadCheck::kEmpty;
    if (head.frameCount > kDVRMaxFrames) return DVRHeadCheck::kTooManyFrames;
    if (std::memcmp(bytes + 20, "MJPG", 4) != 0) return DVRHeadCheck::kBadCompression;
    head.reserved = LoadLE32(bytes + 24);
    // Fills eight consecutive uint16 values starting at year, which relies on RecordTime holding
    // eight uint16 fields in that order.
    uint16_t* t = &head.startTime.year;
    for (int i = 0; i < 8; ++i) t[i] = LoadLE16(bytes + 28 + 2 * i);
    // out may be null when the caller only needs the verdict.
    if (out) *out = head;
    return DVRHeadCheck::kOk;
}

const char* DVRHeadCheckMessage(DVRHeadCheck check) {
    switch (check) {
    case DVRHeadCheck::kBadTag: return "Bad DVR File !   ";
    case DVRHeadCheck::kBadVersion: return "Unsupport DVR Version";
    case DVRHeadCheck::kEmpty: return "DVR content is empty !";
    case DVRHeadCheck::kBadCompression: return "Unknown Compression Type !";
    // kOk, kTooShort and kTooManyFrames get null here, so callers must check before printing.
    default: return nullptr;
    }
}

void SanitizeDVRLocation(const char* location, size_t size, char* out) {
    size_t n = 0;
    while (location && n < size && location[n]) ++n;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(location[i]);
        // Any dot touching another dot is replaced, so "a..b" becomes "a__b" while a single dot is
        // kept.
        const bool dotRun = c == '.' && ((i > 0 && location[i - 1] == '.') || (i + 1 < n && location[i + 1] == '.'));
        out[i] = IsForbiddenInName(c) || dotRun ? '_' : static_cast<char>(c);
    }
    // Walks back from the end and replaces trailing dots and spaces, so "cam. " becomes "cam__".
    for (size_t i = n; i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i) out[i - 1] = '_';
    out[n] = 0;
}

bool FormatDVRFileName(char* out, size_t outSize, const char* folder, const RecordTime& time,
                       const char* location, size_t locationSize) {
    char position[256];
    // Keeps room for the terminator that SanitizeDVRLocation writes at position[locationSize].
    if (locationSize >= sizeof position) locationSize = sizeof position - 1;
    SanitizeDVRLocation(location, locationSize, position);
    // The minutes are always written as a literal 00 after the two-digit hour.
    const int n = std::snprintf(out, outSize, "%s%04d%02d%02d%02d00%s.Z360", folder ? folder : "", time.year,
                                time.month, time.day, time.hour, position);
    // Returns false when snprintf fails or the name was truncated.
    return n > 0 && static_cast<size_t>(n) < outSize;
}

void FormatDVRListText(const char* name, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    out[0] = 0;
    if (!name) return;
    const size_t length = std::strlen(name);
    const char* lastDot = std::strrchr(name, '.');
    const size_t end = lastDot ? static_cast<size_t>(lastDot - name) : length;
    size_t used = 0;
    // Splits the fixed-width digits, so "YYYYMMDDHH00Gate.Z360" gives "YYYY/MM/DD HH:00  -- Gate".
    AppendPiece(out, outSize, &used, name, length, 0, 4);
    AppendText(out, outSize, &used, "/");
    AppendPiece(out, outSize, &used, name, length, 4, 2);
    AppendText(out, outSize, &used, "/");
    AppendPiece(out, outSize, &used, name, length, 6, 2);
    AppendText(out, outSize, &used, " ");
    AppendPiece(out, outSize, &used, name, length, 8, 2);
    AppendText(out, outSize, &used, ":");
    AppendPiece(out, outSize, &used, name, length, 10, 2);
    AppendText(out, outSize, &used, "  -- ");
    // The location runs from position 12 up to the last dot and is skipped when nothing lies
    // there.
    if (end > 12) AppendPiece(out, outSize, &used, name, length, 12, end - 12);
}

bool HasDVRExtension(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    if (length < 5) return false;
    // Folds the last five characters to lower case, so ".Z360" and ".z360" both match.
    const char* tail = name + length - 5;
    const char* want = ".z360";
    for (int i = 0; i < 5; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return false;
    }
    return true;
}
