// DVRFileObject: one open recording, of a live view (its capture thread
// appends frames) or of the player (it reads them).
//
// Writer: RecordDVRFrame appends one frame to the view's file of the current
// clock hour, opening or continuing that hour's file as needed. It runs only
// on the view's capture thread; SaveDVRSettingsBlock runs on the window's
// thread after that thread has ended. A file that the writer finds for its
// hour is continued, never truncated: one whose header or index cannot be
// read is set aside under another name first, one that another program
// holds is left alone while the rest of the hour goes into another file of
// that hour, and a new file is made only where no file has its name (one
// another writer made a moment before is never emptied). A failure to
// write is shown on the view, with the file and the system's reason, until
// frames are recorded again, and a failure that lasts is retried only
// after a pause.
//
// Readers: OpenDVRFileForReading, ReadDVRFrameCount and ReadDVRFrameAt treat
// the file as outside input: every count, offset and size is bounded by the
// file's size and the format's limits, and reading never changes the file.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/dvr/dvr_format.h"
#include "core/dvr/dvr_io.h"
#include "core/view/camera_record.h"

struct ViewContext;

// The outcome of the last read, handed out by ReadDVRFrameAt.
struct DVRFrameRead {
    int32_t lastFrameSize;        // -1: the frame asked for was already read
    uint8_t* lastFrameData;
    int32_t lastExtraSize;
    uint8_t* lastExtraData;
    RecordTime lastFrameTime;
};

class DVRFileObject {
public:
    ZentriIOStream* file = nullptr;
    ViewContext* view = nullptr;
    CameraRecord* record = nullptr;       // the record copy inside view
    HWND window = nullptr;
    int64_t blockBuffer[kDVRBlockEntries] = {};  // staging for a new second-level block
    int32_t frameCount = 0;
    RecordTime now = {};                  // writer: this frame's clock; reader: startTime
    RecordTime fileHour = {};             // clock reading when the open file was opened
    int64_t nextFrameOffset = 0;
    char path[MAX_PATH] = {};
    // The position text the writer names the view's files with when it is
    // not the record's own (another camera's text makes the same file
    // name); empty: the record's location.
    char recordingName[96] = {};
    int32_t version = kDVRVersion;
    char compression[4] = {'M', 'J', 'P', 'G'};
    int32_t reserved = 0;
    uint8_t* frameBuffer = nullptr;
    int32_t frameBufferSize = 0;
    uint8_t* extraBuffer = nullptr;
    int32_t extraBufferSize = 0;
    int32_t position = 0;                 // next frame the player shows
    int32_t currentIndex = -1;            // frame last read; -1 none
    DVRFrameHeader frameHeader = {};
    DVRFrameRead lastRead = {-1, nullptr, 0, nullptr, {}};
    int32_t step = 1;

    // Where the file operations, the clock and the status lines go.
    DvrFileIO* io;
    DvrSystem* system;
    // The open file holds 524,288 frames: nothing more is written to it
    // until the hour changes.
    bool fileFull = false;
    // After a failed creation the writer tries again only from this tick on,
    // so the capture thread never waits on a drive that does not work.
    bool retryPending = false;
    uint32_t retryAfter = 0;
    // The writer knows the file it held last (learntPath), from the check
    // that continued it or the last frame it recorded: frameCount and
    // nextFrameOffset as they stand in it (a failed frame leaves them as
    // they were) and where its last frame starts (-1: none). Reopening that
    // file after a failed frame checks the few places these name, so it
    // costs the same at frame 90,000 as at frame 10.
    bool learnt = false;
    char learntPath[MAX_PATH] = {};
    int64_t learntLastFrame = -1;
    // Failed frames and openings since the last recorded frame: after two
    // in a row the next attempt waits for the retry pause, so a failure
    // that lasts costs the capture thread nothing.
    int failStreak = 0;
    // The hour's own file is held by another program (opened by it, or
    // read-only): the rest of that hour goes into a file of its own,
    // "<hour><position>..alt<n>.Z360" (n = altIndex, 0: the usual name).
    // An opening that fails clears it: the next attempt starts again from
    // the hour's own file.
    int altIndex = 0;
    // The hour's own file it stands in for; its name holds the hour.
    char altOf[MAX_PATH] = {};
    // Why that file is not used (what the system said when it was opened,
    // or that it cannot be continued).
    uint32_t altOfError = 0;
    // The recorder's failure text on the view (0: none), with the file and
    // what the system said of it; it stays until a frame is recorded again.
    int shownFailure = 0;
    char shownPath[MAX_PATH] = {};
    uint32_t shownError = 0;
    bool recordedOnce = false;

    DVRFileObject(ViewContext* owner, DvrFileIO* fileIO, DvrSystem* sys);
    ~DVRFileObject();
    DVRFileObject(const DVRFileObject&) = delete;
    DVRFileObject& operator=(const DVRFileObject&) = delete;
};

// A new object for a view (or the player's context), with no file yet.
// io and system default to DefaultDvrFileIO() and DefaultDvrSystem().
DVRFileObject* CreateDVRFileObject(ViewContext* view, DvrFileIO* io = nullptr, DvrSystem* system = nullptr);
// Closes the object's file, frees its buffers and deletes it; null is fine.
void ReleaseDVRFileObject(DVRFileObject* object);

// Status texts of the language library that the writer shows on line 0.
constexpr int kDVRTextCannotCreate = 2553;
constexpr int kDVRTextCannotWrite = 2554;
// Pause before another attempt to open an hour's file after a failure.
constexpr uint32_t kDVRRetryMs = 300;
// The files that take an hour's recording while its own file is held by
// another program: "..alt2" to "..alt<kDVRMaxAltFiles>".
constexpr int kDVRMaxAltFiles = 99;

// Appends one JPEG frame to view->dvrFile's hourly file. Returns 1 when the
// frame was recorded, 0 when it was dropped (no object, no usable file, a
// failed write; a failure shows its status text on the view). Runs on the
// view's capture thread only.
int RecordDVRFrame(ViewContext* view, const uint8_t* jpeg, int length);

// Rewrites the camera record of the view's open recording (account and
// password zeroed) in place and flushes it. 1 when it is on the disk (or
// there is no recording); 0 when it failed, which the operator is told
// with the file and the system's reason (runs on the window's thread).
int SaveDVRSettingsBlock(ViewContext* view);

// Paints the recorder's failure text of the view (its status lines 0 to 2:
// the text, the file, what the system said) into the view's own paint.
void PaintRecorderText(HDC dc, const ViewContext* view);

// Opens a recording for the player: checks the header and, on success,
// leaves the file open ("rb"), frameCount set, startTime in `now` and the
// stored record copied into playerView->record. Failures are drawn on the
// player view's status lines; returns 1 on success.
int OpenDVRFileForReading(DVRFileObject* object, const char* path, ViewContext* playerView);

// Opens again, for reading, the recording the object read last (its
// drive went away and came back): the header is checked as at opening,
// the position and the step are kept, the player view's record is left
// alone. 1 on success.
int ReopenDVRFileForReading(DVRFileObject* object);

// Re-reads the stored frame count; -1 (frameCount unchanged) when it cannot
// be read or lies outside 0..524,288.
int32_t ReadDVRFrameCount(DVRFileObject* object);

// Reads frame n into the object's buffers; null on failure. Reading the
// frame last read again returns at once with lastFrameSize -1.
DVRFrameRead* ReadDVRFrameAt(DVRFileObject* object, int32_t n);
