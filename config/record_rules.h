// The rules by which the properties dialogs turn what the operator typed
// into a camera record: lens defaults, hardware-address text, camera names,
// ports and the layout of a record for a picture of a given size. Plain
// code on records and texts, no windows.
#pragma once

#include <cstddef>

#include "core/view/camera_record.h"

// Lens types as the properties dialogs offer them: the text id of the
// language library and the value that goes into lensType. 102 stands for
// the 360-degree fisheye with the picture reversed, stored as lens type 2
// with both flips set.
struct LensTypeEntry {
    int textId;
    int lensType;
};
constexpr int kLensTypeEntryCount = 9;
extern const LensTypeEntry kLensTypeEntries[kLensTypeEntryCount];
constexpr int kReversedFisheyeEntry = 102;
constexpr int kPtzLensType = 10;
// The single entry offered for a mechanical pan-tilt-zoom camera.
constexpr char kPtzLensText[] = "Moto PTZ Controllable Camera";

// The combo entry that shows a record's lens: 102 for a fisheye with both
// flips set, else the lens type itself.
int LensEntryOf(const CameraRecord& record);

// Clears both flips, then by lensType: 3 and 4 get a half field of view of
// 112 and an effective angle of 70, 5 and 6 get 100 and 55, 7 gets 90 and
// 70, and 102 becomes lens type 2 with both flips set.
void ApplyLensDefaults(CameraRecord* record);

// Rewrites a hardware-address text (a buffer of at least 18 bytes) as six
// two-character groups joined by colons: twelve characters are paired,
// seventeen get their colons put in place. The text is first cut to 17
// characters; any other length returns 0 and leaves it cut. No character
// is tested or changes case.
int NormalizeMacText(char* text);

// 1 when the name can serve as a file name (camera names become parts of
// recording and snapshot file names): no control characters and none of
// < > : " / \ | ? *, the characters that text 2315 names. Checked on the
// text alone; nothing is created. Every dialog that stores a name uses it.
int CheckCameraName(const char* name);

// Mechanical pan-tilt-zoom cameras: they are stored with lens type 10.
bool IsPtzCameraType(int cameraType);

// The video port of the properties dialog, by camera type: the stream port
// of the ACTi types, the RTSP port of the RTSP types, none for the others.
enum class VideoPortKind { None, ActiStream, Rtsp };
VideoPortKind VideoPortKindOf(int cameraType);
// Puts the default video port where the dialog shows one: 6002 for an ACTi
// camera being created or whose port is not positive, 554 for an RTSP
// camera whose port is not positive.
void PrepareVideoPort(CameraRecord* record, bool newRecord);

// Stores text as Base64 in a credential field (user or password): the
// field is cleared to zeros first, an empty text stays empty. False, with
// the field left cleared, when the text's Base64 does not fit the field
// with its terminator (more than 12 characters).
constexpr size_t kCredentialTextMax = 12;
bool SetCredentialField(char (&field)[20], const char* text);

// The picture-size rule of the new-configuration dialog.
constexpr int kMinPictureSide = 100;
constexpr int kMaxPictureSide = 16000;
bool PictureSizeAccepted(int width, int height);
// The reference width of a picture scaled to 480 lines, rounded to nearest.
int ReferenceWidthFor(int width, int height);
// Lays out a record for a picture of an accepted size: both names, the
// sizes and a lens circle in the middle of the 480-line reference.
void ApplyNewConfiguration(CameraRecord* record, int width, int height, const char* name);
// The camera's picture is of another size than the record names (an
// accepted size): the record takes it, and its lens circle is laid out
// anew as a new camera of that size gets it, in the middle of the 480-line
// reference, so that a round lens stays round. A record of that size
// already is left as it is.
void ApplyPictureSize(CameraRecord* record, int width, int height);
