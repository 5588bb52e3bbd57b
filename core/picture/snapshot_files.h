// Snapshot files without windows: the ".360" names in the snapshot folder,
// the list entries the snapshot browser shows for them and the file names
// it rebuilds from its entries, and the record of snapshot bytes that a
// browser hands over. Plain text and bytes only.
//
// A name is "YYYYMMDDhhmmss<view id><location>.360"; its list entry is
// "YYYY/MM/DD hh:mm:ss <first digit of the view id> <the rest>". Building
// the entry and rebuilding the name are exact inverses for every name of
// that pattern, however long the view id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

constexpr char kSnapshotExtension[] = ".360";
// Characters of a camera's location that a new name keeps.
constexpr size_t kSnapshotLocationChars = 79;
// The date and time at the start of every snapshot name.
constexpr size_t kSnapshotStampChars = 14;

// "<folder>YYYYMMDDhhmmss<view id><location>.360" for a snapshot taken at
// `time` of view `viewId`: the location (at most `locationSize` bytes, cut
// to 79 characters) with every character that could leave the folder or
// that no file name may hold replaced by '_'. False when the name does not
// fit into outSize.
bool FormatSnapshotFileName(char* out, size_t outSize, const char* folder, const RecordTime& time, int viewId,
                            const char* location, size_t locationSize);

// The name a snapshot takes when `name` ("....360") is in use already:
// attempt 1 is the name itself, attempt n > 1 puts "-n" before the
// extension ("201102231405093Gate-2.360"). False when it does not fit or
// the name has no ".360".
constexpr int kSnapshotNameAttempts = 1000;
bool SnapshotNameAttempt(const char* name, int attempt, char* out, size_t outSize);

// True when the name ends in ".360", ignoring case.
bool HasSnapshotExtension(const char* name);

// The list entry of a snapshot's file name given without folder and
// extension. False (out empty) for a name that does not follow the pattern:
// shorter than 15 characters, or not 14 digits first.
bool SnapshotListEntry(const char* stem, char* out, size_t outSize);

// The file name behind a list entry, "<folder><name>.360". False when the
// entry is not one that SnapshotListEntry makes, when the name would leave
// the folder, or when it does not fit.
bool SnapshotPathFromEntry(const char* entry, const char* folder, char* out, size_t outSize);

// What the bytes of a whole snapshot file say: its record when the data
// ends in a settings trailer (the record then made safe to hold), and how
// many bytes before it are the picture. False when there is no trailer:
// the data is a picture alone, *record is untouched and *pictureSize is the
// whole size.
bool ReadSnapshotBytes(const uint8_t* data, size_t size, CameraRecord* record, size_t* pictureSize);
