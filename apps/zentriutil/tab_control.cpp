/*
 * Implements a custom tab control window: a band of equal-sized tabs above a framed page, whose
 * windows are shown or hidden as the selection changes. Each window's TabControlState is stored in
 * its extra bytes at offset 0. It is built in WM_CREATE from the window text, split on ';', and
 * freed in WM_DESTROY. WM_TAB_* messages add, delete, find, count, select and read tabs. A
 * selection made by mouse or keys asks the parent first through WM_COMMAND with TABN_SELCHANGING,
 * where an answer of -1 refuses it, and reports TABN_SELCHANGED afterwards. The page area is
 * transparent to painting and to hits, so the dialog's controls beneath it keep working.
 */
#include "apps/zentriutil/tab_control.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kTextInset = 3;
// Colour of the current tab's label; the other tabs use black.
constexpr COLORREF kCurrentTextColor = RGB(128, 0, 0);

// Null before WM_CREATE stores the state and after DestroyTabControl clears it.
TabControlState* StateOf(HWND window) { return reinterpret_cast<TabControlState*>(GetWindowLongPtrA(window, 0)); }

bool ValidIndex(const TabControlState* s, int index) { return s && index >= 0 && index < s->count; }

// Indexes come in the low 16 bits of wParam.
int IndexOf(WPARAM wParam) { return static_cast<int>(static_cast<uint16_t>(wParam & 0xFFFF)); }

void Notify(TabControlState* s, WORD code, LRESULT* answer) {
    // Packs the control ID and the code like a standard notification. SendMessageA hands the
    // parent's return value back, which TABN_SELCHANGING uses.
    const LRESULT result = SendMessageA(s->parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s->window), code),
                                        reinterpret_cast<LPARAM>(s->window));
    if (answer) *answer = result;
}

// The current tab's rectangle and the two rows below it (the gap in the
// page's top edge), repainted in the control and in the parent beneath.
void InvalidateCurrentTab(TabControlState* s) {
    if (!ValidIndex(s, s->current)) return;
    RECT r = s->items[s->current].tab;
    // Two more rows take in the gap in the page's top edge under the tab.
    r.bottom += 2;
    InvalidateRect(s->window, &r, TRUE);
    // Converts the rectangle's two corners to parent coordinates. The parent is repainted as well
    // because the control is transparent over it.
    MapWindowPoints(s->window, s->parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(s->parent, &r, TRUE);
}

// A tab's page and its windows; the control goes to the bottom of its
// siblings so that the dialog's controls over its page stay visible.
void ShowTabPage(TabControlState* s, int index, bool show) {
    if (!ValidIndex(s, index)) return;
    TabItem& item = s->items[index];
    const int how = show ? SW_SHOW : SW_HIDE;
    if (item.page) ShowWindow(item.page, how);
    for (int i = 0; item.children && i < item.childCount; ++i)
        if (item.children[i]) ShowWindow(item.children[i], how);
    // Pushes the control below its sibling windows so it never covers them.
    SetWindowPos(s->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Every tab is as wide as the widest text and as high as the tallest, in
// the font the texts are drawn with.
void MeasureTabs(TabControlState* s) {
    HDC dc = GetDC(s->window);
    if (!dc) return;
    // Measures in the drawing font so the sizes match what PaintTabs draws; the old font is put
    // back afterwards.
    HGDIOBJ old = s->font ? SelectObject(dc, s->font) : nullptr;
    int widest = 0;
    int tallest = 0;
    for (int i = 0; i < s->count; ++i) {
        SIZE size{};
        const char* label = s->items[i].label;
        GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &size);
        if (size.cx > widest) widest = size.cx;
        if (size.cy > tallest) tallest = size.cy;
    }
    // With no tabs or only empty labels the height comes from the font's metrics.
    if (tallest == 0) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        tallest = metrics.tmHeight;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(s->window, dc);
    // Padding: a widest label of 40 and a tallest of 13 give 50 by 21 pixels.
    s->tabWidth = widest + 10;
    s->tabHeight = tallest + 8;
}

void LayoutTabs(TabControlState* s) {
    RECT window;
    GetWindowRect(s->window, &window);
    TabBox boxes[kMaxTabs];
    // LayoutTabRows places the tabs in rows within the control's width, filling one box per tab
    // and returning the row count and strip height.
    const TabRows rows = LayoutTabRows(s->count, s->tabWidth, s->tabHeight, window.right - window.left, boxes);
    s->rows = rows.rows;
    s->stripHeight = rows.stripHeight;
    for (int i = 0; i < s->count; ++i) {
        TabItem& item = s->items[i];
        item.tab = RECT{boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
        item.text = item.tab;
        InflateRect(&item.text, -kTextInset, -kTextInset);
    }
    const RECT oldArea = s->areaRect;
    // Both rectangles are derived from the creation rectangle in parent coordinates, with the
    // strip sitting above its top edge.
    s->stripRect = RECT{s->createRect.left, s->createRect.top - s->stripHeight, s->createRect.right, s->createRect.top};
    s->areaRect = RECT{s->createRect.left, s->createRect.top - s->stripHeight, s->createRect.right, s->createRect.bottom};
    // An unchanged area only needs the current tab repainted; otherwise the whole control is
    // repainted.
    if (EqualRect(&oldArea, &s->areaRect)) {
        InvalidateCurrentTab(s);
    } else {
        InvalidateRect(s->window, nullptr, TRUE);
    }
}

int AddTab(TabControlState* s, const char* text) {
    // Past kMaxTabs the call adds nothing and returns 0. The label is copied, so the caller's text
    // need not outlive the call.
    if (!text || s->count >= kMaxTabs) return 0;
    const size_t length = std::strlen(text);
    char* label = new (std::nothrow) char[length + 1];
    if (!label) return 0;
    std::memcpy(label, text, length + 1);
    TabItem& item = s->items[s->count];
    item = TabItem{};
    item.label = label;
    ++s->count;
    MeasureTabs(s);
    LayoutTabs(s);
    // The first tab becomes current silently. A WM_TAB_SELECT for index 0 is also posted, so the
    // same selection runs again later from the message queue, still without notification.
    if (s->count == 1) {
        SelectTab(s, 0, false);
        PostMessageA(s->window, WM_TAB_SELECT, 0, 0);
    }
    return 1;
}

// The tabs of a ';'-separated text, the last piece included; 0 only for
// an empty text.
int AddTabsFromText(TabControlState* s, const char* text) {
    // An empty text returns 0, and CreateTabControl then fails the creation.
    if (!text || !*text) return 0;
    // Each piece goes through WM_TAB_ADD, so the handler must already find the state through
    // StateOf.
    for (const std::string& piece : SplitTabText(text)) SendMessageA(s->window, WM_TAB_ADD, 0, reinterpret_cast<LPARAM>(piece.c_str()));
    return 1;
}

// Removing a tab keeps the same tab current where it can: a tab removed
// before it or the current tab being the last moves the index one left.
// Removing the only tab leaves none current (-1); painting and the keys
// expect that.
int DeleteTab(TabControlState* s, int index) {
    if (!ValidIndex(s, index)) return 0;
    // Repaints the old current tab's place before the tabs shift.
    InvalidateCurrentTab(s);
    delete[] s->items[index].label;
    if (s->items[index].page) DestroyWindow(s->items[index].page);
    delete[] s->items[index].children;
    // Example: with 4 tabs and tab 2 current, deleting tab 0 makes tab 1 current, which is the
    // same tab. Deleting tab 2 keeps index 2, now the next tab. Deleting tab 3 leaves tab 2
    // current.
    if (index < s->current || s->current == s->count - 1) --s->current;
    for (int i = index; i + 1 < s->count; ++i) s->items[i] = s->items[i + 1];
    --s->count;
    // The last slot still repeats the moved item, so it is cleared to leave each label and page
    // held by one slot.
    s->items[s->count] = TabItem{};
    if (s->count == 0) s->current = -1;
    MeasureTabs(s);
    LayoutTabs(s);
    InvalidateRect(s->window, nullptr, TRUE);
    InvalidateCurrentTab(s);
    return 1;
}

// The tab under a client point, -1 for none.
int HitTestTabs(const TabControlState* s, int x, int y) {
    TabBox boxes[kMaxTabs];
    for (int i = 0; i < s->count; ++i)
        boxes[i] = TabBox{s->items[i].tab.left, s->items[i].tab.top, s->items[i].tab.right, s->items[i].tab.bottom};
    // HitTestTabBoxes also gets the current tab and the strip height, besides the boxes.
    return HitTestTabBoxes(boxes, s->count, s->current, s->stripHeight, x, y);
}

int FindTab(const TabControlState* s, const char* text) {
    // Comparison ignores case; the first matching tab wins.
    if (!text) return -1;
    for (int i = 0; i < s->count; ++i)
        if (lstrcmpiA(s->items[i].label, text) == 0) return i;
    return -1;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The page edge is white on the left, doubled in shadow on the bottom and right, and black over
// white on top.
void PaintPageFrame(HDC dc, const TabControlState* s, const RECT& page, HPEN white, HPEN black, HPEN shadow) {
    SelectObject(dc, white);
    Line(dc, page.left, page.top, page.left, page.bottom + 1);
    SelectObject(dc, shadow);
    for (int inset = 0; inset < 2; ++inset) {
        MoveToEx(dc, page.left + inset, page.bottom - inset, nullptr);
        LineTo(dc, page.right - inset, page.bottom - inset);
        LineTo(dc, page.right - inset, page.top - 1);
    }
    // The top edge, open under the current tab.
    int gapLeft = (page.left + page.right) / 2;
    int gapRight = gapLeft;
    // With no current tab the gap is zero wide at the middle, so the two pieces of the top line
    // meet in one full line.
    if (ValidIndex(s, s->current)) {
        gapLeft = s->items[s->current].tab.left;
        gapRight = s->items[s->current].tab.right;
    }
    SelectObject(dc, black);
    if (gapLeft > page.left) Line(dc, page.left, page.top, gapLeft, page.top);
    if (gapRight < page.right) Line(dc, gapRight, page.top, page.right, page.top);
    SelectObject(dc, white);
    if (gapLeft > page.left + 1) Line(dc, page.left + 1, page.top + 1, gapLeft, page.top + 1);
    if (gapRight < page.right - 1) Line(dc, gapRight, page.top + 1, page.right - 1, page.top + 1);
}

void DrawTabBorder(HDC dc, const RECT& t, HPEN white, HPEN shadow) {
    SelectObject(dc, white);
    // Left and top edges in white with cut corners; the bottom is left open toward the page.
    const POINT light[] = {{t.left + 1, t.bottom - 1}, {t.left + 1, t.top + 3}, {t.left + 3, t.top + 1}, {t.right - 3, t.top + 1}};
    Polyline(dc, light, 4);
    SelectObject(dc, shadow);
    const POINT dark[] = {{t.right - 2, t.top + 2}, {t.right - 1, t.top + 3}, {t.right - 1, t.bottom}};
    Polyline(dc, dark, 3);
}

void DrawTabText(HDC dc, const TabControlState* s, int index, bool focused) {
    const TabItem& item = s->items[index];
    RECT text = item.text;
    const bool current = index == s->current;
    // Only the current tab shows the focus rectangle, and only while the control has focus.
    if (current && focused) DrawFocusRect(dc, &text);
    const int length = static_cast<int>(std::strlen(item.label));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Embossing draws a white copy one pixel down and right, then the label over it.
    if (s->embossed) {
        RECT shadow = text;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextA(dc, item.label, length, &shadow, format);
    }
    SetTextColor(dc, current ? kCurrentTextColor : RGB(0, 0, 0));
    DrawTextA(dc, item.label, length, &text, format);
}

void PaintTabs(HWND window, TabControlState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // The band of tabs is the control's own; its page stays transparent
    // over the dialog.
    RECT strip{client.left, client.top, client.right, s->stripHeight};
    // The parent's WM_CTLCOLORSTATIC brush fills the strip, so the dialog's grey shows there.
    // Without a brush, the button face colour is used.
    HBRUSH back = reinterpret_cast<HBRUSH>(
        SendMessageA(s->parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    FillRect(dc, &strip, back ? back : GetSysColorBrush(COLOR_BTNFACE));

    HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
    HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    // Only this pen is created, so it is the only pen deleted; the white and black pens are stock
    // objects.
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, white);
    HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);

    // The page starts below the strip. Right and bottom are pulled in one pixel so the frame stays
    // inside the client area.
    RECT page = client;
    page.top += s->stripHeight;
    page.right -= 1;
    page.bottom -= 1;
    PaintPageFrame(dc, s, page, white, black, shadow);

    // The current tab first; each further one only where earlier ones
    // left room, so the current tab lies over its neighbours.
    const bool focused = GetFocus() == window;
    // Starts as the whole client area; each drawn tab is cut out of it, so later tabs paint only
    // outside earlier ones.
    HRGN free = CreateRectRgnIndirect(&client);
    int order[kMaxTabs];
    int drawn = 0;
    if (ValidIndex(s, s->current)) order[drawn++] = s->current;
    for (int i = 0; i < s->count; ++i)
        if (i != s->current) order[drawn++] = i;
    for (int n = 0; n < drawn; ++n) {
        const int index = order[n];
        SelectClipRgn(dc, free);
        DrawTabBorder(dc, s->items[index].tab, white, shadow);
        DrawTabText(dc, s, index, focused);
        HRGN used = CreateRectRgnIndirect(&s->items[index].tab);
        CombineRgn(free, free, used, RGN_DIFF);
        DeleteObject(used);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(free);

    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(shadow);
    EndPaint(window, &ps);
}

LRESULT CreateTabControl(HWND window, const CREATESTRUCTA* create) {
    auto* s = new (std::nothrow) TabControlState{};
    // Returning -1 from WM_CREATE makes window creation fail.
    if (!s) return -1;
    s->current = -1;
    s->window = window;
    s->parent = GetParent(window);
    // The 0x20 bit of the window style turns on embossed labels.
    s->embossed = (create->style & 0x20) ? 1 : 0;
    GetWindowRect(window, &s->createRect);
    // Kept in parent coordinates; LayoutTabs derives the strip and area from it on every layout.
    if (s->parent) MapWindowPoints(nullptr, s->parent, reinterpret_cast<POINT*>(&s->createRect), 2);
    s->areaRect = s->createRect;
    // The tabs come from the window text (a dialog template gives them
    // there); without one, the picture formats.
    const char* text = create->lpszName && !IS_INTRESOURCE(create->lpszName) && create->lpszName[0] ? create->lpszName
                                                                                                    : kDefaultTabs;
    // Labels longer than s->text are cut off at its size.
    lstrcpynA(s->text, text, sizeof s->text);
    // Stored before the tabs are added, because adding goes through messages that look the state
    // up.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
    MeasureTabs(s);
    if (!AddTabsFromText(s, s->text)) {
        // Cleared before the delete so no message finds a freed pointer.
        SetWindowLongPtrA(window, 0, 0);
        delete s;
        return -1;
    }
    LayoutTabs(s);
    return 0;
}

void DestroyTabControl(HWND window, TabControlState* s) {
    // Detached first, so later messages fall through to DefWindowProcA.
    SetWindowLongPtrA(window, 0, 0);
    for (int i = 0; i < s->count; ++i) {
        TabItem& item = s->items[i];
        for (int c = 0; item.children && c < item.childCount; ++c)
            if (item.children[c] && IsWindow(item.children[c])) DestroyWindow(item.children[c]);
        if (item.page && IsWindow(item.page)) DestroyWindow(item.page);
        delete[] item.children;
        delete[] item.label;
    }
    delete s;
}

}  // namespace

int SelectTab(TabControlState* s, int index, bool notify) {
    if (!ValidIndex(s, index)) return 0;
    if (notify) {
        LRESULT answer = 0;
        Notify(s, TABN_SELCHANGING, &answer);
        // A parent answer of -1 refuses the change with a beep, and nothing is repainted.
        if (answer == -1) {
            MessageBeep(0);
            return 0;
        }
    }
    // Invalidating before and after the change repaints both the old and the new current tab.
    InvalidateCurrentTab(s);
    ShowTabPage(s, s->current, false);
    s->current = index;
    ShowTabPage(s, s->current, true);
    InvalidateCurrentTab(s);
    if (notify) Notify(s, TABN_SELCHANGED, nullptr);
    return 1;
}

ATOM RegisterTabControlClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets dialog templates from any module of the process name this class.
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TabControlWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A null brush erases nothing, so the parent stays visible through the page.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = "Brenvik TAB Control";
    return RegisterClassA(&wc);
}

LRESULT CALLBACK TabControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TabControlState* s = StateOf(window);
    switch (message) {
    case WM_NCCREATE: {
        // Clicks on the page go to the windows beneath.
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // Set in both the creation data and the live window style.
        create->dwExStyle |= WS_EX_TRANSPARENT;
        SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        break;
    }
    case WM_CREATE: return CreateTabControl(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        if (s) DestroyTabControl(window, s);
        return 0;
    default: break;
    }
    // Until the state exists, every other message gets default handling.
    if (!s) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_TAB_ADD: return AddTab(s, reinterpret_cast<const char*>(lParam));
    case WM_TAB_DELETE: return DeleteTab(s, IndexOf(wParam));
    case WM_TAB_FIND: return FindTab(s, reinterpret_cast<const char*>(lParam));
    case WM_TAB_GETCOUNT: return s->count;
    case WM_TAB_GETCURRENT: return s->current;
    case WM_TAB_SELECT: return SelectTab(s, IndexOf(wParam), false);
    // The length excludes the terminator.
    case WM_TAB_GETTEXTLENGTH: {
        const int index = IndexOf(wParam);
        return ValidIndex(s, index) ? static_cast<LRESULT>(std::strlen(s->items[index].label)) : 0;
    }
    case WM_TAB_GETTEXT: {
        const int index = IndexOf(wParam);
        if (!ValidIndex(s, index) || !lParam) return 0;
        // The caller's buffer must hold the label and its terminator; the length message above
        // gives the size needed.
        std::strcpy(reinterpret_cast<char*>(lParam), s->items[index].label);
        return 1;
    }
    case WM_SIZE:
        LayoutTabs(s);
        InvalidateRect(window, nullptr, TRUE);
        if (s->parent) InvalidateRect(s->parent, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        MeasureTabs(s);
        LayoutTabs(s);
        // The low word of lParam is the redraw flag of WM_SETFONT.
        if (LOWORD(lParam)) {
            InvalidateRect(window, nullptr, TRUE);
            if (s->parent) InvalidateRect(s->parent, &s->areaRect, TRUE);
        }
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Without DLGC_WANTARROWS the dialog manager would keep the arrow keys for moving focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: PaintTabs(window, s); return 0;
    case WM_NCHITTEST: {
        // Cast through short so coordinates left of or above the primary monitor stay negative.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(window, &p);
        // HTTRANSPARENT outside the tabs sends page clicks to the windows beneath.
        return HitTestTabs(s, p.x, p.y) >= 0 ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_LBUTTONDOWN: {
        const int hit = HitTestTabs(s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (hit < 0) return 0;
        SetFocus(window);
        // Clicking the current tab only takes focus.
        if (hit != s->current) SelectTab(s, hit, true);
        return 0;
    }
    case WM_KEYDOWN:
        if (s->count > 0 && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
            // count > 0 ensures a current tab exists for NeighbourTab to step from.
            SelectTab(s, NeighbourTab(s->current, s->count, wParam == VK_RIGHT), true);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    // Repaints the current tab so its focus rectangle appears or disappears.
    case WM_KILLFOCUS: InvalidateCurrentTab(s); return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
