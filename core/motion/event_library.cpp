/*
 * Decides whether and from where a camera view may load the operator's event library, hands the
 * loaded library to the view under the view mutex, and ends it through the view's EventWorker.
 * Loading checks, in order: the record's switch and names, the build and the caller, the local
 * camera store, the path rules, the process-wide fault and left-behind lists, and finally the
 * function. Ending takes the view's fields under the lock and waits outside it. A call left behind
 * stores a retry mark taken from the global count of returned calls, and RetakeViewEventLibrary
 * compares against that mark on later motion frames.
 */
#include "core/motion/event_library.h"

#include <cstring>

#include "core/motion/library_location.h"
#include "core/motion/event_worker.h"
#include "core/startup/build_variant.h"
#include "core/startup/caller_id.h"
#include "core/startup/module_folder.h"
#include "core/view/camera_store.h"
#include "core/view/record_text.h"
#include "core/view/view_lock.h"

namespace {

template <size_t N>
bool SameFieldText(const char (&a)[N], const char (&b)[N]) {
    // Compares only the text that FieldTextLength measures, so bytes after the text in the fixed
    // fields never matter.
    const size_t n = FieldTextLength(a);
    return n == FieldTextLength(b) && std::memcmp(a, b, n) == 0;
}

}  // namespace

bool EventLibrariesAllowed() { return VariantLoadsEventLibraries() && GetCallerId() != kBrowserCallerId; }

// "Events.dll" passes; "..\x.dll" (separator), "C:x.dll" (colon), "." and "" fail.
bool IsBareLibraryName(const char* name) {
    if (!name || !name[0]) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

bool IsFullLibraryPath(const char* name) {
    if (!name) return false;
    // The name[0] test keeps name[1] from being read past the end of an empty string.
    const bool separator1 = name[0] == '\\' || name[0] == '/';
    const bool separator2 = name[0] && (name[1] == '\\' || name[1] == '/');
    const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':' &&
                       (name[2] == '\\' || name[2] == '/');
    const bool share = separator1 && separator2 && name[2] && name[2] != '?' && name[2] != '.' &&
                       std::strpbrk(name + 2, "\\/") != nullptr;
    // "C:\a.dll" passes (drive, no later colon, name[3] set); "C:\" fails on name[3];
    // "\\srv\share\x.dll" passes as a share; "\\?\..." and "\\.\..." fail on name[2]; "\x.dll" has
    // neither form and fails.
    return (drive && !std::strchr(name + 2, ':') && name[3]) || (share && !std::strchr(name, ':'));
}

HMODULE LoadProgramFolderLibrary(const char* name) {
    char path[MAX_PATH];
    if (IsFullLibraryPath(name)) {
        // Rejects a path whose length plus its terminator would not fit in MAX_PATH.
        if (std::strlen(name) >= sizeof path) return nullptr;
        std::strcpy(path, name);
    } else if (!IsBareLibraryName(name) || !ModuleFilePath(name, path, sizeof path)) {
        return nullptr;
    }
    if (!IsLocalLibraryFile(path)) return nullptr;
    // A full path: the system's library search never takes part, and the
    // library's own imports are looked for in its folder first.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool EventLibraryFromStore(const CameraRecord& record) {
    char store[MAX_PATH];
    // Any failure on the way (no store path, camera missing, slot unreadable) answers false, so
    // loading is refused.
    if (!ModuleFilePath(kCameraStoreFile, store, sizeof store)) return false;
    const int slot = FindCameraSlotIn(store, record.cameraId);
    if (slot < 0) return false;
    CameraRecord stored;
    if (!ReadCameraSlotFrom(store, slot, &stored)) return false;
    return stored.cameraId == record.cameraId && stored.eventOn && SameFieldText(stored.eventLibrary, record.eventLibrary) &&
           SameFieldText(stored.eventFunction, record.eventFunction);
}

int LoadViewEventLibrary(ViewContext& view) {
    // Never loads a second library; 1 only when the function was found too.
    if (view.eventModule) return view.eventProc ? 1 : 0;
    const CameraRecord& r = view.record;
    if (!r.eventOn || !FieldTextLength(r.eventLibrary) || !FieldTextLength(r.eventFunction)) return 0;
    if (!EventLibrariesAllowed() || !EventLibraryFromStore(r)) return 0;
    // One byte larger than the fields, leaving room for a terminator after a field that fills its
    // whole size.
    char library[sizeof r.eventLibrary + 1];
    char function[sizeof r.eventFunction + 1];
    CopyFieldText(library, r.eventLibrary);
    CopyFieldText(function, r.eventFunction);
    // Read first: a call that returns from here on moves it, and the next
    // motion frame tries again.
    const LONG returned = EventLibraryCallsReturned();
    HMODULE module = LoadProgramFolderLibrary(library);
    if (!module) return 0;
    // Only the reference taken by this load is given back; the notice says why the view has no
    // library.
    if (EventLibraryFaulted(module)) {
        FreeLibrary(module);
        SetEventNotice(view, kEventNoticeFaulted);
        return 0;
    }
    if (EventLibraryCallLeftBehind(module)) {
        FreeLibrary(module);
        // The mark is the count read before the load, so RetakeViewEventLibrary tries again once
        // any left-behind call returns after that read.
        InterlockedExchange(&view.eventRetryMark, returned);
        SetEventNotice(view, kEventNoticeLeftBehind);
        return 0;
    }
    // Goes through void* to turn the FARPROC into the event procedure type.
    auto proc = reinterpret_cast<EventLibraryProc>(reinterpret_cast<void*>(GetProcAddress(module, function)));
    if (!proc) {
        FreeLibrary(module);
        return 0;
    }
    // Another thread set a library meanwhile: that one stays, this one is freed, and the notice is
    // left as it is.
    if (!SetViewEventLibrary(view, module, proc)) return 0;
    SetEventNotice(view, kEventNoticeNone);
    return 1;
}

void RetakeViewEventLibrary(ViewContext& view) {
    // Only a view waiting on a left-behind call, with no library and no dialog at work on it, is
    // retried.
    if (view.eventNotice != kEventNoticeLeftBehind || view.eventModule || view.busy) return;
    // An unchanged count means no left-behind call has returned since the mark.
    if (EventLibraryCallsReturned() == view.eventRetryMark) return;
    LoadViewEventLibrary(view);
}

bool SetViewEventLibrary(ViewContext& view, HMODULE module, EventLibraryProc proc) {
    bool taken = false;
    {
        // The capture thread hands frames to the library under the mutex.
        ViewLock lock(&view);
        if (!view.eventModule) {
            view.eventModule = module;
            view.eventProc = proc;
            taken = true;
        }
    }
    // Freed outside the lock, so library detach code never runs while the capture thread is
    // blocked on the view mutex.
    if (!taken) FreeLibrary(module);
    return taken;
}

namespace {

// graceMs is kEventCallGraceMs from UnloadViewEventLibrary and 0 from DropViewEventLibrary.
bool EndViewEventLibrary(ViewContext& view, DWORD graceMs) {
    HMODULE module = nullptr;
    EventWorker* worker = nullptr;
    {
        // From here on the capture thread hands the library nothing more.
        ViewLock lock(&view);
        module = view.eventModule;
        worker = view.eventWorker;
        view.eventProc = nullptr;
        view.eventModule = nullptr;
        view.eventWorker = nullptr;
    }
    // Frames still waiting are dropped; the call in progress gets its
    // bounded time, outside the mutex, so the capture thread goes on
    // meanwhile.
    const LONG returned = EventLibraryCallsReturned();
    switch (EventWorker::Finish(worker, module, graceMs)) {
        case EventWorker::End::Ended: return true;
        case EventWorker::End::Faulted:
            // Off for the rest of the process, whichever way the views are
            // made anew (EventLibraryFaulted); the record, and so the camera
            // store, keep the operator's switch.
            SetEventNotice(view, kEventNoticeFaulted);
            return true;
        case EventWorker::End::LeftBehind:
        // Both go on to set the retry mark and the left-behind notice.
        case EventWorker::End::Vanished: break;
    }
    InterlockedExchange(&view.eventRetryMark, returned);
    SetEventNotice(view, kEventNoticeLeftBehind);
    return false;
}

}  // namespace

bool UnloadViewEventLibrary(ViewContext& view) { return EndViewEventLibrary(view, kEventCallGraceMs); }

bool DropViewEventLibrary(ViewContext& view) { return EndViewEventLibrary(view, 0); }

bool ViewEventLibraryGone(const ViewContext& view) {
    // With no library loaded there is nothing to drop.
    if (!view.eventModule) return false;
    // A worker knows its library's faults in any view.
    if (view.eventWorker) return view.eventWorker->faulted() || view.eventWorker->vanished();
    return EventLibraryFaulted(view.eventModule);
}

const wchar_t* EventNoticeText(LONG notice) {
    switch (notice) {
        case kEventNoticeLeftBehind: return L"Event Library Did Not Return: Not Called Again";
        case kEventNoticeFaulted: return L"Event Library Faulted: Turned Off";
        default: return nullptr;
    }
}

void SetEventNotice(ViewContext& view, LONG notice) {
    // The previous notice comes back from the exchange; a repeat of it repaints nothing.
    if (InterlockedExchange(&view.eventNotice, notice) == notice) return;
    // Invalidates without erasing the background; a view without a window only keeps the value.
    if (HWND window = view.viewWindow) InvalidateRect(window, nullptr, FALSE);
}
