#include "core/picture/settings_trailer.h"

#include <cstring>

bool TrailerTagAt(const uint8_t* tail, size_t size) {
    return tail && size >= kTrailerTagSize && memcmp(tail, kTrailerTag, kTrailerTagSize) == 0;
}

bool ParseSnapshotTrailer(const uint8_t* file, size_t size, CameraRecord* record) {
    if (!file || !record || size < kTrailerSize) return false;
    const uint8_t* tail = file + (size - kTrailerSize);
    if (!TrailerTagAt(tail, kTrailerSize)) return false;
    memcpy(record, tail + kTrailerTagSize, kCameraRecordSize);
    SanitizeTrailerRecord(record);
    return true;
}

void MakeTrailerBytes(const CameraRecord& record, uint8_t out[kTrailerSize]) {
    memcpy(out, kTrailerTag, kTrailerTagSize);
    CameraRecord stored = record;
    ClearRecordCredentials(&stored);
    memcpy(out + kTrailerTagSize, &stored, kCameraRecordSize);
}

namespace {

template <size_t N>
void EndText(char (&field)[N]) {
    field[N - 1] = '\0';
}

}  // namespace

void SanitizeTrailerRecord(CameraRecord* record) {
    EndText(record->host);
    // A picture carries no camera account: whatever a file holds there is
    // dropped, as the DVR reader drops it.
    ClearRecordCredentials(record);
    EndText(record->alias);
    EndText(record->macText);
    EndText(record->recordTag);
    // The picture utility stores its annotation as UTF-16 from `location`
    // on over the 80 bytes after it (79 characters and a terminator), so the
    // text ends at the last two bytes of that stretch, read as ANSI or UTF-16.
    record->annotationTail[sizeof(record->annotationTail) - 2] = 0;
    record->annotationTail[sizeof(record->annotationTail) - 1] = 0;
    // Views and picture windows write their own handle here; a stored one
    // is meaningless and must not be taken for a live view.
    record->ownerView = 0;
    record->eventOn = 0;
    memset(record->eventLibrary, 0, sizeof(record->eventLibrary));
    memset(record->eventFunction, 0, sizeof(record->eventFunction));
}
