// What the recorder and the readers need from outside: the file library's
// eight stream operations, the clock, a few file-system questions and the
// view's status lines. Both are interfaces so that tests can fail any call
// and move the clock; the defaults go to ZentriIO64 and Win32.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

struct ZentriIOStream;
struct ViewContext;

// The operations of the file library, with its meanings (see
// platform/zentriio64/zentri_io64.h).
class DvrFileIO {
public:
    virtual ~DvrFileIO() = default;
    virtual ZentriIOStream* Open(const char* path, const char* mode) = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count, ZentriIOStream* stream) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count, ZentriIOStream* stream) = 0;
    virtual int Seek(ZentriIOStream* stream, long offset, int origin) = 0;
    virtual int Seek64(ZentriIOStream* stream, int64_t offset, int origin) = 0;
    virtual int64_t Tell64(ZentriIOStream* stream) = 0;
    virtual int Flush(ZentriIOStream* stream) = 0;
    virtual int Close(ZentriIOStream* stream) = 0;
    // What the system said of the last call of this thread that failed (a
    // Windows error code; 0: nothing), and forgetting it before calls whose
    // failure is to be told.
    virtual uint32_t LastError() { return 0; }
    virtual void ClearError() {}
};

class DvrSystem {
public:
    virtual ~DvrSystem() = default;
    // Local time, milliseconds included.
    virtual void Now(RecordTime* out) = 0;
    // A millisecond counter that only moves forward (wraps at 2^32).
    virtual uint32_t Ticks() = 0;
    virtual bool PathExists(const char* path) = 0;
    // Moves a file to a new name in its folder; false when it cannot.
    virtual bool Rename(const char* from, const char* to) = 0;
    virtual bool RemoveFile(const char* path) = 0;
    // Status line of a view window: a fixed ANSI text, or a text of the
    // language library by id.
    virtual void ShowText(ViewContext* view, const char* text, int line) = 0;
    virtual void ShowTextId(ViewContext* view, int textId, int line) = 0;
    // The recorder's failure text (2553, 2554) on status line 0, with the
    // file (path, may be empty) and what the system said of it (error, a
    // Windows error code; 0: nothing) on the lines below: it stays on the
    // view until ClearRecorderText, which the recorder calls once frames
    // are recorded again. The defaults draw the text once. Runs on a
    // capture thread: it never waits on the operator.
    virtual void ShowRecorderText(ViewContext* view, int textId, const char* path, uint32_t error) {
        (void)path;
        (void)error;
        ShowTextId(view, textId, 0);
    }
    virtual void ClearRecorderText(ViewContext* view) { (void)view; }
    // A failure on the window's thread the operator is told of at once,
    // with the text, the file and what the system said (a message box over
    // the view's window).
    virtual void ReportFileFailure(ViewContext* view, int textId, const char* path, uint32_t error) {
        (void)path;
        (void)error;
        ShowTextId(view, textId, 0);
    }
};

// The process's defaults: ZentriIO64 and the Win32 clock and file system.
DvrFileIO* DefaultDvrFileIO();
DvrSystem* DefaultDvrSystem();
