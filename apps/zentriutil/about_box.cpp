/*
 * Runs at most one about box at a time, keeping its handles in the shared g_about state.
 * ShowAboutBox loads the design's picture and creates the popup. AboutWndProc then builds the text
 * window, link buttons and font on WM_CREATE, paints the picture and version lines, and on
 * WM_CLOSE and WM_DESTROY re-enables the owner, restores activation and frees the bitmap and font.
 * Each step reads the design set by SetAboutBoxDesign, so the design should be set before the box
 * opens.
 */
#include "apps/zentriutil/about_box.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "apps/zentriutil/bitmap_button.h"
#include "apps/zentriutil/center_window.h"
#include "apps/zentriutil/util_tables.h"
#include "resources/text_format.h"

namespace {

constexpr char kAboutBitmap[] = "AboutDlg";
constexpr char kAboutClassName[] = "Brenvik About";
constexpr char kLinkButtonClassName[] = "Brenvik 360 Btn";
// The text window covers client x 21 to 350 and y 128 to 307, inside the 370-pixel square box.
constexpr RECT kTextRect{21, 128, 21 + 329, 128 + 179};
constexpr wchar_t kLabel[] = L"Halvornik :";
constexpr size_t kTextChars = 1200;

// A lone terminator with an empty name, so CreateLinkButtons makes no buttons from it.
const LinkButtonDef kNoLinkButtons[] = {{"", 0, 0, 0, 0, 0, 0}};
// The fallback design has no instance, callbacks or buttons; its empty version and date strings
// give zero-length TextOutA calls.
const AboutBoxDesign kNoDesign = {nullptr, nullptr, L"", L"%ls", "", "", 70, 23, 10, kNoLinkButtons, nullptr};
const AboutBoxDesign* g_design = &kNoDesign;

struct AboutState {
    HWND box;
    HWND owner;
    HWND returnTo;  // the window that was active when the box opened
    HBITMAP bitmap;
    HFONT font;
    HWND text;
    // The stock light-gray brush is kept when WM_DESTROY resets the state, so it is fetched once
    // and never deleted.
    HBRUSH brush;
};
AboutState g_about = {};

// The version lines lie over the text window's lower right corner. They
// are drawn on the box's own device context without clipping its
// children, after the text window painted, so they land in the box and
// nowhere else on the screen.
void DrawVersion(HWND window) {
    if (!g_about.text) return;
    RECT r;
    GetWindowRect(g_about.text, &r);
    // Two points convert the screen rectangle to box client coordinates, giving {21,128,350,307}
    // for kTextRect. With the fallback offsets, x = 350-70 = 280, the version sits at y 284 and
    // the date at y 297.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (!dc) return;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextColor(dc, RGB(255, 0, 0));
    const int x = r.right - g_design->versionLeft;
    TextOutA(dc, x, r.bottom - g_design->versionUp, g_design->version, static_cast<int>(std::strlen(g_design->version)));
    TextOutA(dc, x, r.bottom - g_design->dateUp, g_design->date, static_cast<int>(std::strlen(g_design->date)));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

}  // namespace

// A null argument restores the fallback, so g_design is never null.
void SetAboutBoxDesign(const AboutBoxDesign* design) { g_design = design ? design : &kNoDesign; }

HWND CurrentAboutBox() { return g_about.box; }
HWND AboutTextWindow() { return g_about.text; }

void FormatAboutText(const wchar_t* format, const wchar_t* ownLine, const wchar_t* builtInAbout, wchar_t* out,
                     size_t size) {
    if (!out || size == 0) return;
    std::string conversions;
    // The format is used only when FormatConversions reports exactly "s s s"; its arguments are
    // filled as label, label, own line. If swprintf returns a negative value, control falls
    // through to the built-in text.
    if (format && zentri::FormatConversions(format, &conversions) && conversions == "s s s") {
        const std::wstring portable = PortableWideFormat(format);
        if (std::swprintf(out, size, portable.c_str(), kLabel, kLabel, ownLine) >= 0) return;
    } else if (format && format[0] && zentri::FormatConversions(format, &conversions) && conversions.empty()) {
        // A text without conversions is shown as it stands ("%%" too).
        std::swprintf(out, size, L"%ls", format);
        return;
    }
    // Reached on a null or empty format, any other conversion pattern, or a failed first swprintf;
    // builtInAbout must take exactly one wide string.
    std::swprintf(out, size, builtInAbout, ownLine);
}

HWND ShowAboutBox(HWND owner) {
    // A second call only brings the open box forward; it leaves the owner and returnTo of the
    // first call in place.
    if (g_about.box && IsWindow(g_about.box)) {
        SetForegroundWindow(g_about.box);
        return g_about.box;
    }
    HBITMAP bitmap =
        static_cast<HBITMAP>(LoadImageA(g_design->instance, kAboutBitmap, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    // Without the picture no window is made and the state is left untouched.
    if (!bitmap) return nullptr;
    g_about.bitmap = bitmap;
    g_about.owner = owner;
    // Closing gives activation back to the window the operator came from:
    // the owner itself, or (for a hidden owner) the window it stands for.
    HWND active = GetActiveWindow();
    g_about.returnTo = active && IsWindowVisible(active) ? active : owner;
    // WM_CREATE runs inside this call, so g_about.box, the text and the buttons exist before it
    // returns; the box is then centered.
    HWND box = CreateWindowExA(0, kAboutClassName, "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kAboutSize, kAboutSize,
                               owner, nullptr, g_design->instance, nullptr);
    if (!box) {
        DeleteObject(bitmap);
        g_about.bitmap = nullptr;
        g_about.owner = nullptr;
        g_about.returnTo = nullptr;
        return nullptr;
    }
    CenterWindowByClientRect(box);
    ShowWindow(box, SW_SHOW);
    SetForegroundWindow(box);
    SetFocus(box);
    UpdateWindow(box);
    // The owner is disabled only after the box holds the foreground and focus.
    if (owner) EnableWindow(owner, FALSE);
    return box;
}

void CreateLinkButtons(HWND about) {
    // Stops at a null table or the first empty name; each button's command id reaches the box's
    // WM_COMMAND.
    for (const LinkButtonDef* b = g_design->linkButtons; b && b->name[0]; ++b)
        CreateBitmapButton(kLinkButtonClassName, about, g_design->instance, b->name, b->x, b->y, 49, 29, b->command,
                           about);
}

void PaintAboutBackground(HWND window, HDC dc) {
    if (!g_about.bitmap) return;
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_about.bitmap);
    // The picture is copied 1:1 from its top-left corner, clipped to the client area, with no
    // stretching.
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK AboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        g_about.box = window;
        if (!g_about.brush) g_about.brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wchar_t text[kTextChars];
        FormatAboutText(g_design->aboutText ? g_design->aboutText() : nullptr, g_design->ownLine, g_design->builtInAbout, text,
                        sizeof text / sizeof text[0]);
        g_about.text = CreateWindowExW(0, L"Static", text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kTextRect.left,
                                       kTextRect.top, kTextRect.right - kTextRect.left, kTextRect.bottom - kTextRect.top,
                                       window, nullptr, g_design->instance, nullptr);
        CreateLinkButtons(window);
        LOGFONTA font{};
        font.lfHeight = 16;
        font.lfWeight = FW_NORMAL;
        lstrcpynA(font.lfFaceName, "Tahoma", LF_FACESIZE);
        g_about.font = CreateFontIndirectA(&font);
        // FALSE means no redraw, because the text window paints later through WM_PAINT.
        if (g_about.text && g_about.font) SendMessageW(g_about.text, WM_SETFONT, reinterpret_cast<WPARAM>(g_about.font), FALSE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        PaintAboutBackground(window, dc);
        EndPaint(window, &ps);
        // Forces the text window to paint now, so DrawVersion's lines go on top and are not
        // painted over.
        if (g_about.text) UpdateWindow(g_about.text);
        DrawVersion(window);
        return 0;
    }
    // Erasing is skipped because WM_PAINT blits the picture over the client area instead.
    case WM_ERASEBKGND: return 1;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The text background uses the same 192 gray as the returned brush.
        SetBkColor(dc, RGB(192, 192, 192));
        SetTextColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(g_about.brush);
    }
    case WM_COMMAND:
        if (g_design->command) {
            g_design->command(window, LOWORD(wParam));
            return 0;
        }
        break;
    // A click on the box itself closes it; the close is posted so it runs after this message
    // returns.
    case WM_LBUTTONUP: PostMessageA(window, WM_CLOSE, 0, 0); return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_CLOSE: {
        // The owner is enabled again before the box goes, so that the
        // system hands activation back to it and not to another program.
        HWND owner = g_about.owner;
        HWND returnTo = g_about.returnTo;
        if (owner) EnableWindow(owner, TRUE);
        // Activation is set before DestroyWindow, then set again with foreground and focus in case
        // destruction moved them.
        if (returnTo && IsWindow(returnTo) && IsWindowVisible(returnTo)) SetActiveWindow(returnTo);
        DestroyWindow(window);
        if (returnTo && IsWindow(returnTo) && IsWindowVisible(returnTo)) {
            SetForegroundWindow(returnTo);
            SetFocus(returnTo);
        }
        return 0;
    }
    case WM_DESTROY: {
        if (g_about.bitmap) DeleteObject(g_about.bitmap);
        if (g_about.font) DeleteObject(g_about.font);
        HWND owner = g_about.owner;
        HWND returnTo = g_about.returnTo;
        // The handles are copied out first because the state is cleared here; WM_DESTROY can also
        // arrive without WM_CLOSE, so the owner is re-enabled here too.
        g_about = AboutState{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, g_about.brush};
        if (owner) {
            EnableWindow(owner, TRUE);
            // Activation is taken back only when the dying box still holds the foreground.
            if (returnTo && IsWindow(returnTo) && IsWindowVisible(returnTo) && GetForegroundWindow() == window)
                SetActiveWindow(returnTo);
            else if (IsWindowVisible(owner))
                SetFocus(owner);
        }
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
