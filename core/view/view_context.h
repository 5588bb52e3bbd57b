// ViewContext: the state of one view window (and of the snapshot, picture and
// DVR player windows, which own contexts of the same type). It lives in
// window long 0 of its view window; the capture thread shares it.
//
// Locking: viewMutex guards currentFrame, previousFrame, the lookup maps and
// outputImage between the capture thread's frame hand-off and the window's
// resize. idleSeconds, secondCounter, stopRequest and pauseState are plain
// integers read and written without a lock.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

#include "core/calib/mask_zones.h"
#include "core/view/camera_record.h"

// The image currency of the suite: a movable global memory block holding one
// packed bottom-up DIB (header, colour table or masks, rows padded to 4 bytes).
typedef HGLOBAL DibHandle;

class DewarpEngine;
class MotionDetector;
class EventWorker;
class RtspStream;
class VideoDecoder;
class DVRFileObject;
struct CameraWindowEntry;

constexpr int kSubViewCount = 6;
constexpr int kPresetSlotCount = 21;

// Per-frame hook before decoding (no module of the suite sets it).
typedef int(__stdcall* ViewFrameCallback)(struct ViewContext* view, const uint8_t* data, int length);
// Host hooks (no module of the suite sets them).
// RefreshView hands the frame callback its two arguments, an image (the
// output image itself for format 2, else a converted copy freed after the
// call), its pixel rows, width, height and the size of the rows in bytes.
typedef int(__stdcall* HostFrameCallback)(uintptr_t arg0, uintptr_t arg1, DibHandle image, const void* bits,
                                          int width, int height, int byteCount);
typedef int(__stdcall* HostPaintCallback)(struct ViewContext* view, HDC dc);
// The operator-named event library's function (C calling convention).
typedef int(__cdecl* EventLibraryProc)(CameraRecord* record, int kind, const uint8_t* jpeg, int length);

struct ViewContext {
    // Dewarping
    DewarpEngine* engine;
    int16_t* mapCoords;          // (width+5) x (height+5) pairs: source x, y
    uint8_t* mapFractions;       // (width+5) x (height+5) pairs: x, y fractions

    // Capture thread and watchdog
    int pauseState;              // 1: paused, the capture thread idles
    HANDLE threadHandle;
    uint32_t threadId;
    LPTHREAD_START_ROUTINE threadProc;
    int idleSeconds;             // seconds without received data
    int secondCounter;           // seconds since the thread last passed a frame or loop head

    PresetSlot* presetSlots[kPresetSlotCount];  // into record: 0..5 360, 6..10 180, 11..15 90, 16..20 wide
    CameraRecord record;         // the view's own copy
    int frameCounter;

    double subViewPan[kSubViewCount];
    double subViewTilt[kSubViewCount];
    double subViewZoom[kSubViewCount];

    // Grid cell and mouse
    int monitorIndex;
    int cellRect[4];             // x, y, width, height in frame coordinates
    int dragLast[2];
    int dragStart[2];
    float dragRotation;
    int dragging;

    // Map rebuild requests
    int rebuildLevel;            // 2: rebuild every map
    int subViewDirty[kSubViewCount];
    int selectedSubView;
    int stopped;
    int busy;
    int subViewWidth;
    int subViewHeight;
    int lensCircles[8];

    // Event library
    HMODULE eventModule;
    EventLibraryProc eventProc;
    EventWorker* eventWorker;    // the thread that calls it; made with the first motion frame
    // What the view's status line says about its event library (an
    // EventNotice of core/motion/event_library.h, 0: nothing): its call was
    // left behind, it faulted and was turned off, or it could not be loaded
    // while a call left behind still runs in it. The view's paint draws it.
    volatile LONG eventNotice;
    // While the notice says a call was left behind: the count of left-behind
    // calls that had returned when the library was last found in one
    // (EventLibraryCallsReturned); a motion frame after the count moved
    // tries the library again.
    volatile LONG eventRetryMark;

    ViewFrameCallback frameCallback;
    HostFrameCallback hostFrameCallback;
    HostPaintCallback hostPaintCallback;
    int correctionState[5];
    int lensScale;
    int elevationScale;
    int aimDrag;
    int sourceSizeChanged;
    int viewId;                  // control id; -1 for a view without camera

    // Connections
    SOCKET cameraSocket;
    sockaddr_in cameraAddress;
    SOCKET setupSocket;

    // Output image geometry
    int outputWidth;             // client size rounded up to even
    int outputHeight;
    int cellWidth;
    int cellHeight;
    int layoutWidth;
    int thirdHeight;
    int twoThirdsHeight;
    int thirdWidth;
    uint8_t* outputBits;         // locked rows of outputImage
    int outputStride;            // width * 4

    HWND viewWindow;             // 0 once the window is being destroyed
    DibHandle outputImage;       // 32-bit
    DibHandle currentFrame;      // 24-bit
    DibHandle previousFrame;
    DibHandle decodeSlot;
    uint8_t* sourceBits;         // locked rows of currentFrame
    BITMAPINFOHEADER* outputHeader;
    int sourceStride;
    int mapWidth;                // source size the maps were built for
    int mapHeight;
    int frameWidth;
    int previousWidth;
    int frameHeight;
    int previousHeight;
    uint8_t* receiveBuffer;
    int timerOn;
    volatile LONG stopRequest;
    // Holds of the capture thread at its safe point (dialogs, snapshots):
    // while above 0 the thread waits before its next frame hand-off, holding
    // no lock, and the watchdog does not count.
    volatile LONG holdRequest;
    // 1 while the capture thread is past its safe point in a frame hand-off
    // (a HandOffScope): a hold waits for it to end.
    volatile LONG inHandOff;
    int viewFlipH;
    int viewFlipV;
    MotionDetector* motionDetector;
    DVRFileObject* dvrFile;
    char picturePath[MAX_PATH];
    uint8_t colorTables[4][256];
    // DVR playback state: the open recording's path and drive slot.
    char dvrPath[MAX_PATH];
    int dvrSlot;

    int inputLock;
    int autoPanDisabled;
    int captureStarted;          // only such views are saved
    HWND dialogOwner;
    int hostFed;
    int buildGuard;
    int markerDrag;
    int ptzMode;                 // 3 at creation
    char userPlain[80];          // decoded account and password
    char passwordPlain[80];
    char rtspUrl[512];
    RtspStream* rtspStream;
    VideoDecoder* videoDecoder;
    int toolbarHover;
    int maskZonesReady;
    int pictureMode;
    int pointerLock;
    int hostCallbackFormat;
    uintptr_t hostCallbackArg0;
    HANDLE viewMutex;
    uintptr_t hostCallbackArg1;
    CameraWindowEntry* cameraWindowEntry;
    char dvrTimeText[64];
    // The slot of "Config.ure" the record was read from (while
    // storeSlotKnown): saving writes the record back there, not into the
    // first slot that has its camera id.
    int storeSlotKnown;
    int storeSlot;
    // A view of the frame that found no camera store: it shows why and
    // looks for the store again now and then (the watchdog).
    int storeMissing;
    // Privacy mask grid and cells (maskZonesReady: laid out for this
    // capture thread run); guarded by viewMutex.
    MaskZoneState maskZones;
    // What the mask covered in currentFrame (owned; guarded by viewMutex).
    MaskedFrameKeep* maskKeep;
    // The recorder's failure text (a language-library id, 0: none): the
    // capture thread sets and clears it, the view's paint draws it on
    // status line 0 for as long as it is set.
    volatile LONG dvrRecorderText;
};
