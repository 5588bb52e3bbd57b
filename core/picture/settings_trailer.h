// The settings trailer: the last 2993 bytes of a panoramic picture or
// snapshot file, the 9 bytes "Halvornik" (no terminator) followed by one
// CameraRecord. Everything before it is the picture itself.
//
// Trailer records are outside input: whoever made the file chose every
// byte. Readers pass them through SanitizeTrailerRecord; writers never store
// the camera's account and password.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

constexpr char kTrailerTag[9] = {'H', 'a', 'l', 'v', 'o', 'r', 'n', 'i', 'k'};
constexpr size_t kTrailerTagSize = sizeof(kTrailerTag);
constexpr size_t kTrailerSize = kTrailerTagSize + kCameraRecordSize;

#pragma pack(push, 1)
struct SnapshotTrailer {
    char tag[kTrailerTagSize];
    CameraRecord record;
};
#pragma pack(pop)
static_assert(sizeof(SnapshotTrailer) == 2993);
static_assert(offsetof(SnapshotTrailer, record) == 9);

// True when `tail` (the last kTrailerSize bytes of a file, or fewer for a
// shorter file) begins with the tag.
bool TrailerTagAt(const uint8_t* tail, size_t size);

// Reads the trailer at the end of `file` (a whole file, or at least its last
// kTrailerSize bytes). On success the sanitised record is in *record; on
// failure *record is untouched.
bool ParseSnapshotTrailer(const uint8_t* file, size_t size, CameraRecord* record);

// The 2993 bytes to store for `record`: tag, then the record with `user`
// and `password` zeroed (the caller's record keeps them).
void MakeTrailerBytes(const CameraRecord& record, uint8_t out[kTrailerSize]);

// Makes a record read from a file safe to hold: every text field ends
// inside its field (the location text may run on into the annotation bytes
// after it, and ends there), the account and password are cleared (a
// picture carries no camera account), the event-library fields are cleared,
// so that no picture can name code for the process to load, and the stored
// owner handle is cleared, so that it is never taken for a live view.
void SanitizeTrailerRecord(CameraRecord* record);

// Where a writer puts a trailer in a file of `fileSize` bytes: over the old
// trailer when `hasTrailer`, else at the end. Never inside the picture.
inline uint64_t TrailerWriteOffset(uint64_t fileSize, bool hasTrailer) {
    return hasTrailer && fileSize >= kTrailerSize ? fileSize - kTrailerSize : fileSize;
}
