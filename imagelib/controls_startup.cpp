// Registration of the library's window classes when QvDib7 is loaded, and
// their removal when it is freed again.
#include <windows.h>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/controls_logic.h"
#include "imagelib/library_startup.h"

namespace qvdib {

HCURSOR g_previewCursor = nullptr;

namespace {

const char* const kClassNames[] = {
    QVDIB_CLASS_ACTIVEX_CHILD, QVDIB_CLASS_PROGRESS, QVDIB_CLASS_GRADIENT, QVDIB_CLASS_PAINT_DIB,
    QVDIB_CLASS_SPIN,          QVDIB_CLASS_PREVIEW,  QVDIB_CLASS_SHOW_COLOR,
};
constexpr int kClassCount = sizeof kClassNames / sizeof kClassNames[0];
int g_registered = 0;  // classes of kClassNames registered so far, in order

void UnregisterClasses() {
    while (g_registered > 0) {
        --g_registered;
        UnregisterClassA(kClassNames[g_registered], ImageLibraryInstance());
    }
}

bool Register(UINT style, WNDPROC procedure, int windowExtra, HCURSOR cursor, HBRUSH background,
              HICON icon = nullptr) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = windowExtra;
    wc.hInstance = ImageLibraryInstance();
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = kClassNames[g_registered];
    if (!RegisterClassA(&wc)) return false;
    ++g_registered;
    return true;
}

bool RegisterClasses(const WNDCLASSEXA& dialog) {
    HCURSOR arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    HCURSOR hit = LoadCursorA(ImageLibraryInstance(), "Hit");
    auto window = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    auto lightGrey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    constexpr int kStateExtra = sizeof(void*);
    // The forwarding window is a dialog-class window of our own procedure;
    // it keeps the host's procedure in window long 0.
    int dialogExtra = dialog.cbWndExtra < kStateExtra ? kStateExtra : dialog.cbWndExtra;
    if (!Register(0, ActivexChildWndProc, dialogExtra, dialog.hCursor, dialog.hbrBackground,
                  dialog.hIcon))
        return false;
    if (!Register(CS_GLOBALCLASS, DibProgressWndProc, kStateExtra, arrow, window)) return false;
    if (!Register(CS_GLOBALCLASS | CS_DBLCLKS, GradientWndProc, kStateExtra, hit, window))
        return false;
    if (!Register(CS_GLOBALCLASS, PaintDibWndProc, kStateExtra, arrow, window)) return false;
    if (!Register(CS_GLOBALCLASS, DibSpinWndProc, kStateExtra, arrow, lightGrey)) return false;
    g_previewCursor = LoadCursorA(ImageLibraryInstance(), "PView");
    if (!Register(CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, PreviewDibWndProc,
                  kStateExtra, arrow, lightGrey))
        return false;
    return Register(CS_GLOBALCLASS | CS_DBLCLKS, ShowColorWndProc, kStateExtra, hit, white);
}

bool CheckDisplayDepth() {
    HDC dc = GetDC(nullptr);
    if (!dc) return true;
    bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    int paletteSize = GetDeviceCaps(dc, SIZEPALETTE);
    int numColors = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(nullptr, dc);
    return DisplayDepthAcceptable(palette, paletteSize, numColors);
}

DWORD WINAPI ShowDepthWarning(void* module) {
    MessageBoxA(nullptr, "A 16 Hi-Color or Higher Enviroment is Required", "",
                MB_OK | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

// The warning box must not run under the loader lock: a thread of its own
// shows it once the entry point has returned, and holds the library loaded
// until the box is closed.
void WarnAboutDisplayDepth() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&ShowDepthWarning), &self))
        return;
    HANDLE thread = CreateThread(nullptr, 0, ShowDepthWarning, self, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    else
        FreeLibrary(self);
}

}  // namespace

BOOL ControlsProcessAttach() {
    WNDCLASSEXA dialog{};
    dialog.cbSize = sizeof dialog;
    if (!GetClassInfoExA(nullptr, reinterpret_cast<LPCSTR>(WC_DIALOG), &dialog)) return FALSE;
    if (!RegisterClasses(dialog)) {
        // A failed load unmaps the library: no class may keep pointing into it.
        UnregisterClasses();
        if (g_previewCursor) DestroyCursor(g_previewCursor);
        g_previewCursor = nullptr;
        return FALSE;
    }
    if (!CheckDisplayDepth()) WarnAboutDisplayDepth();
    return TRUE;
}

void ControlsProcessDetach(bool unloading) {
    if (unloading) UnregisterClasses();
    if (g_previewCursor) DestroyCursor(g_previewCursor);
    g_previewCursor = nullptr;
}

}  // namespace qvdib
