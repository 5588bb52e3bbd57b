#include "core/motion/event_dialog.h"

#include <cstring>
#include <initializer_list>

#include "core/motion/event_library.h"
#include "core/motion/event_worker.h"
#include "core/motion/motion_handoff.h"
#include "core/startup/text_loaders.h"
#include "core/view/fitted_dialogs.h"
#include "core/view/record_text.h"
#include "core/view/view_hold.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

constexpr int kEventNameLimit = 30;

ViewContext* DialogView(HWND dialog) { return reinterpret_cast<ViewContext*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The dialog open now (one at a time: it is modal).
HWND g_eventDialog = nullptr;

// The view went while the dialog was open: the dialog ends as cancelled,
// without the view (the library it unloaded went with the view).
void EndForGoneView(void*) {
    HWND dialog = g_eventDialog;
    if (!dialog || !IsWindow(dialog)) return;
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    EndDialog(dialog, 0);
}

void Complain(HWND dialog, int textId) { MessageBoxW(dialog, LoadResString(textId), L"", MB_OK | MB_ICONWARNING); }

// A library that a call left behind still runs in is not entered again
// until that call has returned.
constexpr wchar_t kStillInCallText[] =
    L"This event library has not returned from an earlier call and cannot be used again until it does.";
// Nor is one that faulted: whatever state it was left in stays with it
// until the program ends.
constexpr wchar_t kFaultedText[] =
    L"This event library faulted in an earlier call and cannot be used again until the program is restarted.";

void Open(HWND dialog, ViewContext* view) {
    g_eventDialog = dialog;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(view));
    UnloadViewEventLibrary(*view);
    char text[sizeof view->record.location + 1];
    SetDlgItemTextA(dialog, Z360_IDC_EVENT_CAMERA, CopyFieldText(text, view->record.location));
    for (int id : {Z360_IDC_EVENT_LIBRARY, Z360_IDC_EVENT_FUNCTION})
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kEventNameLimit, 0);
    char name[sizeof view->record.eventLibrary + 1];
    SetDlgItemTextA(dialog, Z360_IDC_EVENT_LIBRARY, CopyFieldText(name, view->record.eventLibrary));
    SetDlgItemTextA(dialog, Z360_IDC_EVENT_FUNCTION, CopyFieldText(name, view->record.eventFunction));
    CheckDlgButton(dialog, Z360_IDC_EVENT_ON, view->record.eventOn ? BST_CHECKED : BST_UNCHECKED);
}

void Accept(HWND dialog, ViewContext* view) {
    UnloadViewEventLibrary(*view);
    char library[kEventNameLimit + 2] = "";
    char function[kEventNameLimit + 2] = "";
    GetDlgItemTextA(dialog, Z360_IDC_EVENT_LIBRARY, library, sizeof library);
    GetDlgItemTextA(dialog, Z360_IDC_EVENT_FUNCTION, function, sizeof function);
    if (IsDlgButtonChecked(dialog, Z360_IDC_EVENT_ON) != BST_CHECKED) {
        WithViewMutex(*view, [&] { view->record.eventOn = 0; });
        SetEventNotice(*view, kEventNoticeNone);
        EndDialog(dialog, 1);
        return;
    }
    // A name the operator typed is looked for in the program's folder
    // only, a full path taken as it stands; under the browser control
    // nothing is loaded.
    HMODULE module = EventLibrariesAllowed() ? LoadProgramFolderLibrary(library) : nullptr;
    if (!module) {
        Complain(dialog, Z360_IDS_PLUGIN_NOT_FOUND);
        return;
    }
    if (EventLibraryFaulted(module) || EventLibraryCallLeftBehind(module)) {
        const bool faulted = EventLibraryFaulted(module);
        FreeLibrary(module);
        MessageBoxW(dialog, faulted ? kFaultedText : kStillInCallText, L"", MB_OK | MB_ICONWARNING);
        return;
    }
    auto proc = reinterpret_cast<EventLibraryProc>(reinterpret_cast<void*>(GetProcAddress(module, function)));
    if (!function[0] || !proc) {
        FreeLibrary(module);
        Complain(dialog, Z360_IDS_FUNCTION_NOT_FOUND);
        return;
    }
    // The capture thread keeps running: the library and the record's names
    // change under the view mutex, where it hands frames to the library.
    SetViewEventLibrary(*view, module, proc);
    SetEventNotice(*view, kEventNoticeNone);
    WithViewMutex(*view, [&] {
        view->record.eventOn = 1;
        SetFieldText(view->record.eventLibrary, library);
        SetFieldText(view->record.eventFunction, function);
    });
    EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK EventDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog, reinterpret_cast<ViewContext*>(lParam));
            return TRUE;
        case WM_COMMAND: {
            ViewContext* view = DialogView(dialog);
            if (!view) return FALSE;
            switch (LOWORD(wParam)) {
                case IDOK:
                    Accept(dialog, view);
                    return TRUE;
                case IDCANCEL:
                    // The library the dialog unloaded comes back as the
                    // capture thread would load it.
                    LoadViewEventLibrary(*view);
                    EndDialog(dialog, 0);
                    return TRUE;
                default:
                    return FALSE;  // the test button has no action
            }
        }
        default:
            return FALSE;
    }
}

INT_PTR EditEventAction(HWND parent, ViewContext* view) {
    if (!view) return 0;
    ViewHold hold(view, EndForGoneView);
    const INT_PTR result =
        FittedDialogBox(g_languageLibrary, Z360_DLG_EVENT, parent, EventDlgProc, reinterpret_cast<LPARAM>(view));
    g_eventDialog = nullptr;
    return hold.Alive() ? result : 0;
}
