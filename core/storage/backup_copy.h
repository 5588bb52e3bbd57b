// The backup copy of one recording and the texts of backup copies, apart
// from the dialogs.
//
// A copy never harms what it copies or what it replaces: it refuses to
// copy a file onto itself (compared by identity, not by name), writes into
// a part of its own beside the destination (core/storage/part_files.h) and
// renames that only once every byte is written, and leaves no partial file
// behind; a part left by a backup that was killed is removed by the next
// backup into the folder. A source is deleted only after its own copy has
// been compared with it byte for byte, and no two sources ever share one
// copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DvrFileIO;

// Bytes moved per read and write.
constexpr int64_t kBackupChunkBytes = 1000000;

enum class BackupCopyResult {
    kCopied,
    kSameFile,         // source and destination are one file
    kSourceFailed,     // cannot open or size the source
    kDestinationFailed,// cannot create, write or rename the copy
    kReadFailed,
    kNoMemory,
};

// Copies source to destination through the file library (io; null: the
// default). progress(bytesCopied) runs after every chunk and after the last
// piece (and once with 0 for an empty source). The copy is written, flushed
// and closed, every step checked, before it takes the destination's name.
// A file that is at the destination by then stays, and the copy fails
// (kDestinationFailed) unless that file holds the same bytes (another
// backup of the same recording made it meanwhile) or, with
// replacesEarlierState, is an earlier state of the recording copied (the
// recorder only appends; judged right before the copy takes its place),
// which the copy replaces.
// When it fails, *error (when given) holds what the system said of the
// failed call (or the error that names what failed) and *failedFile the
// file it concerned.
BackupCopyResult CopyRecordingFile(const char* source, const char* destination,
                                   const std::function<void(int64_t)>& progress, DvrFileIO* io = nullptr,
                                   bool replacesEarlierState = true, uint32_t* error = nullptr,
                                   std::string* failedFile = nullptr);

// Where the backup copy of a recording goes. Two recordings may share a
// name (an hour split over two drives by a restart, or recorded again
// after a backup), and no copy ever replaces the copy of another one: the
// name is used while no file has it; a file of the name that holds the
// source's bytes already is its copy and is used again; a file of the name
// that is an earlier state of the same recording (the recorder only
// appends) is its copy too, and is replaced once the new copy is whole;
// otherwise the copy takes the name with " (2)", " (3)" ... before its
// extension. Paths in `taken` (the copies made so far in one run, compared
// ignoring case) and the source itself are never chosen. False when no
// name can be had: out->path is then the name that failed and *error
// (when given) why (a path too long for the system, or every numbered
// name taken).
struct BackupTarget {
    std::string path;
    bool alreadyCopied;  // the file there holds the source's bytes
    bool replaces = false;  // the file there is an earlier state of the source
};
bool PlanBackupTarget(const std::string& folder, const std::string& name, const std::string& source,
                      const std::vector<std::string>& taken, BackupTarget* out, DvrFileIO* io = nullptr,
                      uint32_t* error = nullptr);

// True when both paths name one existing file (same volume and file index),
// or the same full path.
bool SameFile(const char* a, const char* b);

// True when both files hold the same bytes.
bool FilesEqual(const char* a, const char* b, DvrFileIO* io = nullptr);

// True when `copy` is an earlier state of the recording `source`: both are
// ".Z360" recordings with the same header (camera, start, format), the
// copy's frame count is at most the source's, and the copy's frames are the
// source's first frames, at the same places, byte for byte.
bool IsEarlierStateOf(const char* copy, const char* source, DvrFileIO* io = nullptr);

// The shown text of a backup copy's name: "YYYY/MM/DD hh:mm -- position"
// (the position up to the name's last dot). A name too short for the
// stamp is shown as it is.
void FormatBackupText(const char* name, char* out, size_t outSize);
