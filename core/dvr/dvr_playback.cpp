#include "core/dvr/dvr_playback.h"

#include "core/dvr/dvr_file.h"

const char kPlayerNoObjectText[] = "LPDVR Not Create !";
const char kPlayerNoFileText[] = "DVR File Not Open Yet !!";
const char kPlayerNoImageText[] = "DVR file has no Image !";
const char kPlayerReadFailedText[] = "Frame Image Read Failed !";
const char kPlayerOpenFailedText[] = "DVR file open failed !";
const char kPlayerNoRecordingText[] = "No DVR File Found !!!";

namespace {

int32_t Clamp(int64_t value, int32_t count) {
    if (value > int64_t(count) - 1) value = int64_t(count) - 1;
    if (value < 0) value = 0;
    return static_cast<int32_t>(value);
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

uint32_t PlaybackPauseMs(int speed) {
    static const uint32_t kPause[kPlaybackSpeedCount] = {0, 100, 200, 400, 1000};
    return speed >= 0 && speed < kPlaybackSpeedCount ? kPause[speed] : 0;
}

int32_t PlayerSliderMaximum(int32_t count) {
    if (count <= kPlayerSliderLimit) return count > 0 ? count - 1 : 0;
    return count / kPlayerSliderScale - 1;
}

int32_t PlayerSliderPosition(int32_t position, int32_t count) {
    return count <= kPlayerSliderLimit ? position : position / kPlayerSliderScale;
}

bool PositionForSliderCode(int code, int thumb, int32_t position, int32_t step, int32_t count, bool hasObject,
                           int32_t* out) {
    int64_t next = position;
    switch (code) {
    case 0: next = int64_t(position) - 2 * int64_t(Abs(step)); break;
    case 1: next = int64_t(position) + Abs(step); break;
    case 2: next = int64_t(position) - 13; break;
    case 3: next = int64_t(position) + 12; break;
    case 5: {
        if (!hasObject) return false;
        const int16_t value = static_cast<int16_t>(thumb);
        next = count > kPlayerSliderLimit ? int64_t(value) * kPlayerSliderScale : value;
        break;
    }
    case 6: next = 0; break;
    case 7: next = int64_t(count) - 1; break;
    default: return false;
    }
    *out = Clamp(next, count);
    return true;
}

int32_t FasterForward(int32_t step) {
    if (step < 1) return 1;
    return step < kPlayerMaxStep ? step + 1 : kPlayerMaxStep;
}

int32_t FasterBackward(int32_t step) {
    if (step > 0) return -1;
    return step > -kPlayerMaxStep ? step - 1 : -kPlayerMaxStep;
}

bool ApplyTransportCommand(int command, int32_t count, TransportState* s, TransportAction* action) {
    *action = TransportAction::kNone;
    switch (command) {
    case 1701:
        s->step = 1;
        s->paused = 0;
        return true;
    case 1606: s->paused = 1; return true;
    case 1601:
    case 1602:
        s->paused = 1;
        s->step = command == 1601 ? 1 : -1;
        if (s->currentIndex >= 0) s->position = Clamp(int64_t(s->currentIndex) + s->step, count);
        if (s->position > count - 1) s->position = count > 0 ? count - 1 : 0;
        if (s->position < 0) s->position = 0;
        *action = TransportAction::kReadOnce;
        return true;
    case 1604:
        s->paused = 0;
        s->step = FasterForward(s->step);
        return true;
    case 1605:
        s->paused = 0;
        s->step = FasterBackward(s->step);
        return true;
    default: return false;
    }
}

int ReadDVRFrameStep(DVRFileObject* o, int speed, PlaybackHooks& hooks) {
    if (!o || !o->file) {
        hooks.ShowText(o ? kPlayerNoFileText : kPlayerNoObjectText, kPlayerLineStep);
        hooks.Sleep(kPlayerErrorPauseMs);
        return 0;
    }
    int32_t count = ReadDVRFrameCount(o);
    // A count that cannot be read at all: the file's drive may have gone
    // and come back, which leaves the open stream dead. The recording is
    // opened again (the failure pause below paces the attempts).
    if (count < 0 && ReopenDVRFileForReading(o)) count = ReadDVRFrameCount(o);
    if (count <= 0) {
        hooks.ShowText(kPlayerNoImageText, kPlayerLineStep);
        hooks.Sleep(kPlayerErrorPauseMs);
        return 0;
    }
    // At the end of a recording the position rests on the frame last read.
    // When the recorder has appended frames since, the step moves on to
    // them instead of finding "no new frame" for ever.
    if (o->position == o->currentIndex && o->currentIndex >= 0) {
        const int32_t next = Clamp(int64_t(o->currentIndex) + o->step, count);
        if (next != o->currentIndex) o->position = next;
    }
    if (o->position < 0) o->position = 0;
    DVRFrameRead* read = ReadDVRFrameAt(o, o->position);
    if (!read) {
        hooks.ShowText(kPlayerReadFailedText, kPlayerLineStep);
        return 0;
    }
    // The slider stands on the frame shown (the position already names the
    // next one, which lies behind it when playing backwards).
    const int32_t shown = o->currentIndex >= 0 ? o->currentIndex : o->position;
    hooks.SetSlider(PlayerSliderMaximum(count), PlayerSliderPosition(shown, count));
    if (read->lastFrameSize == -1) {
        hooks.Sleep(kPlayerEndPollMs);
        return 1;
    }
    if (!hooks.ShowFrame(read->lastFrameData, read->lastFrameSize))
        hooks.ShowTextId(kPlayerTextBadPicture, kPlayerLineDecode);
    if (const uint32_t pause = PlaybackPauseMs(speed)) hooks.Sleep(pause);
    return 1;
}
