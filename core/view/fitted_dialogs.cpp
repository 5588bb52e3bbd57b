#include "core/view/fitted_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/view/dialog_template.h"

namespace {

const LPCSTR kDialogTypeA = MAKEINTRESOURCEA(5);   // RT_DIALOG
const LPCWSTR kDialogTypeW = MAKEINTRESOURCEW(5);

// The smallest size a dialog's font is made down to, in points.
constexpr int kLeastPoints = 6;
constexpr char kProcProperty[] = "Zentri Fitted Dialog";

// The dialog's outer size with its font at `points`, as the dialog manager
// makes it: the font at the screen's dots per inch, its base units (the
// average width of the letters, the height of a line) and the frame.
SIZE OuterSize(const DialogTemplateFont& t, int points) {
    HDC dc = GetDC(nullptr);
    const int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    const std::wstring face(t.face.begin(), t.face.end());
    HFONT font = CreateFontW(height, 0, 0, 0, t.weight, t.italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY,
                             FF_DONTCARE, face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    GetTextExtentPoint32A(dc, kLetters, 52, &letters);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    const int baseX = (letters.cx / 26 + 1) / 2, baseY = metrics.tmHeight;
    RECT r{0, 0, MulDiv(t.cx, baseX, 4), MulDiv(t.cy, baseY, 8)};
    AdjustWindowRectEx(&r, t.style & ~WS_CHILD, t.menu, t.exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The template, with a smaller font when the dialog would not fit the work
// area; empty when it fits as it is (or names no font of its own).
std::vector<uint8_t> FittingTemplate(HMODULE library, HRSRC found, HWND owner) {
    HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
    const auto* bytes = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = found ? SizeofResource(library, found) : 0;
    DialogTemplateFont t;
    if (!bytes || !ReadDialogTemplateFont(bytes, size, &t) || t.pointSize <= kLeastPoints) return {};
    const RECT work = WorkAreaOf(owner);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    int points = t.pointSize;
    for (SIZE s = OuterSize(t, points); (s.cx > workWidth || s.cy > workHeight) && points > kLeastPoints;)
        s = OuterSize(t, --points);
    if (points == t.pointSize) return {};
    std::vector<uint8_t> copy(bytes, bytes + size);
    copy[t.pointSizeAt] = static_cast<uint8_t>(points & 0xFF);
    copy[t.pointSizeAt + 1] = static_cast<uint8_t>(points >> 8);
    return copy;
}

// The procedure of a dialog being made, until its first message.
thread_local DLGPROC t_pending = nullptr;

INT_PTR CALLBACK FittedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetPropA(dialog, kProcProperty));
    if (!proc && t_pending) {
        proc = t_pending;
        t_pending = nullptr;
        SetPropA(dialog, kProcProperty, reinterpret_cast<HANDLE>(proc));
    }
    if (!proc) return FALSE;
    const INT_PTR result = proc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG && IsWindow(dialog)) {
        FitLabelsToText(dialog);
        KeepOnWorkArea(dialog);
    }
    if (message == WM_NCDESTROY) RemovePropA(dialog, kProcProperty);
    return result;
}

bool IsTextLabel(HWND control) {
    char name[16] = "";
    if (!GetClassNameA(control, name, sizeof name) || lstrcmpiA(name, "Static") != 0) return false;
    const LONG type = GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
}

bool IsGroupBox(HWND control) {
    char name[16] = "";
    return GetClassNameA(control, name, sizeof name) && lstrcmpiA(name, "Button") == 0 &&
           (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

RECT RectIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// How wide the label's text is in its own font, on one line; 0 when it
// fits already or takes more than one line's height.
int NeededWidth(HWND label) {
    const int length = GetWindowTextLengthW(label);
    if (length <= 0) return 0;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT need{0, 0, 0, 0};
    const UINT prefix = (GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    DrawTextW(dc, text.c_str(), length, &need, DT_CALCRECT | DT_SINGLELINE | DT_LEFT | prefix);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT client{};
    GetClientRect(label, &client);
    // A label as tall as two lines wraps on purpose.
    if (need.right <= client.right || client.bottom >= 2 * need.bottom) return 0;
    return need.right - client.right;
}

}  // namespace

namespace {

// Makes the dialog by its name when it fits as it is, else from the fitted
// template; the procedure is handed over at its first message.
template <typename Result, typename ByName, typename FromTemplate>
Result MakeDialog(HMODULE library, HRSRC found, HWND owner, DLGPROC proc, ByName byName,
                  FromTemplate fromTemplate) {
    const std::vector<uint8_t> fitted = FittingTemplate(library, found, owner);
    t_pending = proc;
    const Result result = fitted.empty() ? byName() : fromTemplate(fitted.data());
    t_pending = nullptr;
    return result;
}

}  // namespace

INT_PTR FittedDialogBox(HMODULE library, const char* name, HWND owner, DLGPROC proc, LPARAM parameter) {
    return MakeDialog<INT_PTR>(
        library, FindResourceA(library, name, kDialogTypeA), owner, proc,
        [&] { return DialogBoxParamA(library, name, owner, FittedDialogProc, parameter); },
        [&](const uint8_t* t) {
            return DialogBoxIndirectParamA(library, reinterpret_cast<LPCDLGTEMPLATEA>(t), owner, FittedDialogProc,
                                           parameter);
        });
}

INT_PTR FittedDialogBoxW(HMODULE library, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM parameter) {
    return MakeDialog<INT_PTR>(
        library, FindResourceW(library, name, kDialogTypeW), owner, proc,
        [&] { return DialogBoxParamW(library, name, owner, FittedDialogProc, parameter); },
        [&](const uint8_t* t) {
            return DialogBoxIndirectParamW(library, reinterpret_cast<LPCDLGTEMPLATEW>(t), owner, FittedDialogProc,
                                           parameter);
        });
}

HWND FittedCreateDialog(HMODULE library, const char* name, HWND owner, DLGPROC proc, LPARAM parameter) {
    return MakeDialog<HWND>(
        library, FindResourceA(library, name, kDialogTypeA), owner, proc,
        [&] { return CreateDialogParamA(library, name, owner, FittedDialogProc, parameter); },
        [&](const uint8_t* t) {
            return CreateDialogIndirectParamA(library, reinterpret_cast<LPCDLGTEMPLATEA>(t), owner, FittedDialogProc,
                                              parameter);
        });
}

void FitLabelsToText(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    std::vector<HWND> controls;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
    for (HWND label : controls) {
        if (!IsTextLabel(label)) continue;
        const int more = NeededWidth(label);
        if (more <= 0) continue;
        const RECT r = RectIn(dialog, label);
        // The room up to the next control on its line, within the group
        // box around it and the dialog.
        int limit = client.right;
        for (HWND other : controls) {
            // Hidden ones too: they are shown in their place later.
            if (other == label) continue;
            const RECT o = RectIn(dialog, other);
            if (IsGroupBox(other)) {
                if (o.left <= r.left && o.right >= r.right && o.top <= r.top && o.bottom >= r.bottom)
                    limit = std::min<int>(limit, o.right - 2);
                continue;
            }
            if (o.top < r.bottom && o.bottom > r.top && o.left >= r.right) limit = std::min<int>(limit, o.left);
        }
        const int width = std::min<int>(r.right - r.left + more, limit - r.left);
        if (width > r.right - r.left)
            SetWindowPos(label, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void KeepOnWorkArea(HWND dialog) {
    if (GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) return;
    RECT r{};
    GetWindowRect(dialog, &r);
    const RECT work = WorkAreaOf(dialog);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int x = std::max<int>(work.left, std::min<int>(r.left, work.right - width));
    const int y = std::max<int>(work.top, std::min<int>(r.top, work.bottom - height));
    if (x != r.left || y != r.top)
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                              : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcWork;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}
