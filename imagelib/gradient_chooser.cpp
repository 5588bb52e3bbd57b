// The gradient chooser: a modeless dialog over the gradients of the gradient
// table library "QvGrad.DLL", run in a message loop of its own by
// SetupGradient. Picking a gradient shows it and hands the owner a copy.
// The gradient table library comes from the image library's own folder.
#include <windows.h>

#include "imagelib/controls.h"
#include "imagelib/gradient_chooser.h"
#include "imagelib/gradient_record.h"
#include "imagelib/gradients_internal.h"
#include "imagelib/library_startup.h"
#include "imagelib/qvdib7.h"
#include "resources/language_loader.h"

namespace qvdib {
namespace {

struct GradientDialogParams {
    HWND owner;
    HWND dialog;               // cleared when the dialog is destroyed
    HMODULE gradientTable;     // QvGrad, loaded for the chooser's lifetime
    HWND list;
    HWND preview;
    GradientRecord* gradient;  // the caller's
    UINT message;
    int result;                // 1 once OK was pressed
    GradientRecord* shown;     // the chooser's own copy of the pick, shown in the preview
};

bool g_dialogClassRegistered = false;

// The dialog template names a class of its own: the system's dialog class
// under another name, local to this library.
bool EnsureDialogClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(ImageLibraryInstance(), GRADIENT_DIALOG_CLASS, &wc)) return true;
    if (!GetClassInfoExA(nullptr, reinterpret_cast<LPCSTR>(WC_DIALOG), &wc)) return false;
    wc.cbSize = sizeof wc;
    wc.style &= ~CS_GLOBALCLASS;
    wc.hInstance = ImageLibraryInstance();
    wc.lpszClassName = GRADIENT_DIALOG_CLASS;
    if (!RegisterClassExA(&wc)) return false;
    g_dialogClassRegistered = true;
    return true;
}

// The record of a "GRADIENT" resource of the table library, checked before
// it is read; NULL when it is missing or damaged.
GradientRecord* LoadGradientResource(HMODULE module, LPCSTR name) {
    HRSRC found = FindResourceA(module, name, "GRADIENT");
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes) return nullptr;
    const size_t length = CheckGradientBytes(bytes, size);
    return length ? NewGradientCopy(bytes, length) : nullptr;
}

void Notify(const GradientDialogParams* p, WPARAM code, const GradientRecord* record) {
    SendMessageA(p->owner, p->message, code, reinterpret_cast<LPARAM>(record));
}

void PickListItem(GradientDialogParams* p) {
    const LRESULT index = SendMessageA(p->list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    const LRESULT data = SendMessageA(p->list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == LB_ERR || data == 0) return;
    GradientRecord* picked = LoadGradientResource(p->gradientTable, reinterpret_cast<LPCSTR>(data));
    if (!picked) return;
    // The preview keeps a copy of its own: the owner may free its record as
    // soon as it has seen it.
    GradientRecord* shown = DuplicateGradient(picked);
    if (shown) {
        SendMessageA(p->preview, WM_GRADIENT_SET, 0, reinterpret_cast<LPARAM>(shown));
        FreeGradient(p->shown);
        p->shown = shown;
    }
    if (IsWindow(p->owner))
        Notify(p, GRADIENT_NOTIFY_PICKED, picked);
    else
        FreeGradient(picked);
}

void End(GradientDialogParams* p, HWND dialog, int result, WPARAM code) {
    p->result = result;
    Notify(p, code, p->gradient);
    DestroyWindow(dialog);
}

INT_PTR CALLBACK GradientDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<GradientDialogParams*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<GradientDialogParams*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        p->dialog = dialog;
        p->preview = GetDlgItem(dialog, IDC_GRADIENT_PREVIEW);
        p->list = GetDlgItem(dialog, IDC_GRADIENT_LIST);
        SendMessageA(p->preview, WM_GRADIENT_SET, 0, reinterpret_cast<LPARAM>(p->gradient));
        using LoadTable = void(__stdcall*)(HWND);
        auto load = reinterpret_cast<LoadTable>(
            reinterpret_cast<void*>(GetProcAddress(p->gradientTable, "LoadGradientTable")));
        if (load) load(p->list);
        return TRUE;
    }
    case WM_COMMAND:
        if (!p) return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_GRADIENT_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) PickListItem(p);
            return TRUE;
        case IDOK: End(p, dialog, 1, IDOK); return TRUE;
        case IDCANCEL: End(p, dialog, 0, IDCANCEL); return TRUE;
        case IDC_GRADIENT_APPLY: Notify(p, GRADIENT_NOTIFY_APPLY, p->gradient); return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // The caption's close box cancels, even while the Cancel button is
        // disabled.
        if (p) End(p, dialog, 0, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        if (p) p->dialog = nullptr;
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        return FALSE;
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(192, 192, 192));
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    }
    return FALSE;
}

// Runs until the dialog is gone. A WM_QUIT ends the chooser and is posted
// again for the caller's own loop.
void RunChooserLoop(GradientDialogParams* p) {
    MSG msg;
    while (p->dialog) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1 || !IsWindow(p->dialog)) break;
        if (!IsDialogMessageA(p->dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The parameters and the table library go once the chooser returns: no
    // window of it may outlive them.
    if (p->dialog && IsWindow(p->dialog)) DestroyWindow(p->dialog);
    p->dialog = nullptr;
}

}  // namespace

void GradientsProcessDetach(bool unloading) {
    if (unloading && g_dialogClassRegistered)
        UnregisterClassA(GRADIENT_DIALOG_CLASS, ImageLibraryInstance());
    g_dialogClassRegistered = false;
}

}  // namespace qvdib

extern "C" int __stdcall SetupGradient(HWND owner, UINT message, GradientRecord* gradient, HWND* dialog) {
    using namespace qvdib;
    auto* p = static_cast<GradientDialogParams*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(GradientDialogParams)));
    if (!p) return 0;
    p->gradientTable = zentri::LoadModuleFolderLibrary(ImageLibraryInstance(), L"QvGrad.DLL");
    if (!p->gradientTable) {
        HeapFree(GetProcessHeap(), 0, p);
        return 0;
    }
    p->owner = owner;
    p->gradient = gradient;
    p->message = message;
    HWND window = nullptr;
    if (EnsureDialogClass())
        window = CreateDialogParamA(ImageLibraryInstance(), "Gradient", owner, GradientDlgProc,
                                    reinterpret_cast<LPARAM>(p));
    if (window) {
        p->dialog = window;
        if (dialog) *dialog = window;
        RunChooserLoop(p);
        if (dialog) *dialog = nullptr;
    }
    const int result = p->result;
    FreeGradient(p->shown);
    FreeLibrary(p->gradientTable);
    HeapFree(GetProcessHeap(), 0, p);
    return result;
}
