// The picture utility's tables and rules that need no window: its
// commands, the items of its popup menus and which one is marked, the
// tool buttons and when they are enabled, the manuals, the lens name of
// the tool bar's caption and the annotation kept in a picture's record.
// No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/location_text.h"
#include "resources/zentriutil/zentriutil_ids.h"

// Commands of the program that are no text of the language library.
constexpr int kCmdBusinessLink = 1002;        // the about box's link button
constexpr int kCmdAlignmentManual = 1071;     // manuals popup, labelled with text 909
constexpr int kCmdGetPictureDib = 2068;       // asks a picture window for its image
constexpr int kCmdSavePictureData = 8099;     // writes the picture's settings, then forwards
constexpr int kCmdThumbSpin = 8095;           // control id of the thumbnail spin window
constexpr int kCmdThumbList = 8100;           // control id of the thumbnail list
constexpr int kCmdRepaintFirst = 21500;       // 21500..21504 repaint the tool bar
constexpr int kCmdRepaintLast = 21504;

// One item of a popup menu; id 0 is a separator.
struct PopupItem {
    int id;
    int textId;    // the language library's text that labels it
    bool checked;  // marked and greyed: the current choice
};

// The lens popup (8000) with the picture's lens marked: type 2 marks 2203
// when both flips are set, else 2202; 3..8 mark 2204, 2205, 2206, 2302,
// 2305, 2207; others mark nothing.
std::vector<PopupItem> LensPopupItems(int lensType, int flipH, int flipV);
// The mode popup (8004): the 180-degree items for lens types 8 and 9
// (marked by wideMode), the 360-degree items for the others (by
// viewMode360).
std::vector<PopupItem> ModePopupItems(int lensType, int viewMode360, int wideMode);
std::vector<PopupItem> WindowPopupItems();
std::vector<PopupItem> AlignPopupItems();
std::vector<PopupItem> ManualPopupItems();

// The text id of the picture's lens name (the lens popup's mark), or 0 for
// a lens type without one (1, 9, 10 and unknown types).
int LensTextId(int lensType, int flipH, int flipV);

// Commands that go on to the picture window after its settings were
// written: the lens and mode items and 8099.
bool IsForwardedCommand(int command);
// Commands that do nothing without an open picture.
bool CommandNeedsPicture(int command);
// The manual a manuals popup item opens, or null.
const char* ManualFileFor(int command);

// A tool button of the frame's tool bar.
struct ToolButtonDef {
    char name[20];  // bitmap resource: a strip of four faces
    int32_t x, y;
    int32_t command;  // also its control id and the id of its tooltip text
};
// Twelve rows, then one with an empty name.
extern const ToolButtonDef kToolButtons[];
// Whether a tool button is enabled: the picture commands only with an
// active picture, the Language button only without one, the others always.
bool ToolButtonEnabled(int command, bool hasPicture);

// The first line of the tool bar's caption into out (n characters with
// the terminator): the format (text 8096, "%d %d %s" conversions, else a
// built-in one) with the picture's size and lens name, or "Unknown" alone
// for a lens type without a name (lensName null).
void BuildCaptionLine(wchar_t* out, size_t n, const wchar_t* format, int width, int height, const wchar_t* lensName);

// A format text of the language library, written for the Windows run time
// (where %s in a wide format takes a wide string), with its plain %s and
// %c conversions spelled %ls and %lc so that any C library reads them alike.
std::wstring PortableWideFormat(const wchar_t* format);

// The annotation over CameraRecord.location, and the camera's name that a
// snapshot's record holds there instead: core/view/location_text.h.
