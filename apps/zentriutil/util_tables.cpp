/*
 * Holds the picture utility's tables that need no window: popup contents with their marked row,
 * the command sets that need a picture or are forwarded to one, the manual files, the tool button
 * rows, and the caption and format helpers. Each popup builder derives the current choice from the
 * picture's lens type and modes and compares it with every row, so at most one row is marked.
 * PortableWideFormat rewrites language-library formats before the swprintf calls here use them.
 */
#include "apps/zentriutil/util_tables.h"

#include <cstring>
#include <cwchar>

#include "resources/text_format.h"

// The swprintf calls fed by PortableWideFormat assume wchar_t holds one UTF-16 unit; a build with
// four-byte wchar_t stops here.
static_assert(sizeof(wchar_t) == 2, "the annotation is UTF-16");

namespace {

PopupItem Item(int id, bool checked = false) { return PopupItem{id, id, checked}; }
PopupItem Separator() { return PopupItem{0, 0, false}; }

// Mode popup rows: the command and the mode value that marks it.
struct ModeItem {
    int command;
    int mode;
};
// Row order is menu order. The row whose mode equals wideMode is marked, and no row is marked when
// no mode matches.
constexpr ModeItem kWideModes[] = {{ZUTIL_ID_WIDE_PANO_2PTZ, 5}, {ZUTIL_ID_WIDE_PANO_3PTZ, 0},
                                   {ZUTIL_ID_WIDE_SOURCE_3PTZ, 6}, {ZUTIL_ID_WIDE_4PTZ, 2},
                                   {ZUTIL_ID_WIDE_1PTZ, 4},        {ZUTIL_ID_WIDE_SOURCE, 3},
                                   {ZUTIL_ID_WIDE_PANO, 1}};
constexpr ModeItem kRingModes[] = {{ZUTIL_ID_VIEW_SOURCE_3PTZ, 3}, {ZUTIL_ID_VIEW_4PTZ, 1},
                                   {ZUTIL_ID_SHOW_SOURCE, 5},      {ZUTIL_ID_VIEW_PANO_2PTZ, 4},
                                   {ZUTIL_ID_VIEW_PANO_1PTZ, 2},   {ZUTIL_ID_VIEW_PANO_4PTZ, 8},
                                   {ZUTIL_ID_VIEW_PANO_6PTZ, 9},   {ZUTIL_ID_VIEW_6PTZ, 10},
                                   {ZUTIL_ID_VIEW_1PTZ, 7},        {ZUTIL_ID_VIEW_PANO, 6}};

// Lens types 8 and 9 get the wide mode rows; every other type gets the ring rows.
bool IsWideLensType(int lensType) { return lensType == 8 || lensType == 9; }

struct ManualFile {
    int command;
    const char* file;
};
// ManualFileFor searches this table in order; a command that is not listed maps to null.
constexpr ManualFile kManuals[] = {{ZUTIL_ID_PUBLISH, "WebPublish.pdf"},
                                   {kCmdAlignmentManual, "Alignment.pdf"},
                                   {ZUTIL_ID_MANUAL, "ZentriUtil.pdf"},
                                   {ZUTIL_ID_GALLERIES, "Galleries.pdf"},
                                   {ZUTIL_ID_PARTNERS, "PartnerProgram.pdf"}};

}  // namespace

std::wstring PortableWideFormat(const wchar_t* format) {
    std::wstring out;
    if (!format) return out;
    for (const wchar_t* p = format; *p; ++p) {
        out += *p;
        // Only text after a % is rewritten. For example, "%-5s%%" becomes "%-5ls%%": the flag and
        // width are copied, l is inserted before s, and the doubled % is copied as it is.
        if (*p != L'%') continue;
        if (p[1] == L'%') {
            out += *++p;
            continue;
        }
        while (p[1] && std::wcschr(L"-+ #0123456789.", p[1])) out += *++p;
        // A plain string or character conversion (no length modifier)
        // takes a wide argument, as the Windows run time reads it.
        if (p[1] == L's' || p[1] == L'c') {
            out += L'l';
            out += *++p;
        }
    }
    return out;
}

int LensTextId(int lensType, int flipH, int flipV) {
    switch (lensType) {
    // The reversed fisheye needs both flips set; one flip alone still gives the plain fisheye.
    case 2: return flipH && flipV ? ZUTIL_ID_LENS_FISHEYE_REV : ZUTIL_ID_LENS_FISHEYE;
    case 3: return ZUTIL_ID_LENS_CONCAVE;
    case 4: return ZUTIL_ID_LENS_CONVEX;
    case 5: return ZUTIL_ID_LENS_ANNULAR;
    case 6: return ZUTIL_ID_LENS_ANNULAR_REV;
    case 7: return ZUTIL_ID_LENS_FISHEYE_RING;
    case 8: return ZUTIL_ID_LENS_180;
    default: return 0;
    }
}

std::vector<PopupItem> LensPopupItems(int lensType, int flipH, int flipV) {
    const int current = LensTextId(lensType, flipH, flipV);
    std::vector<PopupItem> items;
    // The 0 in the list becomes a separator. A lens without a text gives current 0, which only
    // separators carry, and separators are built unchecked, so nothing is marked.
    for (int id : {ZUTIL_ID_LENS_FISHEYE, ZUTIL_ID_LENS_FISHEYE_REV, ZUTIL_ID_LENS_180, 0, ZUTIL_ID_LENS_CONVEX,
                   ZUTIL_ID_LENS_CONCAVE, ZUTIL_ID_LENS_ANNULAR, ZUTIL_ID_LENS_ANNULAR_REV, ZUTIL_ID_LENS_FISHEYE_RING})
        items.push_back(id ? Item(id, id == current) : Separator());
    return items;
}

std::vector<PopupItem> ModePopupItems(int lensType, int viewMode360, int wideMode) {
    std::vector<PopupItem> items;
    if (IsWideLensType(lensType)) {
        for (const ModeItem& m : kWideModes) items.push_back(Item(m.command, m.mode == wideMode));
    } else {
        for (const ModeItem& m : kRingModes) items.push_back(Item(m.command, m.mode == viewMode360));
    }
    return items;
}

std::vector<PopupItem> WindowPopupItems() {
    return {Item(ZUTIL_ID_NEXT_WINDOW), Separator(), Item(ZUTIL_ID_MAXIMIZE), Item(ZUTIL_ID_CASCADE)};
}

std::vector<PopupItem> AlignPopupItems() { return {Item(ZUTIL_ID_ALIGN), Separator(), Item(ZUTIL_ID_ANNOTATE)}; }

std::vector<PopupItem> ManualPopupItems() {
    // The alignment manual row has its own command but borrows ZUTIL_ID_ALIGN's text as its label.
    return {Item(ZUTIL_ID_MANUAL), PopupItem{kCmdAlignmentManual, ZUTIL_ID_ALIGN, false}, Item(ZUTIL_ID_PUBLISH),
            Separator(), Item(ZUTIL_ID_PARTNERS), Separator(), Item(ZUTIL_ID_GALLERIES)};
}

bool IsForwardedCommand(int command) {
    switch (command) {
    case ZUTIL_ID_SHOW_SOURCE:
    case ZUTIL_ID_LENS_ANNULAR_REV:
    case ZUTIL_ID_LENS_FISHEYE_RING:
    case ZUTIL_ID_WIDE_SOURCE_3PTZ:
    case ZUTIL_ID_VIEW_1PTZ:
    case ZUTIL_ID_VIEW_SOURCE_3PTZ:
    case ZUTIL_ID_VIEW_4PTZ:
    case ZUTIL_ID_VIEW_PANO_1PTZ:
    case ZUTIL_ID_VIEW_PANO_2PTZ:
    case kCmdSavePictureData: return true;
    default: break;
    }
    // Besides the listed ids, any id inside these two ranges counts as forwarded.
    return (command >= ZUTIL_ID_LENS_FISHEYE && command <= ZUTIL_ID_LENS_180) ||
           (command >= ZUTIL_ID_WIDE_PANO && command <= ZUTIL_ID_VIEW_6PTZ);
}

bool CommandNeedsPicture(int command) {
    // Every forwarded command also needs a picture, so this set contains all of
    // IsForwardedCommand's.
    if (IsForwardedCommand(command)) return true;
    switch (command) {
    case ZUTIL_ID_ALIGN:
    case ZUTIL_ID_ALIGN_ADVANCED:
    case ZUTIL_ID_EXPORT_SNAPSHOT:
    case ZUTIL_ID_SCREEN_CAPTURE:
    case ZUTIL_ID_CLOSE:
    case ZUTIL_ID_PICTURE_MODE:
    case ZUTIL_ID_ARRANGE:
    case ZUTIL_ID_VIEW_MODE:
    case ZUTIL_ID_ALIGN_MENU:
    case ZUTIL_ID_MAXIMIZE:
    case ZUTIL_ID_CASCADE:
    case ZUTIL_ID_NEXT_WINDOW:
    case ZUTIL_ID_ANNOTATE:
    case kCmdThumbList: return true;
    default: return false;
    }
}

const char* ManualFileFor(int command) {
    for (const ManualFile& m : kManuals)
        if (m.command == command) return m.file;
    return nullptr;
}

// The last row, with an empty name and command 0, marks the end for code that walks the table.
const ToolButtonDef kToolButtons[] = {
    {"OpenBtn", 3, 4, ZUTIL_ID_OPEN},
    {"SaveDIBBtn", 39, 4, ZUTIL_ID_EXPORT_SNAPSHOT},
    {"SaveBtn", 75, 4, ZUTIL_ID_SCREEN_CAPTURE},
    {"CloseBtn", 116, 4, ZUTIL_ID_CLOSE},
    {"LensBtn", 150, 4, ZUTIL_ID_PICTURE_MODE},
    {"AlignBtn", 201, 4, ZUTIL_ID_ALIGN_MENU},
    {"ModeBtn", 252, 4, ZUTIL_ID_VIEW_MODE},
    {"WindowBtn", 310, 4, ZUTIL_ID_ARRANGE},
    {"LangBtn", 360, 4, ZUTIL_ID_LANGUAGE},
    {"ManualBtn", 396, 4, ZUTIL_ID_DOCUMENTS},
    {"AboutBtn", 432, 4, ZUTIL_ID_ABOUT},
    {"ExitBtn", 475, 4, ZUTIL_ID_EXIT},
    {"", 0, 0, 0},
};

bool ToolButtonEnabled(int command, bool hasPicture) {
    switch (command) {
    case ZUTIL_ID_EXPORT_SNAPSHOT:
    case ZUTIL_ID_SCREEN_CAPTURE:
    case ZUTIL_ID_CLOSE:
    case ZUTIL_ID_PICTURE_MODE:
    case ZUTIL_ID_ARRANGE:
    case ZUTIL_ID_VIEW_MODE:
    case ZUTIL_ID_ALIGN_MENU: return hasPicture;
    case ZUTIL_ID_LANGUAGE: return !hasPicture;
    default: return true;
    }
}

void BuildCaptionLine(wchar_t* out, size_t n, const wchar_t* format, int width, int height, const wchar_t* lensName) {
    if (!out || n == 0) return;
    if (!lensName) {
        // A missing lens name replaces the whole caption with "Unknown"; the format, width and
        // height are ignored.
        std::swprintf(out, n, L"%ls", L"Unknown");
        return;
    }
    // FormatOrBuiltIn falls back to the built-in format when the loaded one does not ask for two
    // numbers and a string. The chosen format is made portable before swprintf sees it.
    const std::wstring portable = PortableWideFormat(zentri::FormatOrBuiltIn(format, "d d s", L"Picture (%d X %d)  %s"));
    // swprintf returns a negative value when the text does not fit in n characters. The last
    // character is then set to the terminator, so out stays a terminated string.
    if (std::swprintf(out, n, portable.c_str(), width, height, lensName) < 0) out[n - 1] = L'\0';
}

