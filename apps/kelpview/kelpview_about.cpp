// The viewer's about box: the picture "AboutDlg" with the language
// library's about text and the viewer's version in red; no link buttons.
// A click closes it; meanwhile its hidden owner is disabled.
#include <cstring>
#include <cwchar>
#include <string>

#include "apps/kelpview/kelpview.h"
#include "resources/text_format.h"
#include "resources/trovebox/trovebox_ids.h"

namespace {

constexpr int kAboutSize = 370;
constexpr RECT kTextRect{21, 128, 21 + 329, 128 + 179};
constexpr int kVersionLeft = 70;
constexpr int kVersionUp = 28;
constexpr int kDateUp = 14;
constexpr char kVersionText[] = "Version : 3.98";
constexpr char kDateText[] = "Feb 22 2011";
constexpr wchar_t kLabel[] = L"Halvornik :";
constexpr wchar_t kOwnLine[] = L"Opens the snapshot of a pack and steers it like a live view.";
constexpr wchar_t kBuiltInAbout[] = L"Snapshot Pack Viewer\n\n%s";

struct AboutState {
    HWND box;
    HWND owner;
    HBITMAP bitmap;
    HFONT font;
    HWND text;
    HBRUSH brush;
};
AboutState g_about = {};

// The format's "%s" conversions filled in order, "%%" made '%'; the
// format is checked first to take exactly as many texts as are given.
std::wstring FillTexts(const wchar_t* format, const wchar_t* const* texts) {
    std::wstring out;
    int next = 0;
    for (const wchar_t* p = format; *p; ++p) {
        if (*p == L'%' && p[1] == L'%') {
            out += L'%';
            ++p;
        } else if (*p == L'%' && p[1] == L's') {
            out += texts[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::wstring AboutText() {
    const wchar_t* format = LoadViewerText(TROVE_IDS_ABOUT);
    const wchar_t* const texts[] = {kLabel, kLabel, kOwnLine};
    std::string conversions;
    if (format && format[0] && zentri::FormatConversions(format, &conversions) && conversions == "s s s" &&
        !std::wcsstr(format, L"%-") && std::wcsstr(format, L"%s"))
        return FillTexts(format, texts);
    return FillTexts(kBuiltInAbout, texts + 2);
}

void CenterByClient(HWND window) {
    RECT client;
    if (!GetClientRect(window, &client)) return;
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - client.bottom / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawVersion(HWND window) {
    if (!g_about.text) return;
    RECT r;
    GetWindowRect(g_about.text, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    // On the box's own context, after the text window painted, so that the
    // lines land in the box and nowhere else on the screen.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (!dc) return;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutA(dc, r.right - kVersionLeft, r.bottom - kVersionUp, kVersionText, static_cast<int>(std::strlen(kVersionText)));
    TextOutA(dc, r.right - kVersionLeft, r.bottom - kDateUp, kDateText, static_cast<int>(std::strlen(kDateText)));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

}  // namespace

HWND ShowViewerAboutBox(HWND owner) {
    if (g_about.box && IsWindow(g_about.box)) {
        SetForegroundWindow(g_about.box);
        return g_about.box;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(g_viewer.instance, "AboutDlg", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (!bitmap) return nullptr;
    g_about.bitmap = bitmap;
    g_about.owner = owner;
    HWND box = CreateWindowExA(0, kSnapAboutClass, "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kAboutSize, kAboutSize, owner,
                               nullptr, g_viewer.instance, nullptr);
    if (!box) {
        DeleteObject(bitmap);
        g_about.bitmap = nullptr;
        return nullptr;
    }
    CenterByClient(box);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    if (owner) EnableWindow(owner, FALSE);
    return box;
}

LRESULT CALLBACK SnapAboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        g_about.box = window;
        if (!g_about.brush) g_about.brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        const std::wstring text = AboutText();
        g_about.text = CreateWindowExW(0, L"Static", text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                       kTextRect.left, kTextRect.top, kTextRect.right - kTextRect.left,
                                       kTextRect.bottom - kTextRect.top, window, nullptr, g_viewer.instance, nullptr);
        LOGFONTA font{};
        font.lfHeight = 16;
        font.lfWeight = FW_NORMAL;
        lstrcpynA(font.lfFaceName, "Tahoma", LF_FACESIZE);
        g_about.font = CreateFontIndirectA(&font);
        if (g_about.text && g_about.font)
            SendMessageW(g_about.text, WM_SETFONT, reinterpret_cast<WPARAM>(g_about.font), FALSE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (g_about.bitmap) {
            RECT client;
            GetClientRect(window, &client);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_about.bitmap);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
        if (g_about.text) UpdateWindow(g_about.text);
        DrawVersion(window);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, RGB(192, 192, 192));
        SetTextColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(g_about.brush);
    }
    case WM_LBUTTONUP: PostMessageA(window, WM_CLOSE, 0, 0); return 0;
    case WM_DESTROY: {
        if (g_about.bitmap) DeleteObject(g_about.bitmap);
        if (g_about.font) DeleteObject(g_about.font);
        HWND owner = g_about.owner;
        g_about = AboutState{nullptr, nullptr, nullptr, nullptr, nullptr, g_about.brush};
        if (owner) {
            EnableWindow(owner, TRUE);
            SetFocus(owner);
        }
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
