// Parts: the names beside a destination under which a file the suite
// writes for others (a pack, a backup copy) is written until it is whole
// and takes the destination's name in one step.
//
// Each part has a name of its own ("<destination>.XXXXXXXX.part"), so two
// jobs writing one destination at once never share one, and a lock beside
// it ("<destination>.XXXXXXXX.lock", hidden) that its job holds open, shared
// with no one, from before the part is made until it has taken its name or
// is deleted. The lock goes when its handle closes, also when the job's
// process is killed; a part without a held lock belongs to a job that has
// gone, and the next job into that folder removes it. Locks and parts work
// across processes (and machines, on a shared folder): a held lock cannot
// be deleted.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
#include <string>

// The characters a part's name adds to its destination's.
constexpr size_t kPartNameExtraChars = sizeof ".XXXXXXXX.part" - 1;

class PartBeside {
public:
    PartBeside() = default;
    ~PartBeside() { Release(); }
    PartBeside(const PartBeside&) = delete;
    PartBeside& operator=(const PartBeside&) = delete;

    // Takes a part name beside destination and holds its lock; the part
    // itself is not made. 0, or what the system said (the folder is
    // missing or refuses files, the name would be too long).
    DWORD Reserve(const std::string& destination);
    // The part's full path ("" before Reserve).
    const std::string& path() const { return part_; }
    // Deletes the part when it is still there (it did not take its name)
    // and gives up the lock.
    void Release();

private:
    HANDLE lock_ = INVALID_HANDLE_VALUE;
    std::string part_;
};

// True when a file (not a folder) has the name.
inline bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the part's file, new and shared with no one, for writing: its
// handle, or INVALID_HANDLE_VALUE (GetLastError says why).
HANDLE CreatePart(const PartBeside& part);

// Writes size bytes at the file's position: 0, or what the system said (a
// write that took fewer bytes than it was given: the disk is full).
DWORD WriteBytes(HANDLE file, const void* data, size_t size);

// Ends the writing of a file: with no earlier failure, flushed and closed,
// both checked (a full disk may first be said by the flush); closed in any
// case. 0, or the earlier failure, or what the system said.
DWORD FinishWriting(HANDLE file, DWORD earlier);

// The part takes destination's name in one step. With replace, a file of
// that name is replaced; without, one there stays and the system says that
// it exists. 0, or what the system said.
DWORD PutPartInPlace(const PartBeside& part, const std::string& destination, bool replace);

// How a copy between two open files failed: what the system said (0 when
// the copy was stopped), and whether it was the read.
struct CopyFailure {
    DWORD error = 0;
    bool reading = false;
};

// Copies what is left of `in` to `out` in pieces of up to `block` bytes.
// `piece(bytes)` hears of every piece written and stops the copy by
// answering false. True when everything was copied.
template <class OnPiece>
bool CopyOpenFile(HANDLE in, HANDLE out, size_t block, OnPiece&& piece, CopyFailure* failure) {
    *failure = CopyFailure{};
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[block]);
    if (!buffer) {
        *failure = CopyFailure{ERROR_NOT_ENOUGH_MEMORY, true};
        return false;
    }
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.get(), static_cast<DWORD>(block), &got, nullptr)) {
            *failure = CopyFailure{GetLastError(), true};
            return false;
        }
        if (got == 0) return true;
        if (const DWORD error = WriteBytes(out, buffer.get(), got)) {
            *failure = CopyFailure{error, false};
            return false;
        }
        if (!piece(got)) return false;
    }
}

// Removes the parts (and their left locks) in folder of destinations whose
// names end in extension (".exe", ".z360"; any letter case) whose jobs have
// gone. The parts of jobs still running, and every other file, stay. With
// unnumberedToo, "<destination>.part" too (the part of every copy was
// named so before), unless its writer still holds it open.
void ClearLeftParts(const std::string& folder, const char* extension, bool unnumberedToo = false);
