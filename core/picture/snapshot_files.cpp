/*
 * Builds snapshot file names, turns them into the entries the browser's list shows, rebuilds
 * folder paths from those entries, and splits snapshot bytes into picture and trailer. A name
 * comes from FormatSnapshotFileName and, when it is taken, from SnapshotNameAttempt.
 * SnapshotListEntry and SnapshotPathFromEntry both use kEntryShape and kEntryPositions, which is
 * why each one undoes the other. The name functions write only into the caller's buffer and leave
 * it empty whenever they return false.
 */
#include "core/picture/snapshot_files.h"

#include <cstdio>
#include <cstring>

#include "core/dvr/dvr_format.h"
#include "core/picture/settings_trailer.h"
#include "core/view/record_text.h"

namespace {

// Takes a plain char, so name bytes above 127 need no cast to unsigned char, as std::isdigit would
// require.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Entry positions of the name's characters 0..14, in order; the rest of
// the name follows from entry position 22 on.
constexpr int kEntryPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20};
// 22 is the length of kEntryShape; slot 20 holds the view id's first character and slot 21 the
// space before the rest of the name.
constexpr size_t kEntryRestAt = 22;
// What the entry holds between the name's characters.
constexpr char kEntryShape[] = "0000/00/00 00:00:00 0 ";

}  // namespace

// Example: folder "C:\ZENTRIDVR\", 2011-02-23 14:05:09, view 3 and "Gate" give
// "C:\ZENTRIDVR\201102231405093Gate.360"; the view id is not padded, so a longer id pushes the
// location right.
bool FormatSnapshotFileName(char* out, size_t outSize, const char* folder, const RecordTime& time, int viewId,
                            const char* location, size_t locationSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    // The length is counted within locationSize bytes, and the cut to 79 keeps the text and its
    // terminator inside place's 80 bytes.
    size_t n = location ? FieldTextLength(location, locationSize) : 0;
    if (n > kSnapshotLocationChars) n = kSnapshotLocationChars;
    char place[kSnapshotLocationChars + 1];
    SanitizeDVRLocation(location, n, place);
    const int written = std::snprintf(out, outSize, "%s%04d%02d%02d%02d%02d%02d%d%s%s", folder ? folder : "",
                                      time.year, time.month, time.day, time.hour, time.minute, time.second, viewId,
                                      place, kSnapshotExtension);
    // snprintf returns the length it needed, so a result of outSize or more means the name was
    // cut; a cut name is emptied, not returned.
    if (written <= 0 || static_cast<size_t>(written) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool SnapshotNameAttempt(const char* name, int attempt, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!name || attempt < 1 || !HasSnapshotExtension(name)) return false;
    // HasSnapshotExtension requires more than 4 characters, so the stem is at least 1.
    const size_t stem = std::strlen(name) - (sizeof kSnapshotExtension - 1);
    // Attempt 17 of "...Gate.360" prints the stem, then "-17", then name + stem, which is the
    // original extension with its case kept.
    const int written = attempt == 1 ? std::snprintf(out, outSize, "%s", name)
                                     : std::snprintf(out, outSize, "%.*s-%d%s", static_cast<int>(stem), name, attempt,
                                                     name + stem);
    if (written <= 0 || static_cast<size_t>(written) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool HasSnapshotExtension(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    const size_t extension = sizeof kSnapshotExtension - 1;
    // A bare ".360" has no name in front of it, so it is rejected.
    if (length <= extension) return false;
    const char* tail = name + length - extension;
    for (size_t i = 0; i < extension; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSnapshotExtension[i]) return false;
    }
    return true;
}

bool SnapshotListEntry(const char* stem, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!stem) return false;
    const size_t length = std::strlen(stem);
    // Character 14, the view id's first character, must exist; it goes to entry slot 20 without a
    // digit check.
    if (length <= kSnapshotStampChars) return false;
    for (size_t i = 0; i < kSnapshotStampChars; ++i)
        if (!IsDigit(stem[i])) return false;
    // rest counts the characters after the 15th: "201102231405093Gate" (19) gives 4, so out needs
    // 22 + 4 + 1 = 27 bytes.
    const size_t rest = length - (kSnapshotStampChars + 1);
    if (kEntryRestAt + rest + 1 > outSize) return false;
    std::memcpy(out, kEntryShape, kEntryRestAt);
    // i runs from 0 to 14, covering all 15 slots of kEntryPositions.
    for (size_t i = 0; i <= kSnapshotStampChars; ++i) out[kEntryPositions[i]] = stem[i];
    // rest + 1 also copies the stem's terminator.
    std::memcpy(out + kEntryRestAt, stem + kSnapshotStampChars + 1, rest + 1);
    return true;
}

bool SnapshotPathFromEntry(const char* entry, const char* folder, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!entry) return false;
    const size_t length = std::strlen(entry);
    if (length < kEntryRestAt) return false;
    // Only entries of the list's own shape name a snapshot.
    for (size_t i = 0; i < kEntryRestAt; ++i) {
        const bool nameChar = kEntryShape[i] == '0';
        // Digit slots need digits, except slot 20, which matches SnapshotListEntry's unchecked
        // view character; every other slot must equal its '/', ' ' or ':'.
        if (nameChar ? (i != 20 && !IsDigit(entry[i])) : entry[i] != kEntryShape[i]) return false;
    }
    char name[kSnapshotStampChars + 2];
    for (size_t i = 0; i <= kSnapshotStampChars; ++i) name[i] = entry[kEntryPositions[i]];
    name[kSnapshotStampChars + 1] = '\0';
    const char* rest = entry + kEntryRestAt;
    // A name from the folder's listing holds no separator; an entry that
    // would rebuild one names no snapshot of this folder.
    if (std::strpbrk(name, "\\/:") || std::strpbrk(rest, "\\/:")) return false;
    const int written = std::snprintf(out, outSize, "%s%s%s%s", folder ? folder : "", name, rest, kSnapshotExtension);
    if (written <= 0 || static_cast<size_t>(written) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool ReadSnapshotBytes(const uint8_t* data, size_t size, CameraRecord* record, size_t* pictureSize) {
    // Set before parsing, so every false return reports the whole size as picture, or 0 for null
    // data.
    if (pictureSize) *pictureSize = data ? size : 0;
    if (!data || !record || !ParseSnapshotTrailer(data, size, record)) return false;
    // On success the trailer's kTrailerSize bytes are excluded from the picture.
    if (pictureSize) *pictureSize = size - kTrailerSize;
    return true;
}
