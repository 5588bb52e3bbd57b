#include "core/capture/camera_window_table.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dvr/dvr_format.h"

#include "core/startup/core_state.h"
#include "core/view/view_context.h"

namespace {

CameraWindowEntry g_table[kCameraWindowEntries];
// The window's thread writes the table; a context may also be forgotten by
// the thread that frees it after its capture thread ended late.
std::mutex g_tableLock;

bool SameLocation(const char* a, const char* b) { return std::strncmp(a, b, kLocationTextSize) == 0; }

// File names that name one file: letter case does not count.
bool SameFileName(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// A name another view of another camera records under already.
bool NameTaken(const CameraWindowEntry& entry, const char* name) {
    for (const CameraWindowEntry& other : g_table) {
        if (&other == &entry || !other.view || SameLocation(other.location, entry.location)) continue;
        if (SameFileName(other.recordingName, name)) return true;
    }
    return false;
}

// The entry's recording name: that of a view of the same camera when there
// is one, else its location as a file name holds it, numbered when that
// file name is another camera's.
void ChooseRecordingName(CameraWindowEntry& entry) {
    for (const CameraWindowEntry& other : g_table) {
        if (&other != &entry && other.view && other.recordingName[0] && SameLocation(other.location, entry.location)) {
            std::memcpy(entry.recordingName, other.recordingName, sizeof entry.recordingName);
            return;
        }
    }
    char base[kLocationTextSize + 1];
    SanitizeDVRLocation(entry.location, kLocationTextSize, base);
    std::snprintf(entry.recordingName, sizeof entry.recordingName, "%s", base);
    for (int n = 2; NameTaken(entry, entry.recordingName) && n <= kCameraWindowEntries + 1; ++n)
        std::snprintf(entry.recordingName, sizeof entry.recordingName, "%s (%d)", base, n);
}

// The view's entry, or null when its control id lies outside the grid.
CameraWindowEntry* EntryFor(const ViewContext* view) {
    const int id = view->viewId;
    if (id < 0 || id >= g_layoutCount || id >= kCameraWindowEntries) return nullptr;
    return &g_table[id];
}

CameraWindowEntry* Register(ViewContext* view) {
    CameraWindowEntry* entry = EntryFor(view);
    if (!entry) return nullptr;
    view->cameraWindowEntry = entry;
    std::memcpy(entry->location, view->record.location, kLocationTextSize);
    entry->location[kLocationTextSize - 1] = '\0';
    entry->view = view;
    entry->sameCamera = 0;
    ChooseRecordingName(*entry);
    for (const CameraWindowEntry& other : g_table) {
        if (&other == entry || other.sameCamera != 0 || !other.view) continue;
        if (SameLocation(other.location, entry->location)) {
            entry->sameCamera = 1;
            break;
        }
    }
    return entry;
}

}  // namespace

void ClearCameraWindowTable() {
    std::lock_guard<std::mutex> lock(g_tableLock);
    std::memset(g_table, 0, sizeof g_table);
}

void RegisterCameraWindow(ViewContext* view) {
    if (!view) return;
    std::lock_guard<std::mutex> lock(g_tableLock);
    Register(view);
}

void RefreshSameCameraFlags(ViewContext* view) {
    if (!view) return;
    std::lock_guard<std::mutex> lock(g_tableLock);
    Register(view);
    for (int i = 0; i < kCameraWindowEntries; ++i) {
        CameraWindowEntry& entry = g_table[i];
        entry.sameCamera = 0;
        const bool live = entry.view && !entry.view->stopped;
        if (!live) continue;
        for (int j = 0; j < i; ++j)
            if (g_table[j].view && SameLocation(g_table[j].location, entry.location)) g_table[j].sameCamera = 1;
    }
}

void ForgetCameraWindow(ViewContext* view) {
    if (!view) return;
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (CameraWindowEntry& entry : g_table)
        if (entry.view == view) entry.view = nullptr;
    view->cameraWindowEntry = nullptr;
}

const CameraWindowEntry* CameraWindowAt(int index) {
    return index >= 0 && index < kCameraWindowEntries ? &g_table[index] : nullptr;
}

bool CameraWindowMayRecord(const ViewContext& view) {
    const CameraWindowEntry* entry = view.cameraWindowEntry;
    return entry && *static_cast<const volatile int32_t*>(&entry->sameCamera) == 0;
}

bool CameraWindowRecordingName(const ViewContext& view, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    std::lock_guard<std::mutex> lock(g_tableLock);
    const CameraWindowEntry* entry = view.cameraWindowEntry;
    if (!entry || entry->view != &view) return false;
    std::snprintf(out, outSize, "%s", entry->recordingName);
    return true;
}
