// Qv_Varo4: the common-functions library (its export directory calls it
// QVCOMM4). Cubic resizing, text as graphics, contrast stretch and blur,
// tiling, and thin wrappers of the system's file and font dialogs, built on
// the image library's DibHandles. Every export uses __stdcall.
//
// The file helpers return static buffers that the next call overwrites:
// one of 400 characters shared by GetMarquelDIR, MyGetOpenFile(Ex) and
// MyGetSaveFile(Ex), one of 300 for GetDIBName. None is re-entrant.
#pragma once

#include <windows.h>

#include "imagelib/qvdib7.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Cubic resampling ----

// A new 24-bit image of width x height resampled from the source (any
// depth the image library converts to 24 bits) with a cubic B-spline,
// anti-aliased when shrinking; the source is not changed. NULL for no
// source, a size below 1 or when memory runs out.
DibHandle __stdcall ZoomDIBEx(DibHandle source, int width, int height);

// ---- Text effects ----

// Draws the text (in the context's current font) with its outline carried
// into the band between the upper and the lower polyline (logical units),
// filled black or, with `stroke`, stroked with the current pen. 1 on
// success, 0 for an empty text, a polyline without points or a failure.
int __stdcall DrawTextFX(HDC dc, const POINT* upper, const POINT* lower, int upperCount,
                         int lowerCount, LPCSTR text, int stroke);
// A monochrome bitmap of the text (white on black) of exactly its measured
// size, drawn with the font (NULL: the system font) and DrawText `format`;
// NULL for an empty text or on failure. The caller deletes it.
HBITMAP __stdcall GetTextBitmap(LPCSTR text, HFONT font, UINT format);
// The same as a 24-bit image: the text in `color` on the colour's inverse.
DibHandle __stdcall GetTextDIB(LPCSTR text, HFONT font, UINT format, COLORREF color);
// A new 24-bit image of a one-bit image: set bits in `color`, clear bits in
// its inverse. A 24-bit image gives a plain copy; other depths give NULL.
DibHandle __stdcall Convert2To24BitsDIB(DibHandle dib, COLORREF color);
// Runs the font dialog from the font (NULL: the system font); a new font on
// OK, NULL otherwise. The colour chosen is not returned.
HFONT __stdcall GetSelectFont(HWND owner, HFONT font);

// ---- Contrast stretch, blur and tiling ----

// Stretches saturation and value of the 24-bit image *dib inside rect
// (left, top, right, bottom from the top left; NULL or an invalid rectangle:
// the whole image) to span 0 ... 1, in place. Progress goes to `progress`
// as WM_USER + 1 (percent, percent), 0 ... 99. 1 when the stretch ran; 0
// for no image, an image that is not 24-bit, or when memory runs out.
int __stdcall CStretch(HWND progress, int unused, DibHandle* dib, const RECT* rect);
// Smooths the 24-bit image *dib inside rect with a 3 x 3 binomial kernel,
// in place; the two integers have no effect. Results as CStretch.
int __stdcall Blur(HWND progress, int unused, DibHandle* dib, const RECT* rect, int unused2,
                   int unused3);
// Fills the whole target with the source repeated, the source's pixel
// (x, y) from its top left at the target's top left. Both are locked
// headers of 24-bit images. Returns the source row after the last target
// row; -1 (and nothing copied) when either is not a 24-bit picture.
int __stdcall ReadDIBBlock(void* target, const void* source, int x, int y);

// ---- Folders and file dialogs ----

// The folder of this library's file, without a trailing backslash.
LPSTR __stdcall GetMarquelDIR(void);
// The open dialog with the picture file filters; the path chosen, or NULL.
// The buffer's previous content is the initial name.
LPSTR __stdcall GetDIBName(HWND owner);
// The open dialog with `filter` (NULL: all files) and `title`; the path
// chosen, or NULL.
LPSTR __stdcall MyGetOpenFile(HWND owner, LPCSTR filter, LPCSTR title);
// The save dialog (overwrite asks first); the path chosen, or NULL.
LPSTR __stdcall MyGetSaveFile(HWND owner, LPCSTR filter, LPCSTR unused);
// MyGetOpenFile after making the sub-folder of the library's folder the
// current directory.
LPSTR __stdcall MyGetOpenFileEx(HWND owner, LPCSTR filter, LPCSTR subFolder, LPCSTR title);
// MyGetSaveFile opening in the sub-folder of the library's folder.
LPSTR __stdcall MyGetSaveFileEx(HWND owner, LPCSTR filter, LPCSTR subFolder, LPCSTR unused);
// Makes the sub-folder of the library's folder the current directory: 0,
// or -1 when it cannot be (the path too long included).
int __stdcall MyChDir(LPCSTR subFolder);

#ifdef __cplusplus
}
#endif
