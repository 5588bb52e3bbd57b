/*
 * Keeps the table of recording drive slots, built by a scan through a replaceable DvrDriveSystem
 * whose default calls Win32. ScanDVRDrives copies the network settings under g_lock, builds a
 * local table with the disk and folder calls made outside the lock, then swaps it in under the
 * lock and marks the scan done. Readers copy a slot out under the lock and query the disk on that
 * copy, except the pick functions, which query each slot's free space while holding g_lock.
 */
#include "core/dvr/dvr_drives.h"

#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/startup/system_paths.h"
#include "core/view/view_context.h"

namespace {

class Win32DriveSystem final : public DvrDriveSystem {
public:
    std::vector<std::string> ListDrives() override {
        std::vector<std::string> drives;
        char buffer[512];
        const DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
        // GetLogicalDriveStringsA returns the size it needs when the buffer is too small, so a
        // result of 512 or more is treated as a failure and yields no drives.
        if (n == 0 || n >= sizeof buffer) return drives;
        // The buffer holds NUL-ended strings followed by an empty one, and each step skips one
        // string and its NUL.
        for (const char* p = buffer; *p; p += std::strlen(p) + 1) drives.emplace_back(p);
        return drives;
    }
    std::string WindowsFolder() override {
        char folder[MAX_PATH];
        const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
        return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
    }
    unsigned DriveType(const char* root) override { return GetDriveTypeA(root); }
    bool DiskSpace(const char* root, double* freeBytes, double* totalBytes) override {
        ULARGE_INTEGER available, total, totalFree;
        // The free space reported is the disk's whole free space, not the part the caller's quota
        // allows.
        if (!GetDiskFreeSpaceExA(root, &available, &total, &totalFree)) return false;
        *freeBytes = static_cast<double>(totalFree.QuadPart);
        *totalBytes = static_cast<double>(total.QuadPart);
        return true;
    }
    bool FolderExists(const char* path) override {
        const DWORD a = GetFileAttributesA(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    bool MakeFolder(const char* path) override { return CreateDirectoryA(path, nullptr) != 0; }
    bool RemoveFolder(const char* path) override { return RemoveDirectoryA(path) != 0; }
    bool ProbeFolder(const char* folder) override {
        static std::atomic<unsigned> probes{0};
        // The serial mixes the tick count, the process id and a per-call counter, so probes made
        // at the same time, in this process or another, start at different names.
        unsigned serial = (GetTickCount() ^ (GetCurrentProcessId() << 16)) + probes.fetch_add(1) * 7919u;
        for (int attempt = 0; attempt < 100; ++attempt, ++serial) {
            char path[MAX_PATH];
            if (std::snprintf(path, sizeof path, "%sTest.%08x", folder, serial) >= static_cast<int>(sizeof path))
                return false;
            // CREATE_NEW never opens an existing file, share mode 0 keeps others out, and
            // delete-on-close removes the file when the handle is closed.
            HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h != INVALID_HANDLE_VALUE) return CloseHandle(h) != 0;
            const DWORD error = GetLastError();
            // Only a name clash is retried, with the next serial and up to 100 times. Any other
            // error means the folder cannot take a file.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }
    // What "attrib.exe +H +S" does, without starting a program found by name.
    void HideFolder(const char* path) override {
        const DWORD a = GetFileAttributesA(path);
        if (a != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(path, a | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
};

struct DriveTable {
    DVRDriveSlot slots[kDVRDriveSlotCount];
    int count;
    bool network;  // slot 0 is the network folder
};

std::mutex g_lock;  // guards the table and the network setting
DriveTable g_table;
bool g_networkOn = false;
std::string g_networkFolder;
std::atomic<int> g_skipSystemDisk{0};
std::atomic<DvrDriveSystem*> g_system{nullptr};
std::atomic<bool> g_scanned{false};

DvrDriveSystem* System() {
    DvrDriveSystem* s = g_system.load();
    return s ? s : DefaultDvrDriveSystem();
}

// The text is cut to size − 1 characters and always ended with a NUL, so size must be at least 1.
void CopyText(char* out, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool TestFolder(DvrDriveSystem* system, const char* folder) { return system->ProbeFolder(folder); }

double SpaceOf(DvrDriveSystem* system, const char* root, double* total) {
    double freeBytes = 0, totalBytes = 0;
    // An empty root or a failed query counts as no space, for free and total alike.
    if (!root[0] || !system->DiskSpace(root, &freeBytes, &totalBytes)) freeBytes = totalBytes = 0;
    if (total) *total = totalBytes;
    return freeBytes;
}

// Caller holds g_lock.
int PickLocked(DvrDriveSystem* system) {
    if (g_table.network) return 0;
    int best = 0;
    double bestFree = 0;
    for (int i = 0; i < g_table.count; ++i) {
        const double freeBytes = SpaceOf(system, g_table.slots[i].root, nullptr);
        // Slot 0 seeds the choice, and only strictly more free space replaces it, so ties go to
        // the lower slot: free spaces 10, 30 and 30 pick slot 1. An empty table also gives 0.
        if (i == 0 || freeBytes > bestFree) {
            best = i;
            bestFree = freeBytes;
        }
    }
    return best;
}

}  // namespace

DvrDriveSystem* DefaultDvrDriveSystem() {
    static Win32DriveSystem system;
    return &system;
}

void SetDvrDriveSystem(DvrDriveSystem* system) { g_system.store(system); }

void SetDVRNetworkStorage(int on, const char* folder) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_networkFolder = folder ? folder : "";
    g_networkOn = on != 0 && !g_networkFolder.empty();
}

bool DVRNetworkStorageOn() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_networkOn;
}

std::string DVRNetworkFolder() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_networkFolder;
}

void SetDVRSkipSystemDisk(int skip) { g_skipSystemDisk.store(skip); }
int GetDVRSkipSystemDisk() { return g_skipSystemDisk.load(); }

void ScanDVRDrives() {
    DvrDriveSystem* system = System();
    bool networkOn;
    std::string networkFolder;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        networkOn = g_networkOn;
        networkFolder = g_networkFolder;
    }
    DriveTable table{};
    if (networkOn) {
        // A folder stored without its final backslash whose last part is
        // longer than three characters stands for the folder above it.
        std::string folder = networkFolder;
        const size_t last = folder.rfind('\\');
        // For example, "\\srv\share\recordings" is cut to "\\srv\share\", while "D:\Rec\ab" is
        // kept and later becomes "D:\Rec\ab\" with root "D:\Rec\".
        if (last != std::string::npos && folder.size() - last > 3) folder.resize(last + 1);
        const size_t rootEnd = folder.rfind('\\');
        const std::string root = rootEnd == std::string::npos ? folder : folder.substr(0, rootEnd + 1);
        // Network storage is only on with a non-empty folder, and a cut leaves a backslash, so
        // back() always has a character to read.
        if (folder.back() != '\\') folder += '\\';
        CopyText(table.slots[0].folder, sizeof table.slots[0].folder, folder);
        CopyText(table.slots[0].root, sizeof table.slots[0].root, root);
        // Slot 0 stays the network folder even when it cannot be reached
        // now: recordings are written there (and fail visibly meanwhile), and
        // the recorded-file list looks for them there.
        table.count = 1;
        table.network = true;
    }

    char root[MAX_PATH];
    RootOfWindowsFolder(system->WindowsFolder().c_str(), root, sizeof root);
    const std::string systemRoot = root;
    const bool skipSystem = g_skipSystemDisk.load() != 0;

    for (const std::string& entry : system->ListDrives()) {
        // The limit includes the network slot, so at most 99 drives can join it.
        if (table.count >= kDVRDriveSlotCount) break;
        char letter = 0;
        for (char c : entry) {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                break;
            }
        }
        if (!letter) continue;
        const std::string root = std::string(1, letter) + ":\\";
        if (skipSystem && EqualNoCase(root, systemRoot)) continue;
        const unsigned type = system->DriveType(root.c_str());
        // Only removable, fixed and remote drives are kept; CD-ROM drives, RAM disks and unknown
        // types are skipped.
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE) continue;
        const std::string folder = root + "ZENTRIDVR\\";
        if (!system->FolderExists(folder.c_str())) system->MakeFolder(folder.c_str());
        if (!system->FolderExists(folder.c_str()) || !TestFolder(system, folder.c_str())) continue;
        const std::string bare = folder.substr(0, folder.size() - 1);
        system->HideFolder(bare.c_str());
        double total = 0;
        SpaceOf(system, root.c_str(), &total);
        // Drives of 6,000,000,000 bytes or less lose the folder again. RemoveDirectoryA removes
        // only an empty folder, so one that holds files stays.
        if (total > kDVRMinDriveBytes) {
            DVRDriveSlot& slot = table.slots[table.count++];
            CopyText(slot.folder, sizeof slot.folder, folder);
            CopyText(slot.root, sizeof slot.root, root);
        } else {
            system->RemoveFolder(folder.c_str());
        }
    }
    // The new table replaces the old one in a single step under the lock. g_scanned then stops
    // ScanDVRDrivesOnce from scanning again, while a direct ScanDVRDrives still rescans.
    std::lock_guard<std::mutex> hold(g_lock);
    g_table = table;
    g_scanned.store(true);
}

void ScanDVRDrivesOnce() {
    // This mutex is separate from g_lock, which the scan takes itself; it makes two first callers
    // run a single scan.
    static std::mutex once;
    std::lock_guard<std::mutex> hold(once);
    if (!g_scanned.load()) ScanDVRDrives();
}

int GetDVRDriveSlotCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_table.count;
}

// The slot is copied out, so the caller's slot stays whole while a rescan replaces the table.
bool GetDVRDriveSlot(int slot, DVRDriveSlot* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (slot < 0 || slot >= g_table.count) return false;
    *out = g_table.slots[slot];
    return true;
}

int TestDVRFolder(int slot) {
    DVRDriveSlot s;
    if (!GetDVRDriveSlot(slot, &s)) return 0;
    return TestFolder(System(), s.folder) ? 1 : 0;
}

double GetDriveSpace(int slot, double* total) {
    DVRDriveSlot s;
    if (!GetDVRDriveSlot(slot, &s)) {
        if (total) *total = 0;
        return 0;
    }
    return SpaceOf(System(), s.root, total);
}

int PickDVRDrive() {
    std::lock_guard<std::mutex> hold(g_lock);
    // The free-space queries run while g_lock is held, so other table readers wait for as long as
    // they take.
    return PickLocked(System());
}

bool PickDVRDriveFolder(int* slot, char* folder, size_t folderSize) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int picked = PickLocked(System());
    *slot = picked;
    // With folderSize 0, nothing is written to folder; otherwise both false returns below leave it
    // empty.
    if (folderSize) folder[0] = 0;
    // Without a usable slot there is no folder: a recording must not land
    // in the current folder, where no list would find it.
    if (picked >= g_table.count) return false;
    const char* from = g_table.slots[picked].folder;
    // A folder that does not fit along with its NUL is refused, not cut.
    if (std::strlen(from) >= folderSize) return false;
    std::strcpy(folder, from);
    return true;
}

int IsDVRDriveLow(ViewContext* view) {
    if (!view) return 0;
    // A slot that is not in the table reports 0 free bytes, so it counts as low.
    return GetDriveSpace(view->dvrSlot, nullptr) < kDVRLowDriveBytes ? 1 : 0;
}
