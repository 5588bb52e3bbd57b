// The ".Z360" recording file: header, frame records and the two-level frame
// index, the hourly file name and the list texts. Plain bytes and numbers
// only; all integers are little-endian.
//
// Layout: the 15316-byte DVRFileHeader, then frames from offset 15316, each a
// 24-byte DVRFrameHeader followed by the camera's JPEG bytes as received.
// Frame n's record lies at the offset held in entry n & 1023 of second-level
// block n >> 10, and that block lies at the offset held in levelOne[n >> 10]
// (file offset 3028 + 8 * (n >> 10)). Block 0 is part of the header; block
// k >= 1 is written right behind frame 1024k - 1. The entry of frame
// frameCount always holds where the next frame goes.
//
// Readers that trust only frameCount may read a file while it is written:
// the writer puts the frame bytes, then any new block, then the next entry,
// then the count, so every frame below the stored count is complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

constexpr int32_t kDVRVersion = 256;
constexpr int kDVRLevelOneEntries = 512;
constexpr int kDVRBlockEntries = 1024;
constexpr int32_t kDVRMaxFrames = kDVRLevelOneEntries * kDVRBlockEntries;  // 524,288 per file
constexpr int64_t kDVRCountOffset = 16;
constexpr int64_t kDVRCameraOffset = 44;
constexpr int64_t kDVRLevelOneOffset = 3028;
constexpr int64_t kDVRBlockZeroOffset = 7124;
constexpr int64_t kDVRBlockBytes = 8 * kDVRBlockEntries;
constexpr int64_t kDVRFirstFrameOffset = 15316;
// No camera frame comes near this; a larger size in a file is damage, and a
// reader never allocates more for one frame.
constexpr int32_t kDVRMaxFrameBytes = 16 << 20;
constexpr int32_t kDVRMaxExtraBytes = 1 << 20;

#pragma pack(push, 4)

struct DVRFileHeader {
    char tag[12];                 // "HALVORNIK" and three zero bytes
    int32_t version;              // 256
    int32_t frameCount;           // rewritten after every frame
    char compression[4];          // "MJPG"
    int32_t reserved;             // 0
    RecordTime startTime;         // local time the file was created
    CameraRecord camera;          // account and password zeroed
    int64_t levelOne[kDVRLevelOneEntries];
    int64_t blockZero[kDVRBlockEntries];
};

struct DVRFrameHeader {
    int32_t jpegSize;
    int32_t extraSize;            // the writer writes 0; readers skip positive sizes
    RecordTime time;              // local time the frame was recorded
};

#pragma pack(pop)

static_assert(sizeof(DVRFileHeader) == kDVRFirstFrameOffset);
static_assert(offsetof(DVRFileHeader, version) == 12);
static_assert(offsetof(DVRFileHeader, frameCount) == kDVRCountOffset);
static_assert(offsetof(DVRFileHeader, compression) == 20);
static_assert(offsetof(DVRFileHeader, reserved) == 24);
static_assert(offsetof(DVRFileHeader, startTime) == 28);
static_assert(offsetof(DVRFileHeader, camera) == kDVRCameraOffset);
static_assert(offsetof(DVRFileHeader, levelOne) == kDVRLevelOneOffset);
static_assert(offsetof(DVRFileHeader, blockZero) == kDVRBlockZeroOffset);
static_assert(sizeof(DVRFrameHeader) == 24);
static_assert(offsetof(DVRFrameHeader, extraSize) == 4);
static_assert(offsetof(DVRFrameHeader, time) == 8);

// The fixed part of the header up to the camera record, as read by every
// check: tag, version, count, compression, reserved and start time.
constexpr size_t kDVRHeadBytes = 44;

// File offset of levelOne[k].
constexpr int64_t DVRLevelOneEntryOffset(int32_t frame) { return kDVRLevelOneOffset + 8 * int64_t(frame >> 10); }
// Offset of frame n's entry inside the block whose offset is blockOffset.
constexpr int64_t DVREntryOffset(int64_t blockOffset, int32_t frame) { return blockOffset + 8 * int64_t(frame & 1023); }

// A copy of the record as it leaves the camera store: account and password
// zeroed.
void CopyRecordWithoutCredentials(const CameraRecord& record, CameraRecord* out);

// Fills a new file's header: count 0, levelOne[0] = 7124, block 0's entry 0 =
// 15316, everything else zero.
void BuildDVRFileHeader(const RecordTime& start, const CameraRecord& record, DVRFileHeader* out);

// The outcome of checking a header's fixed part, in the order the checks run.
enum class DVRHeadCheck {
    kOk,
    kTooShort,
    kBadTag,
    kBadVersion,
    kEmpty,          // frame count 0 or less
    kTooManyFrames,  // frame count above 524,288
    kBadCompression,
};
struct DVRHead {
    int32_t version;
    int32_t frameCount;
    int32_t reserved;
    RecordTime startTime;
};
// Checks the first 44 bytes of a file. The tag is "HALVORNIK" and a zero
// byte; bytes 10 and 11 may hold anything. allowEmpty accepts a count of 0
// (a writer continuing its own file).
DVRHeadCheck CheckDVRHead(const uint8_t* bytes, size_t size, bool allowEmpty, DVRHead* out);
// The player's message for a failed check, or null when the check has none.
const char* DVRHeadCheckMessage(DVRHeadCheck check);

inline bool SameDVRHour(const RecordTime& a, const RecordTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour;
}

// Makes a camera position text safe as part of a file name: path separators,
// characters no file name may hold, control characters, runs of dots and
// trailing dots and blanks become '_'. Reads at most `size` bytes of
// `location`; a clean text comes out unchanged. out holds size + 1 bytes.
void SanitizeDVRLocation(const char* location, size_t size, char* out);

// "<folder>YYYYMMDDhh00<location>.Z360"; false when it does not fit in outSize.
bool FormatDVRFileName(char* out, size_t outSize, const char* folder, const RecordTime& time,
                       const char* location, size_t locationSize);

// The list text of a recording's name: "YYYY/MM/DD hh:mm  -- <position>",
// the position being the name from its 13th character up to its last dot.
// Names too short for a field leave it short; never reads past the name.
void FormatDVRListText(const char* name, char* out, size_t outSize);

// True when name ends in ".Z360", ignoring case.
bool HasDVRExtension(const char* name);
