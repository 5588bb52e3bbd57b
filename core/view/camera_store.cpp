#include "core/view/camera_store.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/startup.h"
#include "core/storage/whole_file.h"
#include "core/view/chosen_record.h"
#include "core/view/protected_actions.h"
#include "core/view/view_context.h"

CameraRecord g_scratchRecord = {};

namespace {

// A store larger than the configuration library writes is never read
// whole: nothing is written into it.
constexpr size_t kMaxStoreRead = 64u * 1024 * 1024;
// Times the records are chosen again on a store that another program
// keeps changing while it is written.
constexpr int kStoreWriteTries = 5;

// The bytes of the store at path; Missing, Ok, or the failure.
WholeRead ReadStore(const char* path, std::vector<uint8_t>* bytes, FileFailure* failure) {
    DWORD error = 0;
    const WholeRead read = ReadFileWhole(path, bytes, kMaxStoreRead, &error);
    if (read == WholeRead::TooLarge) error = ERROR_FILE_TOO_LARGE;
    if (read == WholeRead::Failed || read == WholeRead::TooLarge) *failure = {error ? error : ERROR_READ_FAULT, path};
    return read;
}

// The bytes of the store in the current directory; empty when there is
// none or it cannot be read whole.
std::vector<uint8_t> ReadStoreBytes() {
    std::vector<uint8_t> bytes;
    FileFailure ignored;
    if (ReadStore(kCameraStoreFile, &bytes, &ignored) != WholeRead::Ok) bytes.clear();
    return bytes;
}

// The slot of a store's bytes that saving the view would write, by the rule
// of ViewStoreSlot; -1 when there is none.
int ViewSlotIn(const std::vector<uint8_t>& bytes, const ViewContext& view) {
    CameraRecord r;
    if (view.storeSlotKnown && ReadSlotRecord(bytes, view.storeSlot, &r) && r.cameraId == view.record.cameraId)
        return view.storeSlot;
    if (view.record.cameraId < 0) return -1;
    for (int i = 0; ReadSlotRecord(bytes, i, &r); ++i)
        if (r.cameraId == view.record.cameraId) return i;
    return -1;
}

// The record of every view of the frame's table whose camera has been
// started, in the slot `slotOf` gives it (none: -1).
template <typename SlotOf>
std::vector<SlotRecord> StartedViewRecords(SlotOf slotOf) {
    std::vector<SlotRecord> records;
    const int count = g_layoutCount < kMaxViews ? g_layoutCount : kMaxViews;
    for (int i = 0; i < count; ++i) {
        HWND window = g_viewWindows[i];
        if (!window || !IsWindow(window)) continue;
        auto* view = reinterpret_cast<ViewContext*>(GetWindowLongPtrA(window, 0));
        if (!view || !view->captureStarted) continue;
        const int slot = slotOf(*view);
        if (slot >= 0) records.push_back({slot, RecordToStore(view)});
    }
    return records;
}

// The views' records could not be saved: said over the window the operator
// works in, but never while the Windows session ends, when nothing may ask
// or wait.
constexpr wchar_t kStoreNotWrittenText[] =
    L"The cameras' settings could not be saved in the camera list. The list was left as it was.";

// The failure said last, until the thread's message loop runs again: a
// view's layout command is saved again when the host hands it back to the
// view, and one command says its failure once.
FileFailure g_justSaid;

void CALLBACK ForgetSaidFailure(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    g_justSaid = {};
}

void ShowStoreNotWritten(HWND owner, const FileFailure& failure) {
    if (!failure.failed() || g_sessionEnding || g_processEnding) return;
    if (failure.error == g_justSaid.error && failure.file == g_justSaid.file) return;
    const std::wstring text = DescribeFailure(kStoreNotWrittenText, failure);
    MessageBoxW(owner && IsWindow(owner) ? owner : GetActiveWindow(), text.c_str(), L"???", MB_OK | MB_ICONERROR);
    if (SetTimer(nullptr, 0, 0, ForgetSaidFailure)) g_justSaid = failure;
}

}  // namespace

int WriteStoreSlots(const char* storePath, const SlotRecordChooser& choose, FileFailure* failure) {
    FileFailure ignored;
    FileFailure& said = failure ? *failure : ignored;
    said = {};
    const std::string full = FullPathOf(storePath);
    const char* path = full.c_str();
    for (int attempt = 0; attempt < kStoreWriteTries; ++attempt) {
        std::vector<uint8_t> store;
        switch (ReadStore(path, &store, &said)) {
            case WholeRead::Ok: break;
            case WholeRead::Missing: return 0;  // without a store nothing is saved
            case WholeRead::Failed:
            case WholeRead::TooLarge: return -1;
        }
        std::vector<uint8_t> changed = store;
        int written = 0;
        for (const SlotRecord& r : choose(store)) written += PutSlotRecord(changed, r.slot, r.record) ? 1 : 0;
        if (changed == store) return written;
        // Only onto the store the records were chosen on.
        said = WriteFileWhole(path, changed, WholeFilePlace::kReplace, [&]() -> DWORD {
            std::vector<uint8_t> now;
            FileFailure unread;
            return ReadStore(path, &now, &unread) == WholeRead::Ok && now == store ? 0 : ERROR_RETRY;
        });
        if (!said.failed()) return written;
        if (said.error != ERROR_RETRY) return -1;
    }
    // Another program kept changing it.
    said = {ERROR_SHARING_VIOLATION, path};
    return -1;
}

bool WriteCameraSlotTo(const char* storePath, int index, const CameraRecord& record, FileFailure* failure) {
    const auto one = [&](const std::vector<uint8_t>&) { return std::vector<SlotRecord>{{index, record}}; };
    return WriteStoreSlots(storePath, one, failure) > 0;
}

PackResult PackCameraSlots(const char* storePath, const int* indexes, int count, const char* targetPath,
                           WholeFilePlace atTheName, FileFailure* failure) {
    *failure = {};
    const std::string store = FullPathOf(storePath);
    std::vector<uint8_t> bytes;
    switch (ReadStore(store.c_str(), &bytes, failure)) {
        case WholeRead::Ok: break;
        case WholeRead::Missing: return PackResult::StoreMissing;
        case WholeRead::Failed:
        case WholeRead::TooLarge: return PackResult::Failed;
    }
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(count > 0 ? count : 0) * kStoreSlotSize);
    for (int i = 0; i < count; ++i) {
        StoreSlot slot;
        // A slot the store no longer holds (it changed since it was listed).
        if (!ReadStoreSlotBytes(bytes, indexes[i], &slot)) {
            *failure = {ERROR_HANDLE_EOF, store};
            return PackResult::Failed;
        }
        slot.record.ownerView = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&slot);
        packed.insert(packed.end(), bytes, bytes + sizeof slot);
    }
    *failure = WriteFileWhole(targetPath, packed, atTheName);
    return failure->failed() ? PackResult::Failed : PackResult::Ok;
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
    FileFailure failure;
    WriteStoreSlots(
        kCameraStoreFile,
        [](const std::vector<uint8_t>& store) {
            return StartedViewRecords([&](const ViewContext& view) { return ViewSlotIn(store, view); });
        },
        &failure);
    ShowStoreNotWritten(nullptr, failure);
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
    if (ReadStoreBytes() == before) return answer;
    // The store as it is when written: the host's list may be at work on
    // it still.
    const auto unchangedCameras = [&](const std::vector<uint8_t>& after) {
        return StartedViewRecords([&](const ViewContext& view) {
            const int was = ViewSlotIn(before, view);
            const int is = ViewSlotIn(after, view);
            CameraRecord old, now;
            if (was < 0 || is < 0 || !ReadSlotRecord(before, was, &old) || !ReadSlotRecord(after, is, &now) ||
                std::memcmp(&old, &now, sizeof old) != 0)
                return -1;
            return is;
        });
    };
    FileFailure failure;
    WriteStoreSlots(kCameraStoreFile, unchangedCameras, &failure);
    ShowStoreNotWritten(nullptr, failure);
    return answer;
}

extern "C" int __stdcall SaveCameraConfigure(ViewContext* view) {
    EnsureHalvornikStarted();
    if (!view) return 0;
    // The camera list changes: asked for first while "Protected" is on.
    if (!ProtectedViewActionAllowed(view->viewWindow, view)) return 0;
    FileFailure failure;
    const auto ownSlot = [view](const std::vector<uint8_t>& store) {
        const int slot = ViewSlotIn(store, *view);
        return slot >= 0 ? std::vector<SlotRecord>{{slot, RecordToStore(view)}} : std::vector<SlotRecord>{};
    };
    const int written = WriteStoreSlots(kCameraStoreFile, ownSlot, &failure);
    ShowStoreNotWritten(view->viewWindow, failure);
    return written > 0 ? 1 : 0;
}
