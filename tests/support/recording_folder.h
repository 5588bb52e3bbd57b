// A test's recordings go into a folder of its own: the drive table holds
// one slot, the test's temporary folder (given as network storage), and no
// drive of the machine, until the object goes; then the table is left
// empty. Tests whose views record take one, so that no recording is ever
// written into (or appended to in) the shared Windows prefix.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_file.h"
#include "core/view/view_capture.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

class RecordingFolder {
public:
    RecordingFolder() { dvrtest::UseFolderAsOnlySlot(&drives_, folder_.path() + "\\"); }
    ~RecordingFolder() {
        SetDVRNetworkStorage(0, "");
        dvrtest::FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
    }
    RecordingFolder(const RecordingFolder&) = delete;
    RecordingFolder& operator=(const RecordingFolder&) = delete;

    const TempFolder& folder() const { return folder_; }

    // The recordings of one position text ("<hour><location>.Z360"), oldest
    // hour first.
    std::vector<std::string> Files(const std::string& location) const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder_.path() + "\\*.Z360").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name = found.cFileName;
            if (name.size() > 12 && name.substr(12) == location + ".Z360") names.push_back(name);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every frame of those recordings, read back through the player's reader
    // (a frame that cannot be read is an empty one).
    std::vector<std::vector<uint8_t>> Frames(const std::string& location) const {
        std::vector<std::vector<uint8_t>> frames;
        for (const std::string& name : Files(location)) {
            dvrtest::FakeSystem quiet;
            ViewContext* player = NewViewContext();
            DVRFileObject* reader = CreateDVRFileObject(player, nullptr, &quiet);
            const std::string path = folder_.File(name);
            if (reader && OpenDVRFileForReading(reader, path.c_str(), player)) {
                for (int32_t n = 0; n < reader->frameCount; ++n) {
                    DVRFrameRead* r = ReadDVRFrameAt(reader, n);
                    frames.push_back(r ? std::vector<uint8_t>(r->lastFrameData, r->lastFrameData + r->lastFrameSize)
                                       : std::vector<uint8_t>());
                }
            }
            ReleaseDVRFileObject(reader);
            DeleteViewContext(player);
        }
        return frames;
    }

private:
    TempFolder folder_;
    dvrtest::FakeDrives drives_;
};

}  // namespace zentri_test
