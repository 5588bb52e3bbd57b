#include "core/picture/snapshot_browser.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/snap_window.h"
#include "core/picture/snapshot_files.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/system_paths.h"
#include "core/view/view_capture.h"
#include "core/widgets/floating_list.h"

HWND g_snapshotNotifyOwner = nullptr;

namespace {

constexpr char kListProperty[] = "Zentri Snapshot List";
constexpr int kListWidth = 350;
constexpr int kListDropHeight = 300;
constexpr int kListRightOffset = 425;
constexpr int kListTopOffset = 3;

WNDPROC g_listPreviousProc = nullptr;
char g_newSnapshotName[MAX_PATH];
char g_selectedSnapshotPath[MAX_PATH];
char g_chosenSnapshotPath[MAX_PATH];

// The snapshot names of the folder, oldest first: the names start with the
// time they were taken, so their order is the order of time, whatever
// order the file system lists them in.
std::vector<std::string> ListSnapshotNames(const char* folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((std::string(folder) + "*.360").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // The pattern also matches longer extensions through short names.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HasSnapshotExtension(found.cFileName))
            names.emplace_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

}  // namespace

const char* SnapshotFolder() {
    MakeSnapshotFolder();
    return g_snapshotFolder;
}

char* MakeSnapshotFileName(const ViewContext* view) {
    if (!view) return nullptr;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const RecordTime time{now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          now.wMilliseconds};
    if (!FormatSnapshotFileName(g_newSnapshotName, sizeof g_newSnapshotName, SnapshotFolder(), time, view->viewId,
                                view->record.location, sizeof view->record.location))
        return nullptr;
    return g_newSnapshotName;
}

HWND CreateSnapshotList(HWND frame) {
    HWND list = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, kListWidth,
                                kListDropHeight, frame, nullptr, g_moduleHandle, nullptr);
    if (!list) return nullptr;
    if (g_interfaceFont) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(g_interfaceFont), FALSE);
    // Every list is a combo box of the same class, so one previous
    // procedure serves them all.
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SnapListSubclassProc)));
    if (!g_listPreviousProc) g_listPreviousProc = previous;
    SetPropA(frame, kListProperty, list);
    FillSnapshotList(list);
    PlaceSnapshotList(frame, list);
    // Over the title bar, seen whenever the frame is.
    AttachFloatingList(list);
    ShowWindow(list, SW_SHOWNOACTIVATE);
    return list;
}

HWND SnapshotListOf(HWND frame) {
    HWND list = frame ? static_cast<HWND>(GetPropA(frame, kListProperty)) : nullptr;
    return list && IsWindow(list) ? list : nullptr;
}

void ForgetSnapshotList(HWND frame) {
    if (!frame) return;
    // The list, an owned window, may be gone already: it is forgotten by
    // its handle all the same.
    DetachFloatingList(static_cast<HWND>(RemovePropA(frame, kListProperty)));
}

void FillSnapshotList(HWND list) {
    if (!list) return;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : ListSnapshotNames(SnapshotFolder())) {
        std::string stem = name.substr(0, name.rfind('.'));
        char entry[MAX_PATH + 32];
        // Files that do not follow the snapshot pattern are not snapshots of
        // a view; the chooser still opens them.
        if (SnapshotListEntry(stem.c_str(), entry, sizeof entry))
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    if (count > 0) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
}

const char* GetSelectedSnapshotPath(HWND list) {
    if (!list) return nullptr;
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return nullptr;
    const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length <= 0) return nullptr;
    std::vector<char> entry(static_cast<size_t>(length) + 1);
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry.data()));
    if (!SnapshotPathFromEntry(entry.data(), SnapshotFolder(), g_selectedSnapshotPath, sizeof g_selectedSnapshotPath))
        return nullptr;
    return g_selectedSnapshotPath;
}

LRESULT CALLBACK SnapListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        HWND frame = GetWindow(list, GW_OWNER);
        if (const char* path = GetSelectedSnapshotPath(list)) {
            // Notifications that do not change the selection leave the
            // snapshot that is shown; a post of (0, 0) always reloads.
            const ViewContext* view = ViewOf(frame);
            const bool forced = wParam == 0 && lParam == 0;
            if (frame && (forced || !view || _stricmp(view->picturePath, path) != 0))
                SendMessageA(frame, WM_SNAPFRAME_OPENLISTED, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    WNDPROC previous = g_listPreviousProc;
    return previous ? CallWindowProcA(previous, list, message, wParam, lParam)
                    : DefWindowProcA(list, message, wParam, lParam);
}

void PlaceSnapshotList(HWND frame, HWND list) {
    RECT r;
    if (!frame || !list || !GetWindowRect(frame, &r)) return;
    SetWindowPos(list, nullptr, r.right - kListRightOffset, r.top + kListTopOffset, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const char* ChooseSnapshotFile(HWND owner) {
    std::memset(g_chosenSnapshotPath, 0, sizeof g_chosenSnapshotPath);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "Snapshot File\0*.360\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_chosenSnapshotPath;
    ofn.nMaxFile = sizeof g_chosenSnapshotPath;
    ofn.lpstrInitialDir = SnapshotFolder();
    ofn.lpstrTitle = "Open Snapshot File";
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    return GetOpenFileNameA(&ofn) ? g_chosenSnapshotPath : nullptr;
}
