// Test-only: the configuration library's state pointed at a folder of the
// test's own, and camera stores written and read back whole.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/store_rules.h"
#include "core/startup/module_folder.h"
#include "core/view/camera_record.h"
#include "core/view/camera_store.h"
#include "tests/support/temp_folder.h"

namespace config_test {

// Bounds of the tests' waits on the dialogs' thread: generous, as the
// machine may be busy; the dialogs themselves answer at once.
constexpr int kWaitMs = 30000;

inline LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kWaitMs, &result);
    return static_cast<LRESULT>(result);
}

inline void SetItemText(HWND dialog, int id, const char* text) {
    SendTo(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

struct Camera {
    int id;
    const char* name;
    const char* mac = "";
};

// One slot per camera; the bytes that no field names carry a pattern per
// slot, so that byte-exact comparisons see whether a slot moved whole.
inline std::vector<uint8_t> StoreBytes(const std::vector<Camera>& cameras, int pattern = 0x40) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < cameras.size(); ++i) {
        StoreSlot s;
        std::memset(&s, static_cast<int>(pattern + i), sizeof s);
        s.record.cameraId = cameras[i].id;
        std::snprintf(s.record.location, sizeof s.record.location, "%s", cameras[i].name);
        std::snprintf(s.record.macText, sizeof s.record.macText, "%s", cameras[i].mac);
        AppendSlot(bytes, &s);
    }
    return bytes;
}

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + count);
}

// Makes a temporary folder the library's folder; the current directory
// (which the library changes to that folder) is put back at the end, so
// the folder can be removed.
class LibraryFolder {
public:
    // In the temporary folder, or in `in` (a folder ending in a backslash).
    explicit LibraryFolder(const char* in = nullptr) : folder_(in) {
        GetCurrentDirectoryA(sizeof previous_, previous_);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
    }
    ~LibraryFolder() { SetCurrentDirectoryA(previous_); }
    LibraryFolder(const LibraryFolder&) = delete;
    LibraryFolder& operator=(const LibraryFolder&) = delete;

    std::string File(const std::string& name) const { return folder_.File(name); }
    std::string Store() const { return File(kCameraStoreFile); }
    bool WriteStore(const std::vector<uint8_t>& bytes) const {
        return zentri_test::WriteWholeFile(Store(), bytes.data(), bytes.size());
    }
    std::vector<uint8_t> ReadStore() const { return ToBytes(zentri_test::ReadWholeFile(Store())); }
    int FileCount() const { return folder_.FileCount(); }
    const std::string& path() const { return folder_.path(); }

    static std::vector<uint8_t> ToBytes(const std::vector<unsigned char>& v) {
        return std::vector<uint8_t>(v.begin(), v.end());
    }

private:
    char previous_[MAX_PATH] = ".";
    zentri_test::TempFolder folder_;
};

}  // namespace config_test
