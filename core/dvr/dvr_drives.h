// The recording drive slots: where new recordings go and where the
// recorded-file list looks. Slot 0 is the network folder while network
// storage is on; the machine's drives with a "ZENTRIDVR" folder that can be
// written and more than 6,000,000,000 bytes follow.
//
// The table is rebuilt on the host's thread (start-up, network settings
// changed) and read by the capture threads when they open a file; a lock
// keeps a reader from seeing a half-built table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ViewContext;

constexpr int kDVRDriveSlotCount = 100;
constexpr double kDVRMinDriveBytes = 6000000000.0;
constexpr double kDVRLowDriveBytes = 4000000000.0;

struct DVRDriveSlot {
    char folder[260];  // ends in a backslash
    char root[260];    // what free-space queries use
};

// The machine as the drive scan sees it; the default is Win32.
class DvrDriveSystem {
public:
    virtual ~DvrDriveSystem() = default;
    // One entry per drive, A to Z; the first letter of an entry names it.
    virtual std::vector<std::string> ListDrives() = 0;
    virtual std::string WindowsFolder() = 0;
    // GetDriveType's values: 2 removable, 3 fixed, 4 remote, ...
    virtual unsigned DriveType(const char* root) = 0;
    virtual bool DiskSpace(const char* root, double* freeBytes, double* totalBytes) = 0;
    virtual bool FolderExists(const char* path) = 0;
    virtual bool MakeFolder(const char* path) = 0;
    virtual bool RemoveFolder(const char* path) = 0;
    // True when a file can be made in folder (which ends in '\\'): a new
    // file of a name of its own, gone once closed; no file there is touched.
    virtual bool ProbeFolder(const char* folder) = 0;
    // Marks a folder hidden and system ("attrib +H +S").
    virtual void HideFolder(const char* path) = 0;
};

DvrDriveSystem* DefaultDvrDriveSystem();
// Replaces the drive system (tests); null restores the default.
void SetDvrDriveSystem(DvrDriveSystem* system);

// Network storage as the scan and the list use it: on/off and its folder.
// Read from the settings by the network-storage code.
void SetDVRNetworkStorage(int on, const char* folder);
// True with network storage on and a folder given.
bool DVRNetworkStorageOn();
// The network folder as stored (not cut); empty when none.
std::string DVRNetworkFolder();

// "SkipSystemDisk": never record on the drive of the Windows folder.
void SetDVRSkipSystemDisk(int skip);
int GetDVRSkipSystemDisk();

// Builds the table: every drive that can take recordings gets its
// "ZENTRIDVR" folder (made when missing, hidden).
void ScanDVRDrives();
// Scans unless the table was built before: a process that started as a
// player of one given recording scans no drives until something asks for
// the recording drives (and makes no folder on them).
void ScanDVRDrivesOnce();
int GetDVRDriveSlotCount();
// A copy of slot i; false when i is not a slot of the table.
bool GetDVRDriveSlot(int slot, DVRDriveSlot* out);
// 1 when a file "Test" can be created in the slot's folder and deleted again.
int TestDVRFolder(int slot);
// Free bytes of the slot's root (0 when the query fails); the total size
// goes to *total when given.
double GetDriveSpace(int slot, double* total);
// The slot for a new recording: the network folder while network storage
// is on, else the drive with the most free space; 0 when there is none.
int PickDVRDrive();
// PickDVRDrive and that slot's folder in one look at the table; false (and
// an empty folder) when the slot has no usable folder.
bool PickDVRDriveFolder(int* slot, char* folder, size_t folderSize);
// 1 when the free space of the view's dvrSlot is below 4,000,000,000 bytes.
int IsDVRDriveLow(ViewContext* view);
