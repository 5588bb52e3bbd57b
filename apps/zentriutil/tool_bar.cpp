/*
 * Draws the frame's tool bar and keeps its buttons and caption in step with the active picture. On
 * WM_CREATE the bar stores itself in g_util.toolBar and builds one bitmap button per row of
 * kToolButtons, a table that ends at the first row with an empty name; each button is later found
 * again by GetDlgItem with its command as id. Painting draws the edges, three separators and the
 * two caption lines that ToolBarCaption builds. The update functions called from elsewhere do
 * nothing while g_util.toolBar is null, that is before WM_CREATE or after WM_DESTROY.
 */
#include "apps/zentriutil/tool_bar.h"

#include <cwchar>

#include "apps/zentriutil/annotate_dialog.h"
#include "apps/zentriutil/bitmap_button.h"
#include "apps/zentriutil/picture_windows.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "apps/zentriutil/util_texts.h"

namespace {

// Covers both caption lines (tops at y 5 and 24) from the caption's left edge, so invalidating it
// repaints the caption without touching the buttons.
constexpr RECT kCaptionRect{510, 5, 1000, 37};
constexpr int kCaptionX = 510;
constexpr int kCaptionY = 5;
constexpr int kAnnotationY = 24;
constexpr int kSeparatorX[] = {112, 306, 469};
constexpr COLORREF kSeparatorColor = RGB(170, 164, 125);

// One pen per call; it is selected out again before DeleteObject, since a pen still selected into
// a device context must not be deleted.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintToolBar(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const int w = client.right;
    const int h = client.bottom;
    // A grey line over a white one at the top and a grey one at the bottom give the bar its edges;
    // the separators then run from y 5 to 37.
    Line(dc, 0, 0, w, 0, RGB(128, 128, 128));
    Line(dc, 0, 1, w, 1, RGB(255, 255, 255));
    Line(dc, 0, h - 1, w, h - 1, RGB(128, 128, 128));
    for (int x : kSeparatorX) Line(dc, x, 5, x, 37, kSeparatorColor);
    wchar_t line[kResTextChars];
    wchar_t annotation[kAnnotationChars];
    ToolBarCaption(line, kResTextChars, annotation, kAnnotationChars);
    // Without an active picture ToolBarCaption returns both buffers empty, so nothing is drawn.
    if (line[0]) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, kCaptionX, kCaptionY, line, static_cast<int>(std::wcslen(line)));
        if (annotation[0])
            TextOutW(dc, kCaptionX, kAnnotationY, annotation, static_cast<int>(std::wcslen(annotation)));
        SelectObject(dc, old);
    }
    EndPaint(window, &ps);
}

}  // namespace

void ToolBarCaption(wchar_t* line, size_t lineChars, wchar_t* annotation, size_t annotationChars) {
    // Both buffers are emptied first, which is what the caller gets back when there is no active
    // picture.
    line[0] = L'\0';
    annotation[0] = L'\0';
    const ViewContext* view = PictureContext(ActivePicture());
    if (!view) return;
    const CameraRecord& r = view->record;
    const int lensText = LensTextId(r.lensType, r.flipH, r.flipV);
    const wchar_t* lensName = lensText ? LoadResText2(lensText) : nullptr;
    BuildCaptionLine(line, lineChars, LoadResText(ZUTIL_IDS_SIZE_LINE), view->frameWidth, view->frameHeight, lensName);
    // ReadRecordText receives no size, so the annotation is read only into a buffer of at least
    // kAnnotationChars; a smaller one stays empty.
    if (annotationChars >= kAnnotationChars) ReadRecordText(r, annotation);
}

HWND CreateToolBar(HWND frame) {
    // The height 36 and zero width are only initial: the frame's WM_SIZE handler moves the bar to
    // the full width and 40 pixels.
    return CreateWindowExA(0, kToolBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 36, frame, nullptr, g_util.instance,
                           nullptr);
}

void CreateToolButtons(HWND toolBar) {
    for (const ToolButtonDef* b = kToolButtons; b->name[0]; ++b) {
        HWND button = CreateBitmapButton(kBmpButtonClass, toolBar, g_util.instance, b->name, b->x, b->y, 32, 32,
                                         b->command, toolBar);
        if (button) SetWindowTextW(button, LoadResText(b->command));
    }
}

LRESULT CALLBACK ToolBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        g_util.toolBar = window;
        CreateToolButtons(window);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_PAINT: PaintToolBar(window); return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_DESTROY:
        if (g_util.toolBar == window) g_util.toolBar = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void InvalidateToolBarCaption() {
    if (g_util.toolBar) InvalidateRect(g_util.toolBar, &kCaptionRect, TRUE);
}

void UpdateToolButtons() {
    if (!g_util.toolBar) return;
    const bool hasPicture = ActivePicture() != nullptr;
    for (const ToolButtonDef* b = kToolButtons; b->name[0]; ++b)
        if (HWND button = GetDlgItem(g_util.toolBar, b->command))
            EnableWindow(button, ToolButtonEnabled(b->command, hasPicture) ? TRUE : FALSE);
    InvalidateToolBarCaption();
}

void RepaintToolBar() {
    if (g_util.toolBar) InvalidateRect(g_util.toolBar, nullptr, TRUE);
}

HWND ToolButton(int command) { return g_util.toolBar ? GetDlgItem(g_util.toolBar, command) : nullptr; }
