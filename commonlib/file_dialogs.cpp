// The library's folder and thin wrappers of the system's open and save
// dialogs. Results live in static buffers that the next call overwrites.
#include <windows.h>

#include <commdlg.h>

#include "commonlib/common_internal.h"
#include "commonlib/picture_math.h"
#include "commonlib/qv_varo4.h"

namespace {

// The capacity of the shared result buffer. It is also the nMaxFile given to both dialogs and the
// size of the local folder buffers.
constexpr DWORD kSharedChars = 400;
// GetMarquelDIR asks for at most this many characters of the module path, fewer than the buffer
// holds.
constexpr DWORD kModulePathChars = 300;
constexpr DWORD kDibNameChars = 300;

char g_shared[kSharedChars];    // GetMarquelDIR, MyGetOpenFile(Ex), MyGetSaveFile(Ex)
char g_dibName[kDibNameChars];  // GetDIBName

const char kPictureFilters[] =
    "All File(*.*)\0*.Bmp;*.Dib;*.Rle;*.Pcx;*.Tif;*.Gif;*.PNG;*.PBM;*.PGM;*.PPM;*.XBM;*.BM;*.XPM;*.Tga;*.JPG;\0"
    "Bitmap Files\0*.bmp;*.Dib;*.Rle\0"
    "PCX File\0*.PCX\0"
    "TGA File\0*.TGA\0"
    "GIF File\0*.GIF\0"
    "TIF File\0*.TIF\0"
    "XBM File\0*.XBM;*.BM\0"
    "XPM File\0*.XPM\0"
    "PBM File\0*.PBM;*.PGM;*.PPM\0"
    "JPG File\0*.JPG\0"
    "PNG File\0*.PNG\0";

const char kAllFiles[] = "*.*\0*.*\0";

// The library's folder + "\" + sub into `out`; false when it does not fit.
bool SubFolder(char* out, size_t capacity, LPCSTR sub) {
    return qvcomm::JoinFolder(out, capacity, GetMarquelDIR(), sub);
}

LPSTR OpenDialog(HWND owner, LPCSTR filter, LPCSTR title) {
    // Emptying the buffer first makes the dialog start without an initial file name, whatever the
    // last call left there.
    g_shared[0] = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter ? filter : kAllFiles;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_shared;
    ofn.nMaxFile = kSharedChars;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY;
    return GetOpenFileNameA(&ofn) ? g_shared : nullptr;
}

LPSTR SaveDialog(HWND owner, LPCSTR filter, LPCSTR initialFolder) {
    g_shared[0] = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = qvcomm::CommonLibraryInstance();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_shared;
    ofn.nMaxFile = kSharedChars;
    ofn.lpstrInitialDir = initialFolder;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    return GetSaveFileNameA(&ofn) ? g_shared : nullptr;
}

}  // namespace

extern "C" {

LPSTR __stdcall GetMarquelDIR(void) {
    const DWORD n = GetModuleFileNameA(qvcomm::CommonLibraryInstance(), g_shared, kModulePathChars);
    // A path that did not fit is no folder to work in.
    if (n == 0 || n >= kModulePathChars) g_shared[0] = '\0';
    // An emptied buffer has no backslash, so the result stays the empty string. A full path loses
    // its final component.
    qvcomm::CutAtLastBackslash(g_shared);
    return g_shared;
}

LPSTR __stdcall GetDIBName(HWND owner) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = qvcomm::CommonLibraryInstance();
    ofn.lpstrFilter = kPictureFilters;
    ofn.nFilterIndex = 1;
    // Only the last character is forced to end the string, so a name still in the buffer from the
    // last call becomes the dialog's initial file name.
    g_dibName[kDibNameChars - 1] = '\0';
    ofn.lpstrFile = g_dibName;
    ofn.nMaxFile = kDibNameChars;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameA(&ofn) ? g_dibName : nullptr;
}

LPSTR __stdcall MyGetOpenFile(HWND owner, LPCSTR filter, LPCSTR title) { return OpenDialog(owner, filter, title); }

// The third argument is not passed on, so the dialog opens with no initial folder.
LPSTR __stdcall MyGetSaveFile(HWND owner, LPCSTR filter, LPCSTR) { return SaveDialog(owner, filter, nullptr); }

LPSTR __stdcall MyGetOpenFileEx(HWND owner, LPCSTR filter, LPCSTR subFolder, LPCSTR title) {
    // The result of MyChDir is not checked, so the dialog opens whether or not the change of
    // directory succeeded.
    MyChDir(subFolder);
    return OpenDialog(owner, filter, title);
}

LPSTR __stdcall MyGetSaveFileEx(HWND owner, LPCSTR filter, LPCSTR subFolder, LPCSTR) {
    char folder[kSharedChars];
    // The folder is joined into a local buffer before SaveDialog runs, because GetMarquelDIR
    // writes g_shared and SaveDialog then empties it for the dialog. A path that does not fit
    // leaves the initial folder unset.
    return SaveDialog(owner, filter, SubFolder(folder, sizeof folder, subFolder) ? folder : nullptr);
}

int __stdcall MyChDir(LPCSTR subFolder) {
    char folder[kSharedChars];
    // This fails when folder + "\" + subFolder needs 400 characters or more. A null subFolder
    // gives the folder itself with a trailing backslash.
    if (!SubFolder(folder, sizeof folder, subFolder)) return -1;
    return SetCurrentDirectoryA(folder) ? 0 : -1;
}

}  // extern "C"
