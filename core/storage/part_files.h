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

// Removes the parts (and their left locks) in folder of destinations whose
// names end in extension (".exe", ".z360"; any letter case) whose jobs have
// gone. The parts of jobs still running, and every other file, stay. With
// unnumberedToo, "<destination>.part" too (the part of every copy was
// named so before), unless its writer still holds it open.
void ClearLeftParts(const std::string& folder, const char* extension, bool unnumberedToo = false);
