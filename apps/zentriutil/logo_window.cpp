/*
 * Shows a bitmap resource as a topmost popup centred by CenterWindowByClientRect over a disabled
 * owner, and closes it after kLogoMs or a click. ShowLogo builds a LogoRecord holding the bitmap,
 * its size and the owner, and passes it through CreateWindowExA. WM_CREATE stores the record in
 * the window's extra slot and sizes the window to the bitmap. WM_PAINT draws it with
 * DrawTransparentBitmap, and WM_DESTROY frees the bitmap and the record and gives the owner back
 * its input and focus. RegisterLogoClass must run before ShowLogo.
 */
#include "apps/zentriutil/logo_window.h"

#include <new>

#include "apps/zentriutil/center_window.h"

namespace {

// Lives from ShowLogo until WM_DESTROY; slot 0 of the window's extra bytes points to it.
struct LogoRecord {
    int width;
    int height;
    HBITMAP bitmap;  // owned
    HWND owner;
};

// Null before WM_CREATE stores the record and after WM_DESTROY clears it; WM_PAINT and WM_DESTROY
// check for that.
LogoRecord* RecordOf(HWND window) { return reinterpret_cast<LogoRecord*>(GetWindowLongPtrA(window, 0)); }

void EndLogo(HWND window) {
    KillTimer(window, kLogoTimer);
    DestroyWindow(window);
}

}  // namespace

ATOM RegisterLogoClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = LogoWndProc;
    // Room for the record pointer at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kLogoClassName;
    return RegisterClassA(&wc);
}

HWND ShowLogo(HWND owner, HINSTANCE instance, const char* bitmapName) {
    auto* record = new (std::nothrow) LogoRecord{};
    if (!record) return nullptr;
    record->bitmap = static_cast<HBITMAP>(LoadImageA(instance, bitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    BITMAP info{};
    // GetObjectA gives the bitmap's pixel size, which becomes the window's size.
    if (!record->bitmap || !GetObjectA(record->bitmap, sizeof info, &info)) {
        if (record->bitmap) DeleteObject(record->bitmap);
        delete record;
        return nullptr;
    }
    record->width = info.bmWidth;
    record->height = info.bmHeight;
    record->owner = owner;
    HWND logo = CreateWindowExA(WS_EX_TOPMOST, kLogoClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, owner, nullptr,
                                instance, record);
    if (!logo) {
        // The window frees the record once it had it; before that it is ours.
        DeleteObject(record->bitmap);
        delete record;
        return nullptr;
    }
    // Disabled only once the window exists, so a failed ShowLogo leaves the owner enabled;
    // WM_DESTROY enables it again.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(logo, SW_SHOW);
    UpdateWindow(logo);
    SetFocus(logo);
    return logo;
}

void DrawTransparentBitmap(HDC dc, int x, int y, HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return;
    HDC source = CreateCompatibleDC(dc);
    HDC save = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HDC inverse = CreateCompatibleDC(dc);
    HDC work = CreateCompatibleDC(dc);
    HGDIOBJ sourceOld = SelectObject(source, bitmap);
    SetMapMode(source, GetMapMode(dc));
    POINT size{info.bmWidth, info.bmHeight};
    DPtoLP(source, &size, 1);
    const int w = size.x;
    const int h = size.y;

    // The two masks are monochrome; the work and save bitmaps match dc.
    HBITMAP maskBits = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP inverseBits = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP workBits = CreateCompatibleBitmap(dc, w, h);
    HBITMAP saveBits = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ maskOld = SelectObject(mask, maskBits);
    HGDIOBJ inverseOld = SelectObject(inverse, inverseBits);
    HGDIOBJ workOld = SelectObject(work, workBits);
    HGDIOBJ saveOld = SelectObject(save, saveBits);
    SetMapMode(save, GetMapMode(dc));

    // The caller's bitmap is changed in place below, so a copy is kept to restore it at the end.
    BitBlt(save, 0, 0, w, h, source, 0, 0, SRCCOPY);
    // 1 where the picture has the key colour.
    const COLORREF oldBack = SetBkColor(source, kTransparentKey);
    // Copying colour to monochrome gives 1 where a pixel equals the source's background colour,
    // here the key.
    BitBlt(mask, 0, 0, w, h, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBack);
    BitBlt(inverse, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
    // The screen where the key colour is, the picture elsewhere.
    BitBlt(work, 0, 0, w, h, dc, x, y, SRCCOPY);
    // AND with the mask keeps the screen under the key pixels and blacks out the rest. The next
    // AND keeps the picture outside the key and blacks the key, so the OR joins the two.
    BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
    BitBlt(source, 0, 0, w, h, inverse, 0, 0, SRCAND);
    BitBlt(work, 0, 0, w, h, source, 0, 0, SRCPAINT);
    BitBlt(dc, x, y, w, h, work, 0, 0, SRCCOPY);
    // Puts the original pixels back into the caller's bitmap.
    BitBlt(source, 0, 0, w, h, save, 0, 0, SRCCOPY);

    SelectObject(mask, maskOld);
    SelectObject(inverse, inverseOld);
    SelectObject(work, workOld);
    SelectObject(save, saveOld);
    SelectObject(source, sourceOld);
    DeleteObject(maskBits);
    DeleteObject(inverseBits);
    DeleteObject(workBits);
    DeleteObject(saveBits);
    DeleteDC(mask);
    DeleteDC(inverse);
    DeleteDC(work);
    DeleteDC(save);
    DeleteDC(source);
}

LRESULT CALLBACK LogoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LogoRecord* record = RecordOf(window);
    switch (message) {
    case WM_CREATE: {
        auto* given = static_cast<LogoRecord*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (!given) return -1;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(given));
        // Sized to the bitmap before centring, so centring uses the final size.
        SetWindowPos(window, nullptr, 0, 0, given->width, given->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CenterWindowByClientRect(window);
        SetTimer(window, kLogoTimer, kLogoMs, nullptr);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (record) DrawTransparentBitmap(dc, 0, 0, record->bitmap);
        EndPaint(window, &ps);
        return 0;
    }
    // With no background brush and the erase reported as done, nothing is painted over the window
    // before WM_PAINT draws.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
        if (wParam == kLogoTimer) {
            EndLogo(window);
            return 0;
        }
        break;
    case WM_LBUTTONUP: EndLogo(window); return 0;
    case WM_DESTROY:
        KillTimer(window, kLogoTimer);
        if (record) {
            SetWindowLongPtrA(window, 0, 0);
            if (record->bitmap) DeleteObject(record->bitmap);
            // The owner may already be gone when the splash closes.
            if (record->owner && IsWindow(record->owner)) {
                EnableWindow(record->owner, TRUE);
                SetFocus(record->owner);
            }
            delete record;
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
