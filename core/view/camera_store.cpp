#include "core/view/camera_store.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/view/chosen_record.h"
#include "core/view/protected_actions.h"
#include "core/view/view_context.h"

CameraRecord g_scratchRecord = {};

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const char* path, const char* mode) { return File(path ? std::fopen(path, mode) : nullptr); }

// A store larger than the configuration library writes is compared by its
// size only: nothing is carried into it.
constexpr long long kMaxComparedStore = 64ll * 1024 * 1024;

// The bytes of the store in the current directory; empty when there is
// none or it cannot be read whole.
std::vector<uint8_t> ReadStoreBytes() {
    std::vector<uint8_t> bytes;
    File f = Open(kCameraStoreFile, "rb");
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return bytes;
    const long length = std::ftell(f.get());
    if (length <= 0 || length > kMaxComparedStore || std::fseek(f.get(), 0, SEEK_SET) != 0) return bytes;
    bytes.resize(static_cast<size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) bytes.clear();
    return bytes;
}

// The record of slot `index` of a store's bytes (a short last slot's
// missing bytes as zeros); false when the bytes hold no such slot.
bool SlotRecordOf(const std::vector<uint8_t>& bytes, int index, CameraRecord* out) {
    const long long length = static_cast<long long>(bytes.size());
    if (index < 0 || index >= StoreSlotCount(length)) return false;
    const size_t at = static_cast<size_t>(index) * kStoreSlotSize;
    const size_t held = bytes.size() - at < sizeof(CameraRecord) ? bytes.size() - at : sizeof(CameraRecord);
    CameraRecord r{};
    std::memcpy(&r, bytes.data() + at, held);
    *out = r;
    return true;
}

// The slot of a store's bytes that saving the view would write, by the rule
// of ViewStoreSlot; -1 when there is none.
int ViewSlotIn(const std::vector<uint8_t>& bytes, const ViewContext& view) {
    CameraRecord r;
    if (view.storeSlotKnown && SlotRecordOf(bytes, view.storeSlot, &r) && r.cameraId == view.record.cameraId)
        return view.storeSlot;
    if (view.record.cameraId < 0) return -1;
    for (int i = 0; SlotRecordOf(bytes, i, &r); ++i)
        if (r.cameraId == view.record.cameraId) return i;
    return -1;
}

// Each view of the frame's table whose camera has been started.
template <typename F>
void ForEachStartedView(F f) {
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i) {
        HWND window = g_viewWindows[i];
        if (!window || !IsWindow(window)) continue;
        auto* view = reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0));
        if (view && view->captureStarted) f(view);
    }
}

}  // namespace

PackResult PackCameraSlots(const char* storePath, const int* indexes, int count, const char* targetPath) {
    File store = Open(storePath, "rb");
    if (!store) return PackResult::StoreMissing;
    if (!targetPath || !*targetPath) return PackResult::TargetFailed;

    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", targetPath);
    char* slash = std::strrchr(folder, '\\');
    char* forward = std::strrchr(folder, '/');
    if (forward && (!slash || forward > slash)) slash = forward;
    if (slash) {
        slash[1] = '\0';  // keep the separator: "C:\" names the root, "C:" does not
    } else {
        std::strcpy(folder, ".");
    }
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder, "zcu", 0, temporary)) return PackResult::TargetFailed;
    File target = Open(temporary, "wb");
    if (!target) {
        DeleteFileA(temporary);
        return PackResult::TargetFailed;
    }
    long length = -1;
    if (std::fseek(store.get(), 0, SEEK_END) == 0) length = std::ftell(store.get());
    bool ok = length >= 0;
    StoreSlot slot;
    for (int i = 0; ok && i < count; ++i) {
        ok = ReadStoreSlot(store.get(), length, indexes[i], &slot);
        if (!ok) break;
        slot.record.ownerView = 0;
        ok = std::fwrite(&slot, 1, sizeof slot, target.get()) == sizeof slot;
    }
    ok = ok && std::fflush(target.get()) == 0;
    target.reset();
    if (!ok) {
        DeleteFileA(temporary);
        return PackResult::IoFailed;
    }
    if (!MoveFileExA(temporary, targetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        DeleteFileA(temporary);
        return PackResult::TargetFailed;
    }
    return PackResult::Ok;
}

int FindCameraSlot(int cameraId) { return FindCameraSlotIn(kCameraStoreFile, cameraId); }

int ReadCameraSlot(ViewContext* view, int index) {
    int slot = -1;
    if (!view || !ReadCameraSlotFrom(kCameraStoreFile, index, &view->record, &slot)) return 0;
    view->storeSlot = slot;
    view->storeSlotKnown = 1;
    return 1;
}

int WriteCameraSlot(ViewContext* view, int index) {
    return view && WriteCameraSlotTo(kCameraStoreFile, index, RecordToStore(view)) ? 1 : 0;
}

int LoadViewCamera(ViewContext* view) {
    if (!view) return 0;
    ChangeToModuleSubdir(".");
    char key[32];
    std::snprintf(key, sizeof key, kKeyViewCameraFormat, view->viewId);
    char text[64];
    if (ReadSetting(CallerSection(), key, "", text, sizeof text) > 0) {
        const int slot = FindCameraSlot(std::atoi(text));
        if (slot >= 0) return ReadCameraSlot(view, slot);
    }
    return ReadCameraSlot(view, view->viewId);
}

void SaveViewSettings() {
    ChangeToModuleSubdir(".");
    WriteShowSettings();
    ForEachStartedView([](ViewContext* view) {
        const int slot = ViewStoreSlot(view);
        if (slot >= 0) WriteCameraSlot(view, slot);
    });
}

int ViewStoreSlot(const ViewContext* view) {
    if (!view) return -1;
    if (view->storeSlotKnown && view->storeSlot >= 0) {
        // The configuration library may have rewritten the store since.
        CameraRecord stored;
        int slot = -1;
        if (ReadCameraSlotFrom(kCameraStoreFile, view->storeSlot, &stored, &slot) && slot == view->storeSlot &&
            stored.cameraId == view->record.cameraId)
            return slot;
    }
    return FindCameraSlot(view->record.cameraId);
}

intptr_t HandCameraListToHost(const std::function<intptr_t()>& callHost) {
    ChangeToModuleSubdir(".");
    const std::vector<uint8_t> before = ReadStoreBytes();
    const intptr_t answer = callHost();
    ChangeToModuleSubdir(".");
    const std::vector<uint8_t> after = ReadStoreBytes();
    if (after == before) return answer;
    ForEachStartedView([&](ViewContext* view) {
        const int was = ViewSlotIn(before, *view);
        const int is = ViewSlotIn(after, *view);
        CameraRecord old, now;
        if (was < 0 || is < 0 || !SlotRecordOf(before, was, &old) || !SlotRecordOf(after, is, &now) ||
            std::memcmp(&old, &now, sizeof old) != 0)
            return;
        WriteCameraSlot(view, is);
    });
    return answer;
}

extern "C" int __stdcall SaveCameraConfigure(ViewContext* view) {
    EnsureHalvornikStarted();
    if (!view) return 0;
    // The camera list changes: asked for first while "Protected" is on.
    if (!ProtectedViewActionAllowed(view->viewWindow, view)) return 0;
    const int slot = ViewStoreSlot(view);
    return slot >= 0 ? WriteCameraSlot(view, slot) : 0;
}
