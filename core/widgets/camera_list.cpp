/*
 * Keeps the camera store's slots in one global calloc'd array. Each load frees the previous array
 * first, so a failed load leaves the list empty (null, count 0).
 */
#include "core/widgets/camera_list.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/startup/module_folder.h"
#include "core/widgets/widget_tables.h"

CameraList g_cameraList = {};

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void FreeCameraConfigArray() {
    std::free(g_cameraList.slots);
    // Reset to null and 0, so a repeated free is harmless.
    g_cameraList = CameraList{};
}

void LoadCameraConfigFile() {
    ChangeToModuleSubdir(".");
    FreeCameraConfigArray();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(kCameraStoreFile, "rb"));
    if (!file) return;
    if (_fseeki64(file.get(), 0, SEEK_END) != 0) return;
    const long long size = _ftelli64(file.get());
    if (_fseeki64(file.get(), 0, SEEK_SET) != 0) return;
    const int n = CameraListSlotCount(size);
    // CameraListSlotCount turns the file size into a slot count; a size too short for one slot
    // gives no list.
    if (n <= 0) return;
    auto* slots = static_cast<StoreSlot*>(std::calloc(static_cast<size_t>(n), sizeof(StoreSlot)));
    if (!slots) return;
    int read = 0;
    while (read < n && ReadStoreSlot(file.get(), size, read, &slots[read])) ++read;
    if (read == 0) {
        std::free(slots);
        return;
    }
    g_cameraList.slots = slots;
    g_cameraList.count = read;
}
