// Text as graphics: text warped into a band, text rendered into a
// monochrome bitmap or a two-colour picture, and the font dialog.
#include <windows.h>

#include <commdlg.h>

#include <cstdlib>
#include <cstring>

#include "commonlib/common_internal.h"
#include "commonlib/picture_math.h"
#include "commonlib/qv_varo4.h"
#include "commonlib/text_warp.h"

using qvcomm::LockedPicture;

namespace {

// Raises the text's size to the largest coordinates its outline reaches.
void PathExtent(const POINT* points, int count, SIZE* size) {
    // Only raises the size, so the measured extent is kept and outline points beyond it
    // (overhanging glyphs) widen the box.
    for (int i = 0; i < count; ++i) {
        if (points[i].x > size->cx) size->cx = points[i].x;
        if (points[i].y > size->cy) size->cy = points[i].y;
    }
}

// Draws the recorded outline again. Each figure is closed where the
// recording closed it, so a stroked outline has no gaps.
void ReplayPathPoints(HDC dc, const POINT* points, const BYTE* types, int count) {
    for (int i = 0; i < count; ++i) {
        // The close flag is masked off to leave the point's kind.
        const BYTE type = types[i] & ~PT_CLOSEFIGURE;
        bool closes = (types[i] & PT_CLOSEFIGURE) != 0;
        if (type == PT_MOVETO) {
            MoveToEx(dc, points[i].x, points[i].y, nullptr);
        } else if (type == PT_LINETO) {
            LineTo(dc, points[i].x, points[i].y);
        } else if (type == PT_BEZIERTO) {
            if (i + 2 >= count) break;  // a curve needs three points
            PolyBezierTo(dc, points + i, 3);
            // A Bézier's close flag sits on its third point, so that point decides the closing.
            // The loop then steps past the two further points already drawn.
            closes = (types[i + 2] & PT_CLOSEFIGURE) != 0;
            i += 2;
        }
        if (closes) CloseFigure(dc);
    }
}

void FillOrStrokePath(HDC dc, const POINT* points, const BYTE* types, int count, bool stroke) {
    BeginPath(dc);
    SetPolyFillMode(dc, WINDING);
    ReplayPathPoints(dc, points, types, count);
    // The extra CloseFigure closes a last figure that the recording left open.
    CloseFigure(dc);
    EndPath(dc);
    // Stroking uses the DC's current pen.
    if (stroke) {
        StrokePath(dc);
        return;
    }
    // Filling uses a black brush and no pen, so only the inside is painted. The DC's pen and brush
    // are put back afterwards.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    FillPath(dc);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
}

HBITMAP TextToMonoBitmap(LPCSTR text, HFONT font, UINT format, int* width, int* height) {
    if (!text || !*text) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT r = {0, 0, 0, 0};
    // DT_CALCRECT only measures, leaving r.right and r.bottom as the text's width and height.
    // DT_NOPREFIX keeps & a plain character in both passes.
    DrawTextA(dc, text, -1, &r, format | DT_CALCRECT | DT_NOPREFIX);
    // White text on black: drawn into a one-bit bitmap, ink becomes set bits and the background
    // clear bits.
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    HBITMAP bitmap = nullptr;
    // Text that measures zero in either direction gives no bitmap and a null result.
    if (r.right > 0 && r.bottom > 0) bitmap = CreateBitmap(r.right, r.bottom, 1, 1, nullptr);
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        // A bitmap created without bits has undefined contents, so it is cleared to black before
        // the text goes in.
        PatBlt(dc, 0, 0, r.right, r.bottom, BLACKNESS);
        DrawTextA(dc, text, -1, &r, format | DT_NOPREFIX);
        SelectObject(dc, oldBitmap);
        if (width) *width = r.right;
        if (height) *height = r.bottom;
    }
    // Without a font, the DC's default font is used and nothing needs restoring.
    if (oldFont) SelectObject(dc, oldFont);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

extern "C" {

// Records the text's outline at (0, 0) as a path without drawing it, using the DC's current font.
// It then maps each point into the band and fills or strokes the mapped path on the same DC.
// Returns 1 on success and 0 otherwise.
int __stdcall DrawTextFX(HDC dc, const POINT* upper, const POINT* lower, int upperCount, int lowerCount,
                         LPCSTR text, int stroke) {
    // The POINT arrays are read as WarpPoint arrays, which relies on the two having the same
    // layout.
    static_assert(sizeof(POINT) == sizeof(qvcomm::WarpPoint));
    const qvcomm::WarpBand band{reinterpret_cast<const qvcomm::WarpPoint*>(upper), upperCount,
                                reinterpret_cast<const qvcomm::WarpPoint*>(lower), lowerCount};
    if (!dc || !text || !*text || !qvcomm::WarpBandValid(band)) return 0;
    const int length = lstrlenA(text);
    SetBkMode(dc, TRANSPARENT);
    if (!BeginPath(dc)) return 0;
    TextOutA(dc, 0, 0, text, length);
    EndPath(dc);
    // Called with no buffers, GetPath returns the number of points recorded.
    const int count = GetPath(dc, nullptr, nullptr, 0);
    if (count <= 0) return 0;
    auto* points = static_cast<POINT*>(std::calloc(static_cast<size_t>(count), sizeof(POINT)));
    auto* types = static_cast<BYTE*>(std::calloc(static_cast<size_t>(count), 1));
    int result = 0;
    SIZE size{};
    // The second call must return exactly that count, or nothing is drawn.
    if (points && types && GetPath(dc, points, types, count) == count &&
        GetTextExtentPoint32A(dc, text, length, &size)) {
        // The box is the larger of the text extent and the outline's furthest point, and each
        // point's place in the band is measured against it.
        PathExtent(points, count, &size);
        if (size.cx > 0 && size.cy > 0) {
            for (int i = 0; i < count; ++i) {
                // For a point at (size.cx / 2, 0), u is 0.5 and v is 0, so it lands halfway along
                // the upper polyline.
                const qvcomm::WarpPoint p = qvcomm::WarpTextPoint(points[i].x, points[i].y, size.cx, size.cy, band);
                points[i].x = p.x;
                points[i].y = p.y;
            }
            FillOrStrokePath(dc, points, types, count, stroke != 0);
            result = 1;
        }
    }
    std::free(points);
    std::free(types);
    return result;
}

HBITMAP __stdcall GetTextBitmap(LPCSTR text, HFONT font, UINT format) {
    return TextToMonoBitmap(text, font, format, nullptr, nullptr);
}

DibHandle __stdcall GetTextDIB(LPCSTR text, HFONT font, UINT format, COLORREF color) {
    HBITMAP bitmap = TextToMonoBitmap(text, font, format, nullptr, nullptr);
    if (!bitmap) return nullptr;
    // The one-bit device bitmap becomes a DIB and is then deleted; only the DIB is used from here
    // on.
    DibHandle mono = BitmapToDIB(bitmap, nullptr);
    DeleteObject(bitmap);
    if (!mono) return nullptr;
    DibHandle result = Convert2To24BitsDIB(mono, color);
    // The intermediate one-bit picture is freed, and the caller owns only the 24-bit result.
    DestroyDIB(mono);
    return result;
}

DibHandle __stdcall Convert2To24BitsDIB(DibHandle dib, COLORREF color) {
    if (!dib) return nullptr;
    const WORD bits = GetDIBBitCount(dib);
    // A 24-bit source gives an independent copy.
    if (bits == 24) return DuplicateDIB(dib, DUPLICATE_COPY);
    LockedPicture from(dib);
    // Only a one-bit picture has two colours to map; any other depth would
    // be read as bits it does not hold.
    if (!from.ok() || bits != 1 || from.layout().compression != qvdib::kCompressionRgb || from.layout().width <= 0 ||
        from.layout().height <= 0)
        return nullptr;
    const qvdib::DibLayout& l = from.layout();
    DibHandle result = CreateDIB(static_cast<DWORD>(l.width), l.height, 24);
    LockedPicture to(result);
    if (!to.Is24Bit()) {
        if (result) DestroyDIB(result);
        return nullptr;
    }
    // A header is copied over only if it has the plain info size; other header sizes keep the one
    // CreateDIB wrote.
    if (l.headerSize == qvdib::kInfoHeaderSize) {
        // The header travels along (resolutions); only the format changes.
        auto* header = reinterpret_cast<qvdib::DibInfoHeader*>(to.block());
        std::memcpy(header, from.block(), sizeof *header);
        header->bitCount = 24;
        header->clrUsed = 0;
        header->clrImportant = 0;
        // For 10 pixels, rowBytes is 32, and 2 rows give 64.
        header->sizeImage = static_cast<uint32_t>(to.layout().rowBytes * static_cast<uint64_t>(l.height));
    }
    const uint8_t rgb[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    qvcomm::ExpandBitsTo24(from.block() + l.pixelOffset, static_cast<size_t>(l.rowBytes), to.rows(), rgb);
    return result;
}

HFONT __stdcall GetSelectFont(HWND owner, HFONT font) {
    LOGFONTA logFont{};
    // Without a font, the dialog starts from the stock system font.
    HGDIOBJ from = font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT);
    if (!GetObjectA(from, sizeof logFont, &logFont)) return nullptr;
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.hDC = GetDC(owner);
    choose.lpLogFont = &logFont;
    // CF_INITTOLOGFONTSTRUCT makes the dialog open on logFont, and the dialog writes the choice
    // back into it.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    choose.rgbColors = RGB(0, 0, 0);
    choose.hInstance = qvcomm::CommonLibraryInstance();
    const BOOL chosen = ChooseFontA(&choose);
    if (choose.hDC) ReleaseDC(owner, choose.hDC);
    // Cancel gives null; on OK, the caller owns the new font.
    return chosen ? CreateFontIndirectA(&logFont) : nullptr;
}

}  // extern "C"
