/*
 * Runs the thumbnail strip: an owner-drawn list box whose items hold ViewContext pointers for open
 * pictures, and a two-half spin window that scrolls it. CreateThumbnailStrip loads the shared
 * bitmaps, creates both windows, subclasses the list with ThumbListWndProc and fills it.
 * MeasureThumbnail sets the box size that DrawThumbnail then letterboxes into. The spin window
 * keeps a heap ThumbSpinState in its first extra slot. A press scrolls once, and a timer repeats
 * the scroll until release. Each window frees its global bitmap when it is destroyed.
 */
#include "apps/zentriutil/thumb_strip.h"

#include <new>

#include "apps/zentriutil/picture_windows.h"
#include "apps/zentriutil/thumb_layout.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "imagelib/qvdib7.h"

namespace {

constexpr int kThumbTileWidth = 67;
constexpr int kThumbTileHeight = 79;
constexpr int kSpinHalfWidth = 35;
constexpr int kSpinHeight = 30;
constexpr int kItemHeight = 70;

HBITMAP g_spinFaces = nullptr;  // "T70": 70 x 60, top row normal, bottom row pressed
HBITMAP g_thumbTile = nullptr;  // "Thumb": 67 x 79
WNDPROC g_listProc = nullptr;
// This is the box side until WM_MEASUREITEM arrives; MeasureThumbnail then replaces it with the
// measured height less 2.
int g_thumbBox = kItemHeight - 2 - 2;

void TileThumbBackground(HWND list, HDC dc) {
    if (!g_thumbTile) return;
    RECT client;
    GetClientRect(list, &client);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_thumbTile);
    // Tiles start at the client origin, and the last column and row are drawn whole and left to
    // the DC's clipping.
    for (int y = 0; y < client.bottom; y += kThumbTileHeight)
        for (int x = 0; x < client.right; x += kThumbTileWidth)
            BitBlt(dc, x, y, kThumbTileWidth, kThumbTileHeight, memory, 0, 0, SRCCOPY);
    // The old bitmap is put back before DeleteDC, so g_thumbTile is not left selected in a deleted
    // DC and can be reused on the next erase.
    SelectObject(memory, old);
    DeleteDC(memory);
}

ThumbSpinState* SpinStateOf(HWND window) {
    // The pointer is null before WM_CREATE stores it and after WM_DESTROY clears it, so the
    // handlers check it.
    return reinterpret_cast<ThumbSpinState*>(GetWindowLongPtrA(window, 0));
}

void PaintSpin(HWND window, HDC dc, const ThumbSpinState* state) {
    if (!g_spinFaces) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, g_spinFaces);
    // A pressed half shows its bottom-row face only while the pointer stays over it; once the
    // pointer has left, both halves show the top row while capture still holds.
    const bool out = state && (state->flags & kSpinPointerOut);
    const int leftRow = state && (state->flags & kSpinLeftPressed) && !out ? kSpinHeight : 0;
    const int rightRow = state && (state->flags & kSpinRightPressed) && !out ? kSpinHeight : 0;
    // Each half copies the matching half of the faces bitmap: the left from x 0, the right from x
    // 35.
    BitBlt(dc, 0, 0, kSpinHalfWidth, kSpinHeight, memory, 0, leftRow, SRCCOPY);
    BitBlt(dc, kSpinHalfWidth, 0, kSpinHalfWidth, kSpinHeight, memory, kSpinHalfWidth, rightRow, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void RepaintSpin(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void ScrollOnce(const ThumbSpinState* state) {
    HWND list = g_util.thumbList;
    if (!list) return;
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    // The right half lowers the top index toward the first item. The left half raises it only
    // while an item remains past the new top.
    if (state->flags & kSpinRightPressed) {
        if (top > 0) SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top - 1), 0);
    } else if (state->flags & kSpinLeftPressed) {
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        if (top + 1 < count) SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top + 1), 0);
    }
}

void StopSpinTimer(HWND window, ThumbSpinState* state) {
    // timerRunning is false when SetTimer failed, so no timer that was never made is killed;
    // clearing it makes a second stop harmless.
    if (state->timerRunning) KillTimer(window, kSpinTimer);
    state->timerRunning = 0;
}

}  // namespace

void CreateThumbnailStrip(HWND frame) {
    // A failed load leaves the global null, and the paint routines then draw nothing.
    g_spinFaces = static_cast<HBITMAP>(LoadImageA(g_util.instance, "T70", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    g_thumbTile = static_cast<HBITMAP>(LoadImageA(g_util.instance, "Thumb", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    // LBS_OWNERDRAWFIXED makes the list ask its parent once for an item height and per item for
    // drawing. Without LBS_HASSTRINGS, each added "string" is kept as the item data. LBS_NOTIFY
    // yields the LBN_SELCHANGE that SelectThumbnail acts on.
    g_util.thumbList = CreateWindowExA(
        0, "ListBox", "",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
        0, 0, 0, 0, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCmdThumbList)), g_util.instance, nullptr);
    g_util.thumbSpin = CreateWindowExA(0, kThumbSpinClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                       frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCmdThumbSpin)),
                                       g_util.instance, nullptr);
    // The subclass comes after creation, so messages sent during CreateWindowExA reached the stock
    // procedure. g_listProc keeps that procedure for every forwarded message.
    if (g_util.thumbList)
        g_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(g_util.thumbList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ThumbListWndProc)));
    FillThumbnailList();
}

void MeasureThumbnail(MEASUREITEMSTRUCT* item) {
    // The item height leaves room for the list's top and bottom borders. The box is that height
    // less 2, a one-pixel margin matching the +1 offsets of LetterboxThumbnail.
    item->itemHeight = static_cast<UINT>(kItemHeight - 2 * GetSystemMetrics(SM_CYBORDER));
    g_thumbBox = static_cast<int>(item->itemHeight) - 2;
}

void DrawThumbnail(const DRAWITEMSTRUCT* item) {
    // An itemID of -1 comes with an empty list and carries no item data to read.
    if (item->itemID == static_cast<UINT>(-1)) return;
    const auto* context = reinterpret_cast<const ViewContext*>(item->itemData);
    // Only a picture that is still open is drawn.
    if (!PictureWindowOf(context) || !context->currentFrame) return;
    // A focus-only change just toggles the rectangle, since DrawFocusRect draws by XOR.
    if (item->itemAction == ODA_FOCUS) {
        DrawFocusRect(item->hDC, &item->rcItem);
        return;
    }
    const ThumbPlacement p = LetterboxThumbnail(context->frameWidth, context->frameHeight, g_thumbBox);
    if (p.width > 0 && p.height > 0) {
        // Both rectangles are built with right and bottom on the last pixel, hence the -1s.
        // Example: a 200 x 100 frame in a 64 box gives height 32, x 1 and y 17, so the target rows
        // are top+17..top+48.
        const RECT source{0, 0, context->frameWidth - 1, context->frameHeight - 1};
        const RECT target{p.x, item->rcItem.top + p.y, p.x + p.width - 1, item->rcItem.top + p.y + p.height - 1};
        PaintDIB(item->hDC, &target, context->currentFrame, &source, nullptr);
    }
    if ((item->itemState & ODS_FOCUS) && item->itemAction != ODA_SELECT) DrawFocusRect(item->hDC, &item->rcItem);
}

void SelectThumbnail(int notification) {
    if (notification != LBN_SELCHANGE || !g_util.thumbList) return;
    const LRESULT index = SendMessageA(g_util.thumbList, LB_GETCURSEL, 0, 0);
    // LB_ERR means no item is selected.
    if (index == LB_ERR) return;
    const auto* context = reinterpret_cast<const ViewContext*>(
        SendMessageA(g_util.thumbList, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    // A null window leaves the active MDI child as it was.
    if (HWND picture = PictureWindowOf(context))
        SendMessageA(g_util.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(picture), 0);
}

int FindThumbnail(const ViewContext* context) {
    if (!g_util.thumbList || !context) return -1;
    const int count = static_cast<int>(SendMessageA(g_util.thumbList, LB_GETCOUNT, 0, 0));
    // This is a linear search comparing each item's data with the pointer that LB_ADDSTRING
    // stored.
    for (int i = 0; i < count; ++i)
        if (SendMessageA(g_util.thumbList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
            reinterpret_cast<LRESULT>(context))
            return i;
    return -1;
}

int AddThumbnail(ViewContext* context) {
    if (!g_util.thumbList || !context) return -1;
    // Looking first keeps a picture from appearing twice when FillThumbnailList runs again.
    const int existing = FindThumbnail(context);
    if (existing >= 0) return existing;
    // LB_ERR and LB_ERRSPACE are both negative, hence the index < 0 test.
    const LRESULT index = SendMessageA(g_util.thumbList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(context));
    return index < 0 ? -1 : static_cast<int>(index);
}

void RemoveThumbnail(const ViewContext* context) {
    const int index = FindThumbnail(context);
    if (index >= 0) SendMessageA(g_util.thumbList, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

namespace {

// It returns TRUE, so as an enumeration callback it never stops the walk; windows without a
// picture context are skipped.
BOOL CALLBACK AddPictureThumbnail(HWND window, LPARAM) {
    if (ViewContext* context = PictureContext(window)) AddThumbnail(context);
    return TRUE;
}

}  // namespace

void FillThumbnailList() {
    if (!g_util.thumbList || !g_util.mdiClient) return;
    // The MDI client's children in their order (direct children only).
    for (HWND child = GetWindow(g_util.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        AddPictureThumbnail(child, 0);
    // Both windows are shown once there is something to list; an emptied list is not hidden here.
    if (SendMessageA(g_util.thumbList, LB_GETCOUNT, 0, 0) > 0 && !IsWindowVisible(g_util.thumbList)) {
        ShowWindow(g_util.thumbList, SW_SHOW);
        if (g_util.thumbSpin) ShowWindow(g_util.thumbSpin, SW_SHOW);
    }
}

LRESULT CALLBACK ThumbListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Returning 1 reports the background as erased, so the tiles stand in for the class brush.
    case WM_ERASEBKGND: TileThumbBackground(window, reinterpret_cast<HDC>(wParam)); return 1;
    case WM_PAINT:
        // With no items, the stock paint runs first and the tiles are then drawn over the client
        // through GetDC, so an empty strip still shows its background.
        if (SendMessageA(window, LB_GETCOUNT, 0, 0) == 0) {
            const LRESULT result = CallWindowProcA(g_listProc, window, message, wParam, lParam);
            HDC dc = GetDC(window);
            TileThumbBackground(window, dc);
            ReleaseDC(window, dc);
            return result;
        }
        break;
    case WM_DESTROY: {
        // The stock procedure destroys first. The global handle and tile bitmap are then cleared,
        // so later calls see null and skip their work.
        const LRESULT result = CallWindowProcA(g_listProc, window, message, wParam, lParam);
        if (g_util.thumbList == window) g_util.thumbList = nullptr;
        if (g_thumbTile) DeleteObject(g_thumbTile);
        g_thumbTile = nullptr;
        return result;
    }
    default: break;
    }
    return CallWindowProcA(g_listProc, window, message, wParam, lParam);
}

LRESULT CALLBACK ThumbSpinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ThumbSpinState* state = SpinStateOf(window);
    switch (message) {
    case WM_CREATE: {
        // The nothrow allocation lets a failure return -1, which fails the window's creation
        // rather than throwing out of the procedure.
        auto* created = new (std::nothrow) ThumbSpinState{};
        if (!created) return -1;
        created->self = window;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(created));
        return 0;
    }
    case WM_DESTROY:
        if (state) {
            // The timer stops before the state is freed, and the slot is cleared so any later
            // message finds null.
            StopSpinTimer(window, state);
            SetWindowLongPtrA(window, 0, 0);
            delete state;
        }
        if (g_util.thumbSpin == window) g_util.thumbSpin = nullptr;
        if (g_spinFaces) DeleteObject(g_spinFaces);
        g_spinFaces = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        PaintSpin(window, dc, state);
        EndPaint(window, &ps);
        return 1;
    }
    case WM_SETFOCUS: return 1;
    case WM_LBUTTONDOWN: {
        if (!state) return 0;
        StopSpinTimer(window, state);
        // Any running timer is stopped first, so a repeated press leaves only one timer.
        state->timerRunning = SetTimer(window, kSpinTimer, kSpinPeriodMs, nullptr) != 0;
        RECT client;
        GetClientRect(window, &client);
        const int x = static_cast<short>(LOWORD(lParam));
        // The press picks the half. Example: with client width 70 the middle is 35, so x 36
        // presses the right half and x 35 the left.
        state->flags = (state->flags & ~(kSpinLeftPressed | kSpinRightPressed | kSpinPointerOut)) |
                       (x > client.right / 2 ? kSpinRightPressed : kSpinLeftPressed);
        state->buttonDown = 1;
        RepaintSpin(window);
        // One step happens at once and the timer repeats it every kSpinPeriodMs. Capture keeps
        // moves and the release coming after the pointer leaves.
        ScrollOnce(state);
        SetCapture(window);
        return 0;
    }
    case WM_TIMER:
        if (state && wParam == kSpinTimer) ScrollOnce(state);
        return 0;
    case WM_MOUSEMOVE: {
        if (!state || !(state->flags & (kSpinLeftPressed | kSpinRightPressed))) return 0;
        RECT client;
        GetClientRect(window, &client);
        // The cast through short keeps positions left of or above the window negative while
        // captured.
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        const int half = client.right / 2;
        // Both ends are inclusive, so x equal to half counts as inside either half.
        const bool inHalf = (state->flags & kSpinLeftPressed) ? x >= 0 && x <= half : x >= half && x <= client.right;
        const bool out = !inHalf || y < 0 || y >= client.bottom;
        // Repaints happen only when the in/out state flips. ScrollOnce ignores that flag, so the
        // timer keeps scrolling while the pointer is outside.
        if (out != ((state->flags & kSpinPointerOut) != 0)) {
            state->flags ^= kSpinPointerOut;
            RepaintSpin(window);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (!state) return 0;
        // Capture is released only while this window still holds it.
        if (GetCapture() == window) ReleaseCapture();
        state->buttonDown = 0;
        StopSpinTimer(window, state);
        // Clearing every press flag makes later WM_MOUSEMOVE messages return at once.
        state->flags &= ~(kSpinPointerOut | kSpinLeftPressed | kSpinRightPressed);
        RepaintSpin(window);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
