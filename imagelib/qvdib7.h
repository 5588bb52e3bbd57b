// QvDib7: the image library every module of the suite links.
//
// Images travel between modules as DibHandles: a movable global memory block
// (GlobalAlloc with GMEM_MOVEABLE | GMEM_ZEROINIT) holding one packed DIB:
//   1. a 40-byte BITMAPINFOHEADER (the readers also accept a 12-byte
//      BITMAPCOREHEADER),
//   2. the colour table (DIBNumColors entries; three 32-bit masks in front of
//      it when biCompression is BI_BITFIELDS),
//   3. the pixel rows, bottom row first, each padded to a multiple of 4 bytes;
//      24-bit pixels are blue, green, red; 32-bit pixels blue, green, red,
//      alpha. Heights are always positive (bottom-up).
//
// Ownership: every routine that returns a DibHandle returns a new block owned
// by the caller, freed with DestroyDIB (or GlobalFree). Two exceptions:
// TrueColorDIB returns its argument itself when that already has 24 bits, and
// ChangeDIBFormat frees its input when (and only when) it succeeds.
//
// Locking: the header routines (FindDIBBits, DIBWidth, DIBHeight,
// DIBNumColors, PaletteSize, GetDIBBits) take a header the caller has locked
// with GlobalLock and lock nothing; every other routine takes the DibHandle
// and locks it for the duration of the call.
//
// Threads: CreateDIB, DuplicateDIB, Duplicate24BitsDIB, DestroyDIB,
// GetDIBBitCount and the header routines share no state and may run on any
// number of threads at once (one image per thread unless the caller guards
// it). ClipDIBRect, IndexDIB and ZoomDIB share process-wide tables and must
// not run on two threads at once.
//
// Calling convention: __stdcall for every export except dl1quant,
// grad_get_color_at, GradientHSV and DuplicateGradient (__cdecl).
#pragma once

#include <windows.h>

#include "imagelib/gradient_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declared identically by core/view/view_context.h.
typedef HGLOBAL DibHandle;

// A separate alpha plane: width x height bytes, one per pixel, in one heap
// block made by AllocAlpha, DuplicateAlpha or DIBAlloc and freed by FreeAlpha.
typedef BYTE* AlphaPlane;

// ---- Image handle and basic operations ----

// New black image; bits are rounded up to 1, 4, 8, 16, 24 or 32. Images of
// 1, 4 and 8 bits carry a colour table of 2, 16 or 256 black entries.
DibHandle __stdcall CreateDIB(DWORD width, int height, int bitsPerPixel);
// Frees the block; always 0.
int __stdcall DestroyDIB(DibHandle dib);

// Header routines (the caller has locked the block).
BYTE* __stdcall FindDIBBits(void* header);           // header + biSize + PaletteSize
int __stdcall DIBWidth(const void* header);
int __stdcall DIBHeight(const void* header);
WORD __stdcall DIBNumColors(const void* header);     // colour-table entries
DWORD __stdcall PaletteSize(const void* header);     // colour-table bytes, masks not counted
WORD __stdcall GetDIBBits(const void* header);       // biBitCount; 0 for NULL

DWORD __stdcall GetDIBSize(DWORD width, int height, int bitsPerPixel);
DWORD __stdcall GetHDIBSize(DibHandle dib);
WORD __stdcall GetDIBBitCount(DibHandle dib);
// 1 after setting the alpha byte of every pixel of a 32-bit image to 255.
int __stdcall DIBOpaque(DibHandle dib);
// Byte copy of the whole block (its allocated size).
DibHandle __stdcall CopyDIB(DibHandle dib);
// Copies the destination block's size from the source; 0 when the source
// block is smaller than the destination.
int __stdcall CopyDIBData(DibHandle destination, DibHandle source);
// The colour table inside the block (valid until the block is freed or
// reallocated), or NULL for an image without one.
RGBQUAD* __stdcall GetDIBRGBQuad(DibHandle dib);

HPALETTE __stdcall CreateDIBPalette(DibHandle dib);
HBITMAP __stdcall DIBToBitmap(DibHandle dib, HPALETTE palette);
DibHandle __stdcall BitmapToDIB(HBITMAP bitmap, HPALETTE palette);
HBITMAP __stdcall CopyBitmap(HBITMAP bitmap);
// Rectangles are handed to the device as left, top, right - left,
// bottom - top; the result is StretchDIBits'.
int __stdcall PaintDIB(HDC dc, const RECT* destination, DibHandle dib, const RECT* source,
                       HPALETTE palette);
int __stdcall PaintBitmap(HDC dc, const RECT* destination, HBITMAP bitmap, const RECT* source,
                          HPALETTE palette);
int __stdcall PalEntriesOnDevice(HDC dc);
HPALETTE __stdcall GetSystemPalette(void);

// ---- Pixel operations and alpha planes ----

// DuplicateDIB modes.
enum {
    DUPLICATE_COPY = 1,
    DUPLICATE_MIRROR = 2,        // left and right exchanged
    DUPLICATE_FLIP = 4,          // top and bottom exchanged
    DUPLICATE_NEGATIVE = 8,
    DUPLICATE_TURN_LEFT = 16,    // a quarter turn counter-clockwise
    DUPLICATE_TURN_HALF = 32,
    DUPLICATE_TURN_RIGHT = 48,   // a quarter turn clockwise
};
DibHandle __stdcall DuplicateDIB(DibHandle dib, int mode);
DibHandle __stdcall Duplicate24BitsDIB(DibHandle dib);
// The argument itself when it has 24 bits; free the result only when it
// differs from the argument.
DibHandle __stdcall TrueColorDIB(DibHandle dib);
int __stdcall IsTrueColorDIB(DibHandle dib);
int __stdcall IsValidDIB(DibHandle dib);
// (x, y) is the rectangle's top-left pixel, y counted from the top; a
// rectangle not inside the image gives NULL.
DibHandle __stdcall ClipDIBRect(DibHandle dib, int x, int y, int width, int height);
HBITMAP __stdcall DuplicateBitmap(HBITMAP bitmap);
// Bilinear resize of the source into the whole 24-bit destination.
void __stdcall ZoomDIB(DibHandle destination, DibHandle source);
int __stdcall GrayDIB(DibHandle dib);
int __stdcall BlackDIB(DibHandle dib);
int __stdcall SingleColorDIB(DibHandle dib, COLORREF color);
AlphaPlane __stdcall AllocAlpha(DibHandle dib);
AlphaPlane __stdcall DuplicateAlpha(DibHandle dib, AlphaPlane alpha);
void __stdcall FreeAlpha(void* block);
void* __stdcall DIBAlloc(DWORD bytes);

// ---- Colour quantising ----

// Indices of the 24-bit image's pixels (top row first, width x height bytes)
// and a planar palette (256 red, 256 green, 256 blue values). 1 on success;
// 0 for bad arguments, a count outside 1..256, an image with a colour table
// or a quantiser failure; -1 when the pixels cannot be copied.
int __stdcall IndexDIB(DibHandle dib, int colors, BYTE* indices, BYTE* palette);
// Quantises width x height red, green, blue pixels into indices and a planar
// 768-byte palette of at most `colors` (clamped to 1..256) entries, with or
// without error diffusion. 1 on success, 0 when memory runs out.
int __cdecl dl1quant(BYTE* rgb, BYTE* indices, int width, int height, int colors, int dither,
                     BYTE* palette);

// ---- BMP files and format conversion ----

DibHandle __stdcall OpenDIB(LPCSTR fileName);
// 1 once the whole file is written (beside its name, flushed, then put in
// place); 0 otherwise, with no file left behind (an existing file of that
// name is kept as it was) and what the system said as the last error.
int __stdcall WriteDIB(LPCSTR fileName, DibHandle dib);
int __stdcall WriteDIBEx(LPCSTR fileName, DibHandle dib, WORD bitsPerPixel, DWORD compression);
// New image in the requested format; frees the input only on success.
DibHandle __stdcall ChangeDIBFormat(DibHandle dib, WORD bitsPerPixel, DWORD compression);

// ---- JPEG file reader ----

// 24-bit (or, for a grey file, 8-bit with a grey colour table) image of a
// baseline or progressive JPEG file; NULL when it cannot be opened or decoded.
DibHandle __stdcall ReadJPEGFile(LPCSTR fileName);

// ---- Gradients ----

// The colour and alpha at `position` (clamped to 0 ... 1); nothing is
// written for NULL or a record whose segment count is out of range.
void __cdecl grad_get_color_at(const GradientRecord* gradient, double position, double* red,
                               double* green, double* blue, double* alpha);
// The destination's end colours become the source's with hue + hue
// (wrapped), saturation + saturation and lightness + lightness (clamped to
// 0 ... 1); positions, alphas and blends stay. Nothing happens when the
// segment counts differ or are out of range.
void __cdecl GradientHSV(GradientRecord* destination, const GradientRecord* source, double hue,
                         double saturation, double lightness);
// A new copy (free with FreeGradient); NULL for NULL, a bad segment count or
// when memory runs out.
GradientRecord* __cdecl DuplicateGradient(const GradientRecord* gradient);
// Frees a record made by this library (a copy, or one the chooser sent).
void __stdcall FreeGradient(GradientRecord* gradient);
// Runs the gradient chooser ("Gradient Editor") in a message loop of its own
// until OK, Cancel or its window's end. The owner receives `message`
// (sent): wParam 0 with a new record for the gradient just picked (the
// owner frees it with FreeGradient), wParam 311 (Apply), 1 (OK) or 2
// (Cancel) with `gradient`. The dialog window goes to *dialog while it runs.
// 1 after OK; 0 after Cancel, or when the gradient table library
// "QvGrad.DLL", memory or the dialog is missing.
int __stdcall SetupGradient(HWND owner, UINT message, GradientRecord* gradient, HWND* dialog);

// Hue (0 ... 1; -1 for black and greys), saturation and value of a colour
// of 0 ... 1 channels, and back (hues outside 0 ... 1 wrap around).
void __stdcall MYRGBtoHSV(float red, float green, float blue, float* hue, float* saturation,
                          float* value);
void __stdcall MYHSVtoRGB(float* red, float* green, float* blue, float hue, float saturation,
                          float value);
// floor(sqrt(x)) for x >= 0; 0 for negative x.
int __stdcall isqrt(int x);

#ifdef __cplusplus
}
#endif
