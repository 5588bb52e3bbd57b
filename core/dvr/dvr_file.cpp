#include "core/dvr/dvr_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/dvr/dvr_drives.h"
#include "core/view/view_context.h"

DVRFileObject::DVRFileObject(ViewContext* owner, DvrFileIO* fileIO, DvrSystem* sys)
    : view(owner), record(owner ? &owner->record : nullptr), window(owner ? owner->viewWindow : nullptr),
      io(fileIO ? fileIO : DefaultDvrFileIO()), system(sys ? sys : DefaultDvrSystem()) {}

DVRFileObject::~DVRFileObject() {
    if (file) io->Close(file);
    // The view stops recording: its failure text no longer applies.
    if (shownFailure != 0 && view) system->ClearRecorderText(view);
    std::free(frameBuffer);
    std::free(extraBuffer);
}

DVRFileObject* CreateDVRFileObject(ViewContext* view, DvrFileIO* io, DvrSystem* system) {
    return new (std::nothrow) DVRFileObject(view, io, system);
}

void ReleaseDVRFileObject(DVRFileObject* object) { delete object; }

namespace {

void CloseFile(DVRFileObject* o) {
    if (o->file) o->io->Close(o->file);
    o->file = nullptr;
}

bool SeekTo(DVRFileObject* o, int64_t offset) { return offset >= 0 && o->io->Seek64(o->file, offset, 0) == 0; }

bool ReadAt(DVRFileObject* o, int64_t offset, void* buffer, size_t size) {
    return SeekTo(o, offset) && o->io->Read(buffer, size, 1, o->file) == 1;
}

bool WriteAt(DVRFileObject* o, int64_t offset, const void* buffer, size_t size) {
    return SeekTo(o, offset) && o->io->Write(buffer, size, 1, o->file) == 1;
}

// Header fields and first-level entries lie below 2 GB and are reached with
// the library's 32-bit seek.
bool ReadSmallAt(DVRFileObject* o, long offset, void* buffer, size_t size) {
    return o->io->Seek(o->file, offset, 0) == 0 && o->io->Read(buffer, size, 1, o->file) == 1;
}
bool WriteSmallAt(DVRFileObject* o, long offset, const void* buffer, size_t size) {
    return o->io->Seek(o->file, offset, 0) == 0 && o->io->Write(buffer, size, 1, o->file) == 1;
}

int64_t FileSize(DVRFileObject* o) {
    if (o->io->Seek64(o->file, 0, 2) != 0) return -1;
    return o->io->Tell64(o->file);
}

// The frames a stored count promises fit in a file of `size` bytes, each
// with at least its frame header.
bool CountFits(int64_t size, int32_t count) {
    return size >= kDVRFirstFrameOffset && (size - kDVRFirstFrameOffset) / int64_t(sizeof(DVRFrameHeader)) >= count;
}

// levelOne[frame >> 10], or -1 when it cannot be read.
int64_t ReadLevelOne(DVRFileObject* o, int32_t frame) {
    if (frame < 0 || frame >= kDVRMaxFrames) return -1;
    int64_t block = 0;
    if (!ReadSmallAt(o, static_cast<long>(DVRLevelOneEntryOffset(frame)), &block, sizeof block)) return -1;
    return block;
}

// File offset of frame n's index entry, or -1.
int64_t LocateEntry(DVRFileObject* o, int32_t frame) {
    const int64_t block = ReadLevelOne(o, frame);
    return block > 0 ? DVREntryOffset(block, frame) : -1;
}

// What the system said of the file call that failed just now, or
// `otherwise` when it said nothing.
uint32_t Said(DVRFileObject* o, uint32_t otherwise) {
    const uint32_t error = o->io->LastError();
    return error ? error : otherwise;
}

// The recorder's failure text with the file and the system's reason, drawn
// when any of them changes; it stays on the view until frames are recorded
// again.
void ShowFailure(DVRFileObject* o, int textId, const char* path, uint32_t error) {
    if (!path) path = "";
    if (o->shownFailure == textId && o->shownError == error && std::strcmp(o->shownPath, path) == 0) return;
    o->shownFailure = textId;
    o->shownError = error;
    std::snprintf(o->shownPath, sizeof o->shownPath, "%s", path);
    o->system->ShowRecorderText(o->view, textId, path, error);
}

// The next attempt to open the hour's file waits for the retry pause.
void PaceRetry(DVRFileObject* o) {
    o->retryPending = true;
    o->retryAfter = o->system->Ticks() + kDVRRetryMs;
}

// A failure to open the hour's file: shown on the view, and the next
// attempt waits for the retry pause.
void FailOpening(DVRFileObject* o, int textId, const char* path, uint32_t error) {
    ShowFailure(o, textId, path, error);
    ++o->failStreak;
    PaceRetry(o);
}

// Notes what the writer now knows of the file it holds: the file,
// frameCount and nextFrameOffset as they are, and where the last frame
// starts.
void Learn(DVRFileObject* o, int64_t lastFrame) {
    o->learnt = true;
    std::memcpy(o->learntPath, o->path, sizeof o->learntPath);
    o->learntLastFrame = lastFrame;
}

// kHeld: the file cannot be opened for writing (another program holds it,
// or it is read-only; *why says what the system said); kUnusable: it
// opened, but its header or index cannot be continued.
enum class Continued { kYes, kHeld, kUnusable };

// The end of the frame whose record starts at `at` (its header, JPEG and
// extra bytes), or -1 when that record does not lie whole inside the file.
int64_t FrameEnd(DVRFileObject* o, int64_t at, int64_t size) {
    DVRFrameHeader h;
    if (at < kDVRFirstFrameOffset || at > size - int64_t(sizeof h) || !ReadAt(o, at, &h, sizeof h)) return -1;
    if (h.jpegSize < 0 || h.jpegSize > kDVRMaxFrameBytes || h.extraSize > kDVRMaxExtraBytes) return -1;
    const int64_t end = at + int64_t(sizeof h) + h.jpegSize + (h.extraSize > 0 ? h.extraSize : 0);
    return end <= size ? end : -1;
}

// Whether the index of a file holding `count` frames is one the writer can
// go on from without touching what is stored: frame 0 at the start of the
// data; each frame behind the end of the one before (its header and the
// bytes it states); each second-level block exactly
// at the end of the frame that closes the block before it, with the next
// frame right behind it (so no block lies over frame data and no entry
// write can change a frame); and the entry of frame `count` exactly at the
// end of the last frame. *next receives that entry, *last where the last
// frame starts (-1 when there is none).
bool IndexContinues(DVRFileObject* o, int32_t count, int64_t size, int64_t* next, int64_t* last) {
    std::unique_ptr<int64_t[]> entries(new (std::nothrow) int64_t[kDVRBlockEntries]);
    if (!entries) return false;
    const int32_t lastBlock = count >> 10;  // the block holding the entry of frame `count`
    int64_t lastFrame = -1;                 // where the frame before the one looked at starts
    for (int32_t k = 0; k <= lastBlock; ++k) {
        const int64_t block = ReadLevelOne(o, k << 10);
        if (k == 0 ? block != kDVRBlockZeroOffset : block != FrameEnd(o, lastFrame, size)) return false;
        if (block > size - kDVRBlockBytes) return false;
        const int used = k < lastBlock ? kDVRBlockEntries : (count & 1023) + 1;
        if (!ReadAt(o, block, entries.get(), sizeof(int64_t) * used)) return false;
        for (int i = 0; i < used; ++i) {
            const int32_t n = (k << 10) + i;
            const int64_t at = entries[i];
            const int64_t first = k == 0 ? kDVRFirstFrameOffset : block + kDVRBlockBytes;
            if (n == count) {
                const int64_t end = i == 0 ? first : FrameEnd(o, lastFrame, size);
                if (end < 0 || at != end) return false;
                *next = at;
                *last = lastFrame;
                return true;
            }
            if (i == 0 && at != first) return false;
            if (i > 0) {
                // Behind the whole frame before: no frame the player reads
                // runs into the next one, nor into where the writer goes on.
                const int64_t previousEnd = FrameEnd(o, lastFrame, size);
                if (previousEnd < 0 || at < previousEnd) return false;
            }
            if (at > size - int64_t(sizeof(DVRFrameHeader))) return false;
            lastFrame = at;
        }
    }
    return false;
}

// The entry of frame n, read through levelOne; -1 when either cannot be
// read or the block does not lie inside the file.
int64_t ReadEntry(DVRFileObject* o, int32_t frame, int64_t size) {
    const int64_t block = ReadLevelOne(o, frame);
    if (block < kDVRBlockZeroOffset || block > size - kDVRBlockBytes) return -1;
    int64_t at = 0;
    return ReadAt(o, DVREntryOffset(block, frame), &at, sizeof at) ? at : -1;
}

// The same answer as IndexContinues for the file the writer held a moment
// ago, from the few places that can have changed since: the stored count is
// the one the writer knew, or one more when its last frame got through
// although the frame was reported lost. The last frame must be where the
// writer put it and end where the index says the next one goes (right
// behind it, or behind the block that starts there).
bool TailContinues(DVRFileObject* o, int32_t count, int64_t size, int64_t* next, int64_t* last) {
    int64_t lastFrame;
    if (count == o->frameCount) {
        lastFrame = o->learntLastFrame;
    } else if (count == o->frameCount + 1) {
        lastFrame = o->nextFrameOffset;
    } else {
        return false;
    }
    if (count == 0) {
        if (lastFrame != -1 || ReadLevelOne(o, 0) != kDVRBlockZeroOffset) return false;
        if (ReadEntry(o, 0, size) != kDVRFirstFrameOffset) return false;
        *next = kDVRFirstFrameOffset;
        *last = -1;
        return true;
    }
    if (lastFrame < kDVRFirstFrameOffset || ReadEntry(o, count - 1, size) != lastFrame) return false;
    const int64_t end = FrameEnd(o, lastFrame, size);
    if (end < 0) return false;
    const int64_t at = ReadEntry(o, count, size);
    if ((count & 1023) == 0) {
        if (ReadLevelOne(o, count) != end || at != end + kDVRBlockBytes) return false;
    } else if (at != end) {
        return false;
    }
    *next = at;
    *last = lastFrame;
    return true;
}

// Opens an existing hour's file and finds where its next frame goes. The
// file is continued only when the player would open it (its header and
// stored record read and check as the player checks them) and its index
// leads exactly to the end of the last frame: a damaged index would make
// the writer overwrite frames, or report frames recorded that no player can
// show.
Continued ContinueFile(DVRFileObject* o, uint32_t* why) {
    o->io->ClearError();
    o->file = o->io->Open(o->path, "rb+");
    if (!o->file) {
        *why = Said(o, ERROR_OPEN_FAILED);
        return Continued::kHeld;
    }
    uint8_t head[kDVRHeadBytes];
    DVRHead parsed{};
    std::unique_ptr<CameraRecord> stored(new (std::nothrow) CameraRecord);
    const int64_t size = FileSize(o);
    bool ok = stored && size >= kDVRFirstFrameOffset && ReadSmallAt(o, 0, head, sizeof head) &&
              CheckDVRHead(head, sizeof head, true, &parsed) == DVRHeadCheck::kOk &&
              o->io->Read(stored.get(), sizeof(CameraRecord), 1, o->file) == 1 && CountFits(size, parsed.frameCount);
    if (ok && parsed.frameCount == kDVRMaxFrames) {
        o->frameCount = parsed.frameCount;
        o->nextFrameOffset = 0;
        o->fileFull = true;
        o->learnt = false;
        return Continued::kYes;
    }
    int64_t next = 0;
    int64_t last = -1;
    // The file the writer held a moment ago is checked where it can have
    // changed; any other (or one that changed otherwise) is read whole.
    const bool known = o->learnt && std::strcmp(o->learntPath, o->path) == 0;
    ok = ok && ((known && TailContinues(o, parsed.frameCount, size, &next, &last)) ||
                IndexContinues(o, parsed.frameCount, size, &next, &last));
    if (!ok) {
        CloseFile(o);
        o->learnt = false;
        *why = ERROR_FILE_CORRUPT;
        return Continued::kUnusable;
    }
    o->frameCount = parsed.frameCount;
    o->nextFrameOffset = next;
    Learn(o, last);
    return Continued::kYes;
}

// A name beside the hour's own file `usual` that stays in the
// recorded-file list: "<usual without .Z360>..<tag><n>.Z360". Position texts
// never hold "..", so no hourly file of any camera has such a name.
bool BesideName(const char* usual, const char* tag, int n, char* out, size_t outSize) {
    const size_t length = std::strlen(usual);
    if (length < 5) return false;
    const int written = std::snprintf(out, outSize, "%.*s..%s%d.Z360", static_cast<int>(length - 5), usual, tag, n);
    return written > 0 && static_cast<size_t>(written) < outSize;
}

// Moves a file that cannot be continued out of the way, whole:
// "<hour><position>..<n>.Z360".
bool SetAside(DVRFileObject* o) {
    char aside[MAX_PATH];
    for (int i = 1; i < 100; ++i) {
        if (!BesideName(o->path, "", i, aside, sizeof aside)) return false;
        if (o->system->PathExists(aside)) continue;
        return o->system->Rename(o->path, aside);
    }
    return false;
}

// kExists: a file of the name is there (another writer made it since it
// was looked for); it is left as it is.
enum class Created { kYes, kExists, kFailed };

// Makes the file at path, only where no file has its name, with its header
// written and flushed.
Created CreateNewFile(DVRFileObject* o) {
    o->io->ClearError();
    o->file = o->io->Open(o->path, "wb+x");
    if (!o->file) {
        const uint32_t error = Said(o, ERROR_OPEN_FAILED);
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Created::kExists;
        FailOpening(o, kDVRTextCannotCreate, o->path, error);
        return Created::kFailed;
    }
    std::unique_ptr<DVRFileHeader> header(new (std::nothrow) DVRFileHeader);
    uint32_t error = header ? 0 : ERROR_NOT_ENOUGH_MEMORY;
    if (header) {
        BuildDVRFileHeader(o->now, *o->record, header.get());
        if (o->io->Write(header.get(), sizeof(DVRFileHeader), 1, o->file) != 1 || o->io->Flush(o->file) != 0)
            error = Said(o, ERROR_WRITE_FAULT);
    }
    if (error != 0) {
        // Nothing was recorded in it (this writer made it): a half-written
        // header is removed rather than left to be set aside as damage later.
        CloseFile(o);
        o->system->RemoveFile(o->path);
        FailOpening(o, kDVRTextCannotWrite, o->path, error);
        return Created::kFailed;
    }
    o->frameCount = 0;
    o->nextFrameOffset = kDVRFirstFrameOffset;
    Learn(o, -1);
    return Created::kYes;
}

// The hour's own file is held by another program: the hour goes on in a
// file of its own beside it, "<hour><position>..alt<n>.Z360", the one used
// before in this hour when there is one. A file of such a name that cannot
// be continued is left as it is.
bool OpenAltFile(DVRFileObject* o, const char* usual) {
    if (o->altIndex < 2) o->altIndex = 2;
    for (int n = o->altIndex; n <= kDVRMaxAltFiles; ++n) {
        if (!BesideName(usual, "alt", n, o->path, sizeof o->path)) break;
        o->altIndex = n;
        if (!o->system->PathExists(o->path)) {
            const Created created = CreateNewFile(o);
            if (created != Created::kExists) return created == Created::kYes;
        }
        uint32_t ignored = 0;
        if (ContinueFile(o, &ignored) == Continued::kYes) return true;
    }
    // Every name of the hour is held: what keeps the hour's own file.
    FailOpening(o, kDVRTextCannotCreate, usual, o->altOfError);
    return false;
}

// Opens the file of the current hour on the chosen drive slot: continues an
// existing one, sets aside one that cannot be continued, else creates it.
// When the hour's file is held by another program, the rest of the hour
// goes into another file of that hour; the next hour has its usual name.
bool OpenHourFileNow(DVRFileObject* o) {
    o->fileFull = false;
    o->system->Now(&o->now);
    o->fileHour = o->now;
    o->position = 0;
    int slot = 0;
    char folder[260];
    const bool named = o->recordingName[0] != '\0';
    const char* location = named ? o->recordingName : o->record->location;
    const size_t locationSize = named ? sizeof o->recordingName : sizeof o->record->location;
    if (!PickDVRDriveFolder(&slot, folder, sizeof folder)) {
        FailOpening(o, kDVRTextCannotCreate, "", 0);
        return false;
    }
    if (!FormatDVRFileName(o->path, sizeof o->path, folder, o->now, location, locationSize)) {
        FailOpening(o, kDVRTextCannotCreate, folder, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    char usual[MAX_PATH];
    std::memcpy(usual, o->path, sizeof usual);
    // The other file serves the rest of the hour, for as long as the hour's
    // file would be that same held one (its name holds the hour: not in the
    // next hour, nor after a change of drive).
    if (o->altIndex > 0 && std::strcmp(o->altOf, usual) != 0) o->altIndex = 0;
    if (o->altIndex == 0) {
        if (!o->system->PathExists(o->path)) {
            const Created created = CreateNewFile(o);
            if (created != Created::kExists) return created == Created::kYes;
        }
        uint32_t why = 0;
        const Continued continued = ContinueFile(o, &why);
        if (continued == Continued::kYes) return true;
        // A damaged file is set aside whole and the hour starts anew; one
        // that cannot be moved is held by another program as well, and so
        // is a file another writer made in its place meanwhile.
        if (continued == Continued::kUnusable && SetAside(o)) {
            const Created created = CreateNewFile(o);
            if (created != Created::kExists) return created == Created::kYes;
        }
        o->altIndex = 2;
        std::memcpy(o->altOf, usual, sizeof o->altOf);
        o->altOfError = why;
    }
    return OpenAltFile(o, usual);
}

bool OpenHourFile(DVRFileObject* o) {
    CloseFile(o);
    if (o->retryPending && static_cast<int32_t>(o->system->Ticks() - o->retryAfter) < 0) return false;
    o->retryPending = false;
    if (OpenHourFileNow(o)) return true;
    // A failed opening (every name of the hour held, a drive that does not
    // take the file) is tried again after the pause from the start: the
    // hour's own file first, then every other name of the hour, whichever
    // of them another program has let go meanwhile.
    o->altIndex = 0;
    o->altOf[0] = '\0';
    return false;
}

// One frame behind the last: frame bytes, a new block when frame n closes
// one, the next frame's entry, then the count, then the flush. 0, or what
// the system said of the call that failed.
uint32_t AppendFrame(DVRFileObject* o, const uint8_t* jpeg, int32_t length) {
    o->io->ClearError();
    const int32_t n = o->frameCount;
    int64_t r = o->nextFrameOffset;
    int64_t entry = 0;
    const int64_t entryAt = LocateEntry(o, n);
    if (entryAt < 0 || !ReadAt(o, entryAt, &entry, sizeof entry)) return Said(o, ERROR_READ_FAULT);
    if (entry <= 0) return ERROR_FILE_CORRUPT;

    o->frameHeader = DVRFrameHeader{length, 0, o->now};
    if (!WriteAt(o, r, &o->frameHeader, sizeof o->frameHeader) || o->io->Write(jpeg, length, 1, o->file) != 1)
        return Said(o, ERROR_WRITE_FAULT);
    r += sizeof(DVRFrameHeader) + length;

    const bool last = n + 1 == kDVRMaxFrames;
    if (!last && (n + 1) % kDVRBlockEntries == 0) {
        const int64_t blockAt = r;
        std::memset(o->blockBuffer, 0, sizeof o->blockBuffer);
        o->blockBuffer[0] = blockAt + kDVRBlockBytes;
        if (!WriteSmallAt(o, static_cast<long>(DVRLevelOneEntryOffset(n + 1)), &blockAt, sizeof blockAt) ||
            !WriteAt(o, blockAt, o->blockBuffer, sizeof o->blockBuffer))
            return Said(o, ERROR_WRITE_FAULT);
        r += kDVRBlockBytes;
    }
    // The last frame a file can index has no next entry: levelOne ends
    // there, and the entry after it would land on frame 0's.
    if (!last) {
        const int64_t nextAt = LocateEntry(o, n + 1);
        if (nextAt < 0 || !WriteAt(o, nextAt, &r, sizeof r)) return Said(o, ERROR_WRITE_FAULT);
    }
    // frameCount and nextFrameOffset follow only a frame that got through
    // whole: after a failure they still say what the file held before it.
    const int32_t count = n + 1;
    if (!WriteSmallAt(o, static_cast<long>(kDVRCountOffset), &count, sizeof count) || o->io->Flush(o->file) != 0)
        return Said(o, ERROR_WRITE_FAULT);
    o->frameCount = count;
    o->nextFrameOffset = r;
    o->fileFull = last;
    return 0;
}

}  // namespace

int RecordDVRFrame(ViewContext* view, const uint8_t* jpeg, int length) {
    if (!view || !view->dvrFile || !jpeg || length <= 0 || length > kDVRMaxFrameBytes) return 0;
    DVRFileObject* o = view->dvrFile;
    if (!o->record) return 0;
    o->system->Now(&o->now);
    if (!o->file || !SameDVRHour(o->now, o->fileHour)) {
        if (!OpenHourFile(o)) return 0;
    }
    if (o->fileFull) return 0;
    const int64_t frameAt = o->nextFrameOffset;
    if (const uint32_t error = AppendFrame(o, jpeg, length)) {
        // The frame is lost; the next one reopens the file and goes on from
        // the count stored in it. A second failure in a row waits for the
        // retry pause first.
        CloseFile(o);
        ShowFailure(o, kDVRTextCannotWrite, o->path, error);
        if (++o->failStreak >= 2) PaceRetry(o);
        return 0;
    }
    Learn(o, frameAt);
    o->failStreak = 0;
    if (o->shownFailure != 0 || !o->recordedOnce) {
        // Recording goes on: a failure text of this or an earlier capture
        // leaves the view.
        o->shownFailure = 0;
        o->shownPath[0] = '\0';
        o->shownError = 0;
        o->system->ClearRecorderText(o->view);
    }
    o->recordedOnce = true;
    return 1;
}

int SaveDVRSettingsBlock(ViewContext* view) {
    if (!view || !view->dvrFile || !view->dvrFile->file) return 1;
    DVRFileObject* o = view->dvrFile;
    CameraRecord stored;
    CopyRecordWithoutCredentials(view->record, &stored);
    o->io->ClearError();
    if (WriteAt(o, kDVRCameraOffset, &stored, sizeof stored) && o->io->Flush(o->file) == 0) return 1;
    o->system->ReportFileFailure(view, kDVRTextCannotWrite, o->path, Said(o, ERROR_WRITE_FAULT));
    return 0;
}

namespace {

// A record from a file is outside input: its texts are cut to their fields
// and it carries no account.
void TerminateRecordTexts(CameraRecord* r) {
    r->host[sizeof r->host - 1] = 0;
    r->alias[sizeof r->alias - 1] = 0;
    r->location[sizeof r->location - 1] = 0;
    r->macText[sizeof r->macText - 1] = 0;
    r->eventLibrary[sizeof r->eventLibrary - 1] = 0;
    r->eventFunction[sizeof r->eventFunction - 1] = 0;
    ClearRecordCredentials(r);
}

bool EnsureBuffer(uint8_t** buffer, int32_t* capacity, int32_t need) {
    if (*buffer && need <= *capacity) return true;
    int32_t size = need > *capacity ? need : *capacity;
    if (size < 1) size = 1;
    void* grown = *buffer ? std::realloc(*buffer, size) : std::calloc(size, 1);
    if (!grown) return false;
    *buffer = static_cast<uint8_t*>(grown);
    *capacity = size;
    return true;
}

}  // namespace

int OpenDVRFileForReading(DVRFileObject* o, const char* path, ViewContext* playerView) {
    if (!o || !path) return 0;
    if (!o->system->PathExists(path)) {
        o->system->ShowText(playerView, "DVR file open failed !", -1);
        return 0;
    }
    CloseFile(o);
    o->currentIndex = -1;
    o->position = 0;
    o->file = o->io->Open(path, "rb");
    if (!o->file) return 0;

    uint8_t head[kDVRHeadBytes];
    DVRHead parsed{};
    std::unique_ptr<CameraRecord> stored(new (std::nothrow) CameraRecord);
    bool ok = stored && ReadSmallAt(o, 0, head, sizeof head);
    if (ok) {
        const DVRHeadCheck check = CheckDVRHead(head, sizeof head, false, &parsed);
        if (const char* message = DVRHeadCheckMessage(check)) o->system->ShowText(playerView, message, -2);
        ok = check == DVRHeadCheck::kOk;
    }
    ok = ok && o->io->Read(stored.get(), sizeof(CameraRecord), 1, o->file) == 1;
    ok = ok && CountFits(FileSize(o), parsed.frameCount);
    ok = ok && EnsureBuffer(&o->frameBuffer, &o->frameBufferSize, 200000) &&
         EnsureBuffer(&o->extraBuffer, &o->extraBufferSize, 10000);
    if (!ok) {
        CloseFile(o);
        o->system->ShowText(playerView, "DVR file open failed, and closed !", -2);
        return 0;
    }
    o->frameCount = parsed.frameCount;
    o->now = parsed.startTime;
    std::snprintf(o->path, sizeof o->path, "%s", path);
    TerminateRecordTexts(stored.get());
    if (playerView) std::memcpy(&playerView->record, stored.get(), sizeof(CameraRecord));
    return 1;
}

int ReopenDVRFileForReading(DVRFileObject* o) {
    if (!o || !o->path[0] || !o->system->PathExists(o->path)) return 0;
    ZentriIOStream* fresh = o->io->Open(o->path, "rb");
    if (!fresh) return 0;
    CloseFile(o);
    o->file = fresh;
    uint8_t head[kDVRHeadBytes];
    DVRHead parsed{};
    const int64_t size = FileSize(o);
    const bool ok = size >= kDVRFirstFrameOffset && ReadSmallAt(o, 0, head, sizeof head) &&
                    CheckDVRHead(head, sizeof head, false, &parsed) == DVRHeadCheck::kOk &&
                    CountFits(size, parsed.frameCount);
    if (!ok) {
        CloseFile(o);
        return 0;
    }
    o->frameCount = parsed.frameCount;
    return 1;
}

int32_t ReadDVRFrameCount(DVRFileObject* o) {
    if (!o || !o->file) return -1;
    int32_t count = 0;
    if (!ReadSmallAt(o, static_cast<long>(kDVRCountOffset), &count, sizeof count)) return -1;
    if (count < 0 || count > kDVRMaxFrames) return -1;
    o->frameCount = count;
    return count;
}

DVRFrameRead* ReadDVRFrameAt(DVRFileObject* o, int32_t n) {
    if (!o || !o->file || n < 0) return nullptr;
    if (n == o->currentIndex) {
        o->lastRead.lastFrameSize = -1;
        return &o->lastRead;
    }
    if (n >= o->frameCount || n >= kDVRMaxFrames) {
        o->position = o->frameCount > 0 ? o->frameCount - 1 : 0;
        return nullptr;
    }
    o->currentIndex = n;
    int64_t next = int64_t(n) + o->step;
    if (next > o->frameCount - 1) next = o->frameCount - 1;
    if (next < 0) next = 0;
    o->position = static_cast<int32_t>(next);

    // Every offset and size comes from the file: each must point inside it.
    const int64_t size = FileSize(o);
    const int64_t block = ReadLevelOne(o, n);
    if (size < 0 || block < kDVRBlockZeroOffset || block > size - kDVRBlockBytes) return nullptr;
    int64_t at = 0;
    if (!ReadAt(o, DVREntryOffset(block, n), &at, sizeof at)) return nullptr;
    if (at < kDVRFirstFrameOffset || at > size - int64_t(sizeof(DVRFrameHeader))) return nullptr;
    if (!ReadAt(o, at, &o->frameHeader, sizeof o->frameHeader)) return nullptr;
    const int32_t jpegSize = o->frameHeader.jpegSize;
    const int32_t extraSize = o->frameHeader.extraSize > 0 ? o->frameHeader.extraSize : 0;
    const int64_t bodyAt = at + int64_t(sizeof(DVRFrameHeader));
    if (jpegSize < 0 || jpegSize > kDVRMaxFrameBytes || extraSize > kDVRMaxExtraBytes ||
        int64_t(jpegSize) + extraSize > size - bodyAt)
        return nullptr;
    o->lastRead.lastFrameTime = o->frameHeader.time;

    if (!EnsureBuffer(&o->frameBuffer, &o->frameBufferSize, jpegSize)) return nullptr;
    if (jpegSize > 0 && o->io->Read(o->frameBuffer, jpegSize, 1, o->file) != 1) return nullptr;
    if (extraSize > 0) {
        if (!EnsureBuffer(&o->extraBuffer, &o->extraBufferSize, extraSize)) return nullptr;
        if (o->io->Read(o->extraBuffer, extraSize, 1, o->file) != 1) return nullptr;
    }
    if (o->view) {
        const RecordTime& t = o->frameHeader.time;
        std::snprintf(o->view->dvrTimeText, sizeof o->view->dvrTimeText, "%04d/%02d/%02d %02d:%02d:%02d", t.year,
                      t.month, t.day, t.hour, t.minute, t.second);
    }
    o->lastRead.lastFrameSize = jpegSize;
    o->lastRead.lastFrameData = o->frameBuffer;
    o->lastRead.lastExtraSize = extraSize;
    o->lastRead.lastExtraData = o->extraBuffer;
    return &o->lastRead;
}
