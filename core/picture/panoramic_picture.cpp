/*
 * Opens a picture file through an image loader library bound at run time and shows it as a 24-bit
 * image in a single reusable viewer frame or in an MDI child. Both exported entry points run
 * OpenPictureFile, then ShowPictureInViewer or AddPictureChild. Those call PrepareCreationBlock,
 * which fills a ViewContext from the module's picture path and camera record, and then create or
 * update the window. The path, record, loader and viewer frame are module globals shared by every
 * call, and the current path and record stay readable after an open.
 */
#include "core/picture/panoramic_picture.h"

#include <commdlg.h>

#include <cstring>

#include "core/picture/dib_blocks.h"
#include "core/picture/picture_defaults.h"
#include "core/picture/snap_frame_create.h"
#include "core/picture/trailer_files.h"
#include "core/startup/caller_id.h"
#include "core/startup/module_folder.h"
#include "core/startup/module_library.h"
#include "core/view/record_defaults.h"
#include "core/view/view_window.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// The loader's export takes a path and returns a global memory block holding the image, which
// OpenPictureFile frees with GlobalFree.
typedef HGLOBAL(__stdcall* LoadDibProc)(const char* path);

HMODULE g_loaderModule = nullptr;
LoadDibProc g_loadDib = nullptr;
// Filled either by the caller's path or by the open dialog; read again for the trailer and the
// window title.
char g_picturePath[kPicturePathChars] = {};
CameraRecord g_pictureRecord = {};
// The viewer frame later opens reuse; ForgetPictureViewerFrame clears it.
HWND g_viewerFrame = nullptr;
HWND g_viewerOwner = nullptr;  // owner of the picture viewer frame

int PictureCallerId() {
    return GetCallerId();
}

// The default presentations of new records (presets of every lens kind).
void ApplyDefaultPresentations(CameraRecord* record) {
    DefaultPTZPresentation1(record);
    DefaultPTZPresentation2(record);
    DefaultPTZPresentation3(record);
}

// Display text and patterns of the open dialog, each ended by a zero byte.
constexpr char kOpenFilter[] =
    "All File(*.*)\0*.bmp;*.Dib;*.Rle;*.pcx;*.tif;*.gif;*.png;*.pbm;*.pgm;*.ppm;*.XBM;*.BM;*.XPM;*.WBMP;*.tga;*.jpg;*.jpeg;*.jpe;\0"
    "Bitmap Files\0*.bmp;*.Dib;*.Rle\0"
    "PCX File\0*.pcx\0"
    "TGA File\0*.tga\0"
    "GIF File\0*.gif\0"
    "TIF File\0*.tif\0"
    "XBM File\0*.XBM;*.BM\0"
    "XPM File\0*.XPM\0"
    "WBMP File\0*.WBMP\0"
    "PBM File\0*.PBM;*.PGM;*.PPM\0"
    "JPG File\0*.jpg;*.jpeg;*.jpe\0"
    "png File\0*.png\0";

// GetModuleFolder must run before g_moduleFolder is copied. The picture utility caller always
// starts in the module folder, not in folder. The dialog writes the chosen path into g_picturePath
// and returns false on cancel or error.
bool AskForPicture(HWND owner, const char* folder) {
    char moduleFolder[MAX_PATH];
    const char* initial = folder;
    if (PictureCallerId() == kPictureUtilityCallerId) {
        GetModuleFolder();
        strncpy(moduleFolder, g_moduleFolder, sizeof(moduleFolder) - 1);
        moduleFolder[sizeof(moduleFolder) - 1] = '\0';
        initial = moduleFolder;
    }
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kOpenFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_picturePath;
    ofn.nMaxFile = sizeof(g_picturePath);
    ofn.lpstrInitialDir = initial;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameA(&ofn) != 0;
}

// Steps shared by both openers: checks the picture, fills the picture
// record (trailer or defaults) and the creation block. The caller frees
// the image once the window has copied it.
bool PrepareCreationBlock(DibHandle image, ViewContext* block) {
    // Only width and height are needed from the locked image, so the lock's scope closes before
    // the block is filled.
    int width = 0;
    int height = 0;
    {
        LockedDib picture(image);
        if (!picture.valid()) return false;
        width = picture.layout().width;
        height = picture.layout().height;
    }
    // The window keeps the path in a field of MAX_PATH characters.
    const size_t pathLength = strnlen(g_picturePath, sizeof(g_picturePath));
    // memcpy below copies pathLength + 1 bytes, so the terminator must fit too.
    if (!PictureSizeAccepted(width, height) || pathLength >= sizeof(block->picturePath)) return false;
    if (!ReadCCTVTrailer(&g_pictureRecord)) {
        // The presentations set their own view mode; the picture's lens
        // fields are written after them so that they hold.
        ApplyDefaultPresentations(&g_pictureRecord);
        SetPictureLensDefaults(&g_pictureRecord, width, height, PictureCallerId());
    }
    g_pictureRecord.pictureFile = 1;
    // Zeroing first leaves every ViewContext field not set here at zero.
    memset(block, 0, sizeof(*block));
    block->record = g_pictureRecord;
    block->currentFrame = image;
    memcpy(block->picturePath, g_picturePath, pathLength + 1);
    block->pictureMode = 1;
    return true;
}

}  // namespace

// Does nothing once both module and export are bound; returns 1 or 0. If the export is missing,
// the library is released so the next call starts again.
int LoadImageLoader() {
    if (g_loaderModule && g_loadDib) return 1;
    if (!g_loaderModule) g_loaderModule = LoadModuleFolderLibrary("QvLoad5.dll");
    if (!g_loaderModule) return 0;
    g_loadDib = reinterpret_cast<LoadDibProc>(reinterpret_cast<void*>(GetProcAddress(g_loaderModule, "LoadDIB")));
    if (!g_loadDib) {
        FreeLibrary(g_loaderModule);
        g_loaderModule = nullptr;
        return 0;
    }
    return 1;
}

// Both are reset together so LoadImageLoader binds afresh.
void FreeImageLoader() {
    if (g_loaderModule) FreeLibrary(g_loaderModule);
    g_loaderModule = nullptr;
    g_loadDib = nullptr;
}

DibHandle OpenPictureFile(HWND owner, const char* path, const char* folder) {
    if (!LoadImageLoader()) return nullptr;
    // Each open starts from a zeroed record, so fields that neither the trailer nor the defaults
    // set are zero.
    memset(&g_pictureRecord, 0, sizeof(g_pictureRecord));
    if (path) {
        // A longer path would name another file once cut.
        if (strnlen(path, kPicturePathChars) >= kPicturePathChars) return nullptr;
        strcpy(g_picturePath, path);
    } else if (!AskForPicture(owner, folder)) {
        return nullptr;
    }
    HGLOBAL loaded = g_loadDib(g_picturePath);
    if (!loaded) return nullptr;
    // The loader's block is freed at once; the 24-bit copy belongs to the caller, and
    // ShowPictureInViewer and AddPictureChild free it.
    DibHandle picture = DuplicateAs24(loaded);
    GlobalFree(loaded);
    return picture;
}

int ReadCCTVTrailer(CameraRecord* record) {
    return ReadSnapshotTrailer(nullptr, g_picturePath, record);
}

// An open viewer receives the block by SendMessageA, which returns only after handling, so the
// stack block stays valid. The image is freed in every case, also when preparation fails.
HWND ShowPictureInViewer(DibHandle image) {
    if (!image) return nullptr;
    ViewContext block;
    HWND frame = nullptr;
    if (PrepareCreationBlock(image, &block)) {
        if (g_viewerFrame && IsWindow(g_viewerFrame)) {
            SendMessageA(g_viewerFrame, WM_USER, 0, reinterpret_cast<LPARAM>(&block));
            frame = g_viewerFrame;
        } else {
            frame = OpenSnapshotViewer(&block);
        }
    }
    FreeDib(image);
    return frame;
}

HWND AddPictureChild(HWND mdiClient, DibHandle image) {
    if (!image) return nullptr;
    ViewContext block;
    HWND child = nullptr;
    if (PrepareCreationBlock(image, &block)) child = CreatePictureChild(mdiClient, &block, g_picturePath);
    FreeDib(image);
    return child;
}

// Recording the frame here makes later ShowPictureInViewer calls send to it instead of creating
// another.
HWND OpenSnapshotViewer(ViewContext* block) {
    bool maximized = false;
    HWND frame = CreateSnapFrameWindow(SnapFrameKind::PictureViewer, "Panoramic Photo Image Viewer",
                                       Z360_MENU_PICTURE, g_viewerOwner, block, &maximized);
    if (!frame) return nullptr;
    SetPropA(frame, kPictureViewerProperty, reinterpret_cast<HANDLE>(1));
    g_viewerFrame = frame;
    ShowWindow(frame, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(frame);
    return frame;
}

// The block travels as lParam of a synchronous WM_MDICREATE, so it only has to live until the send
// returns.
HWND CreatePictureChild(HWND mdiClient, ViewContext* block, const char* title) {
    if (!mdiClient) return nullptr;
    MDICREATESTRUCTA create{};
    create.szClass = kPictureChildClassName;
    create.szTitle = title ? title : "";
    create.hOwner = g_moduleHandle;
    create.x = CW_USEDEFAULT;
    create.y = CW_USEDEFAULT;
    create.cx = CW_USEDEFAULT;
    create.cy = CW_USEDEFAULT;
    create.style = WS_MAXIMIZE | WS_THICKFRAME | WS_BORDER | WS_CLIPSIBLINGS;
    create.lParam = reinterpret_cast<LPARAM>(block);
    HWND child = reinterpret_cast<HWND>(SendMessageA(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    if (child) SetWindowLongA(child, kViewMdiChildLong, 1);
    return child;
}

// Only a matching handle is cleared, so a closing window that is not the viewer leaves the
// remembered frame alone.
void ForgetPictureViewerFrame(HWND frame) {
    if (g_viewerFrame == frame) g_viewerFrame = nullptr;
}

// Points at the shared record, which the next open zeroes and refills.
const CameraRecord* CurrentPictureRecord() {
    return &g_pictureRecord;
}

const char* CurrentPicturePath() {
    return g_picturePath;
}

HWND __stdcall ProcessPanoramicImage(HWND owner) {
    // Stored before opening so that a newly created viewer frame is owned by this window.
    g_viewerOwner = owner;
    DibHandle picture = OpenPictureFile(owner, nullptr, nullptr);
    if (!picture) return nullptr;
    return ShowPictureInViewer(picture);
}

HWND __stdcall AppendPanoramicImage(HWND mdiClient, const char* path, const char* folder, int useFolder) {
    // A null path brings up the dialog; useFolder zero leaves its start folder unset.
    DibHandle picture = OpenPictureFile(mdiClient, path, useFolder ? folder : nullptr);
    if (!picture) return nullptr;
    return AddPictureChild(mdiClient, picture);
}
