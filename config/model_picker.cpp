// The model picker "New1": makers on the left (an owner-drawn list of logos
// and names), the chosen maker's models on the right, the model's
// description below them. A Unicode dialog: the catalogue's names are
// UTF-16.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "config/camera_catalogue.h"
#include "config/config_dialogs.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/dialog_colors.h"
#include "core/view/fitted_dialogs.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the catalogue's texts are Windows wide texts");

namespace {

constexpr int kBrandItemHeight = 34;

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void ReleaseLogos() {
    for (CameraBrand* b = g_cameraBrands; b->key != -1; ++b) {
        if (b->logo) DeleteObject(static_cast<HBITMAP>(b->logo));
        b->logo = nullptr;
    }
}

// The width of the widest model name of the catalogue in the list's font.
LONG WidestModelName(HWND list) {
    HDC dc = GetDC(list);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (int i = 0; i < kCameraModelCount; ++i) {
        const wchar_t* name = Wide(g_cameraModels[i].name);
        SIZE size{};
        if (GetTextExtentPoint32W(dc, name, static_cast<int>(wcslen(name)), &size)) widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return widest;
}

RECT RectIn(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The list draws its texts a little in from its edge; a margin after the
// widest shows that it has ended.
constexpr int kNameMargin = 12;

// Model names are long: the model list grows, once, until the widest name
// of the catalogue reads whole in it, and with it everything to its right
// (its label, the description under it, their group box, the dialog; OK and
// Cancel move along), as far as the work area of the dialog's monitor
// allows. Past that the list scrolls sideways (FitModelListWidth).
void FitPickerToModelNames(HWND dialog) {
    HWND list = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
    if (!list) return;
    RECT client{};
    GetClientRect(list, &client);
    int grow = static_cast<int>(WidestModelName(list)) + kNameMargin - client.right;
    if (grow <= 0) return;
    RECT window{};
    GetWindowRect(dialog, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT work = monitor.rcWork;
    grow = std::min<int>(grow, (work.right - work.left) - (window.right - window.left));
    if (grow <= 0) return;

    const RECT listRect = RectIn(dialog, list);
    std::vector<HWND> widen, move;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        const RECT r = RectIn(dialog, child);
        if (id == IDOK || id == IDCANCEL) move.push_back(child);
        // The list, its label and description, and the group around them
        // all reach the list's right edge.
        else if (r.right >= listRect.right - 2 && r.left <= listRect.right) widen.push_back(child);
    }
    for (HWND child : widen) {
        const RECT r = RectIn(dialog, child);
        SetWindowPos(child, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (HWND child : move) {
        const RECT r = RectIn(dialog, child);
        SetWindowPos(child, nullptr, r.left + grow, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Wider, and kept on the work area.
    const int width = window.right - window.left + grow;
    const int left = std::max<int>(work.left, std::min<int>(window.left, work.right - width));
    SetWindowPos(dialog, nullptr, left, window.top, width, window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Names wider than the list can still be: its horizontal scroll range
// covers the widest name it holds, in the list's own font.
void FitModelListWidth(HWND list) {
    HDC dc = GetDC(list);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const auto* m = reinterpret_cast<const CameraModel*>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        SIZE size{};
        if (m && GetTextExtentPoint32W(dc, Wide(m->name), static_cast<int>(wcslen(Wide(m->name))), &size))
            widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest > 0 ? widest + kNameMargin : 0), 0);
}

void FillModelList(HWND list, int brandKey) {
    while (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) SendMessageW(list, LB_DELETESTRING, 0, 0);
    ForEachModelOfBrand(brandKey, [list](CameraModel* m) {
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(m->name)));
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(m));
    });
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    FitModelListWidth(list);
}

template <typename T>
T* SelectedData(HWND list) {
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return nullptr;
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<T*>(data);
}

void ShowModelDescription(HWND dialog) {
    const CameraModel* m = SelectedData<CameraModel>(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST));
    if (!m) return;
    SetDlgItemTextW(dialog, ZCFG_IDC_MODEL_TEXT, m->description ? Wide(m->description) : L"");
}

void InitBrandList(HWND dialog) {
    NumberCameraModels();
    CameraBrand& all = g_cameraBrands[0];
    const wchar_t* showAll = LoadResString(ZCFG_IDS_SHOW_ALL_MODELS);
    const size_t n = std::min<size_t>(wcslen(showAll), std::size(all.displayName) - 1);
    std::memcpy(all.displayName, showAll, n * sizeof(char16_t));
    all.displayName[n] = u'\0';

    ReleaseLogos();  // from a picker that ended without its dialog's end
    for (CameraBrand* b = g_cameraBrands; b->key != -1; ++b)
        b->logo = LoadBitmapA(g_moduleHandle, b->bitmapName);

    HWND brands = GetDlgItem(dialog, ZCFG_IDC_BRAND_LIST);
    for (const BrandListEntry& e : kBrandListEntries) {
        const LRESULT at = SendMessageW(brands, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(e.text)));
        if (at >= 0)
            SendMessageW(brands, LB_SETITEMDATA, static_cast<WPARAM>(at),
                         reinterpret_cast<LPARAM>(FindCameraBrand(e.brandKey)));
    }
    // The list sorts its texts: the all-models entry is found by its brand.
    const LRESULT count = SendMessageW(brands, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(brands, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
            reinterpret_cast<LRESULT>(&g_cameraBrands[0])) {
            SendMessageW(brands, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    FillModelList(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST), kAllBrandsKey);
}

void DrawBrandItem(const DRAWITEMSTRUCT& item) {
    const bool real = item.itemID != static_cast<UINT>(-1);
    const CameraBrand* brand = real ? reinterpret_cast<const CameraBrand*>(item.itemData) : nullptr;
    if (item.itemAction == ODA_FOCUS) {
        DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    // No highlight for the selection: logo and name on the list's own
    // background, the focus rectangle shows where the operator is.
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    BITMAP size{};
    HBITMAP logo = brand ? static_cast<HBITMAP>(brand->logo) : nullptr;
    if (logo && GetObjectW(logo, sizeof size, &size)) {
        HDC memory = CreateCompatibleDC(item.hDC);
        if (memory) {
            HGDIOBJ old = SelectObject(memory, logo);
            BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    if (brand) {
        RECT text = {item.rcItem.left + size.bmWidth + 5, item.rcItem.top + 8, item.rcItem.right - 8,
                     item.rcItem.bottom};
        const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(item.hDC, RGB(0, 0, 0));
        DrawTextW(item.hDC, Wide(brand->displayName), -1, &text, DT_RIGHT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SetTextColor(item.hDC, oldColour);
        SetBkMode(item.hDC, oldMode);
    }
    if ((item.itemState & ODS_FOCUS) && item.itemAction != ODA_SELECT) DrawFocusRect(item.hDC, &item.rcItem);
}

}  // namespace

INT_PTR CALLBACK ModelPickerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Filled first: the list's width is what its scroll bar leaves.
            InitBrandList(dialog);
            FitPickerToModelNames(dialog);
            FitModelListWidth(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST));
            return FALSE;
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kBrandItemHeight;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID != ZCFG_IDC_BRAND_LIST) return FALSE;
            DrawBrandItem(*item);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (const CameraModel* m = SelectedData<CameraModel>(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST)))
                        EndDialog(dialog, m->index);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, -1);
                    return TRUE;
                case ZCFG_IDC_CAMERA_LIST:
                    if (HIWORD(wParam) == LBN_DBLCLK) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                    else if (HIWORD(wParam) == LBN_SELCHANGE) ShowModelDescription(dialog);
                    return TRUE;
                case ZCFG_IDC_BRAND_LIST:
                    if (HIWORD(wParam) == LBN_SELCHANGE) {
                        if (const CameraBrand* b = SelectedData<CameraBrand>(GetDlgItem(dialog, ZCFG_IDC_BRAND_LIST)))
                            FillModelList(GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST), b->key);
                        ShowModelDescription(dialog);
                    }
                    return TRUE;
                case ZCFG_IDC_MODEL_WEB_PAGE:
                    if (const CameraBrand* b = SelectedData<CameraBrand>(GetDlgItem(dialog, ZCFG_IDC_BRAND_LIST)))
                        ShellExecuteW(nullptr, nullptr, Wide(b->webAddress), nullptr, nullptr, SW_SHOWNORMAL);
                    return TRUE;
            }
            return FALSE;
        case WM_NCDESTROY:
            // Every ending of the dialog passes here, OK and Cancel included.
            ReleaseLogos();
            return FALSE;
        default:
            return LightGreyDialogColor(message, wParam);
    }
}

int RunModelPicker(HWND owner) {
    if (!g_languageLibrary) return -1;
    return static_cast<int>(
        FittedDialogBoxW(g_languageLibrary, L"" ZCFG_DLG_NEW1, owner, ModelPickerDlgProc, 0));
}
