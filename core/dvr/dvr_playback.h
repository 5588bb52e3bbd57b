// The DVR player's playback rules apart from its windows: one playback step
// over a DVRFileObject (ReadDVRFrameStep), what the transport commands do to
// the step and position, the slider's scale and the pause after each frame.
// Everything that waits, draws or decodes goes through PlaybackHooks, so the
// rules run in tests without windows and without real time passing.
#pragma once

#include <cstdint>

class DVRFileObject;

// Above this many frames the slider counts in steps of 16 frames.
constexpr int32_t kPlayerSliderLimit = 32000;
constexpr int32_t kPlayerSliderScale = 16;
// Speeds 0 (no pause) to 4 (one second per frame).
constexpr int kPlaybackSpeedCount = 5;
// The fastest forward and backward steps.
constexpr int32_t kPlayerMaxStep = 5;
// Pauses of a step: after a failure, and at the end of a recording (the
// player polls for frames the recorder appends).
constexpr uint32_t kPlayerErrorPauseMs = 1000;
constexpr uint32_t kPlayerEndPollMs = 300;
// Status lines of the player's texts.
constexpr int kPlayerLineOpen = -2;
constexpr int kPlayerLineStep = -1;
constexpr int kPlayerLineDecode = 0;
// Language library text of a frame that does not decode.
constexpr int kPlayerTextBadPicture = 1003;

// The player's fixed texts.
extern const char kPlayerNoObjectText[];      // "LPDVR Not Create !"
extern const char kPlayerNoFileText[];        // "DVR File Not Open Yet !!"
extern const char kPlayerNoImageText[];       // "DVR file has no Image !"
extern const char kPlayerReadFailedText[];    // "Frame Image Read Failed !"
extern const char kPlayerOpenFailedText[];    // "DVR file open failed !"
extern const char kPlayerNoRecordingText[];   // "No DVR File Found !!!"

// The pause after a shown frame at a speed (outside 0..4: none).
uint32_t PlaybackPauseMs(int speed);

// Slider range maximum and position for a frame count: frames up to 32000,
// else sixteenths of it (integer divisions).
int32_t PlayerSliderMaximum(int32_t count);
int32_t PlayerSliderPosition(int32_t position, int32_t count);

// The trackbar's scroll codes (SB_LINELEFT 0 ... SB_BOTTOM 7). Writes the
// new position, clamped to 0..count-1, and returns true for a code that
// moves; thumb is the trackbar's 16-bit thumb value (taken only when the
// player has a DVRFileObject).
bool PositionForSliderCode(int code, int thumb, int32_t position, int32_t step, int32_t count, bool hasObject,
                           int32_t* out);

// The forward (1604) and backward (1605) buttons: below 1 forward becomes 1,
// 1..4 grows by one, 5 stays; above 0 backward becomes -1, -4..0 shrinks by
// one, -5 stays.
int32_t FasterForward(int32_t step);
int32_t FasterBackward(int32_t step);

// Transport state the commands change.
struct TransportState {
    int paused;
    int32_t step;
    int32_t position;      // the next frame to read
    int32_t currentIndex;  // the frame shown, -1 none
};
// What a transport command asks of the player besides the new state.
enum class TransportAction { kNone, kReadOnce };
// Applies 1701 play, 1606 pause, 1601 next, 1602 previous, 1604 forward and
// 1605 backward for a recording of count frames. Next and previous pause
// and read the frame beside the one shown (the position a faster step left
// would skip frames or, after forward play, show a later frame for
// "previous"). False for another command.
bool ApplyTransportCommand(int command, int32_t count, TransportState* state, TransportAction* action);

// What one step needs from the player around it.
class PlaybackHooks {
public:
    virtual ~PlaybackHooks() = default;
    virtual void Sleep(uint32_t ms) = 0;
    virtual void ShowText(const char* text, int line) = 0;
    virtual void ShowTextId(int id, int line) = 0;
    virtual void SetSlider(int32_t maximum, int32_t position) = 0;
    // Decodes and shows one JPEG frame; false when it does not decode (or
    // cannot be shown), the previous picture staying.
    virtual bool ShowFrame(const uint8_t* jpeg, int32_t size) = 0;
};

// One playback step: re-reads the frame count, reads the frame at the
// object's position, moves the slider to the frame read, shows the frame and pauses for the
// speed. Returns 1 when the step read (or found no new frame), 0 on a
// failure, which has been shown and paused for. At the end of a recording
// that is still being written the step waits 300 ms and, once frames have
// been appended, goes on with them.
int ReadDVRFrameStep(DVRFileObject* object, int speed, PlaybackHooks& hooks);
