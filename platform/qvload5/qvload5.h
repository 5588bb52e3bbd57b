// "QvLoad5.dll": the picture loader and writer that the core and the
// picture utility use. Images cross the boundary as DibHandles (movable
// global memory blocks holding one packed bottom-up DIB).
#pragma once

#include <windows.h>

// ConvertDIBEx's third argument: a file at the path may be replaced.
constexpr int kConvertReplaceFile = 1;

extern "C" {

// The picture at `path` as a new image of its own depth (1, 4, 8 or 24
// bits), or null. The format follows the extension: ".pcx" and ".tga" are
// read here, everything else (BMP, PNG, JPEG, TIFF, GIF) through the
// Windows Imaging Component. Bytes after the picture (a settings trailer)
// are ignored. The caller frees the image with GlobalFree.
HGLOBAL __stdcall LoadDIB(const char* path);

// Writes `image` (any depth) to `path` in the format its extension names,
// reduced to `bits` (1, 4, 8 or 24) where that format offers that depth:
// jpg 24; bmp, png, pcx, tga 1, 4, 8, 24; tif 8, 24; gif 1, 4, 8.
// The file is made whole beside `path` and then takes that name. A file
// already at `path` is replaced only when `replace` is kConvertReplaceFile
// (its owner agreed to that); with 0 it stays, and the write fails. 1 when
// the whole file was written; else 0, nothing of it left behind, and what
// the system said of the failure as the thread's last error.
int __stdcall ConvertDIBEx(HGLOBAL image, int bits, int replace, const char* path);

}  // extern "C"
