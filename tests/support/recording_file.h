// A ".Z360" recording read as the disk holds it, without the product's own
// reader: its header's frame count, its two-level index of 64-bit offsets,
// each frame's 24-byte header (JPEG length, extra length, local time) and
// the JPEG bytes behind it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zentri_test {

struct RecordedFrame {
    ULONGLONG localMs = 0;  // the frame's time, local milliseconds
    int64_t offset = 0;     // of its header
    int32_t jpegSize = 0;
    bool jpegWhole = false;  // begins with a start marker and ends with an end marker
};

struct RecordingRead {
    bool opened = false;
    int32_t count = 0;           // the header's frame count
    int64_t size = 0;            // of the file
    int64_t nextOffset = 0;      // the index entry one past the last frame
    std::vector<RecordedFrame> frames;  // those the index and headers lead to, in order
};

inline ULONGLONG LocalMsOf(const SYSTEMTIME& t) {
    FILETIME f;
    if (!SystemTimeToFileTime(&t, &f)) return 0;
    return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000;
}

inline ULONGLONG NowLocalMs() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return LocalMsOf(t);
}

namespace recording_internal {

inline bool ReadAt(HANDLE file, int64_t offset, void* out, DWORD size) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD read = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, out, size, &read, nullptr) &&
           read == size;
}

// The index entry of frame n; 0 when it cannot be read.
inline int64_t EntryOf(HANDLE file, const int64_t (&levelOne)[512], int32_t n) {
    int64_t entry = 0;
    if (n < 0 || n >= 512 * 1024 || levelOne[n >> 10] <= 0 ||
        !ReadAt(file, levelOne[n >> 10] + 8 * (n & 1023), &entry, sizeof entry))
        return 0;
    return entry;
}

}  // namespace recording_internal

// Reads the recording; with `checkJpegs` also each frame's first and last
// two bytes.
inline RecordingRead ReadRecording(const std::string& path, bool checkJpegs = false) {
    using namespace recording_internal;
    RecordingRead r;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return r;
    r.opened = true;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    r.size = size.QuadPart;
    int64_t levelOne[512] = {};
    if (ReadAt(file, 16, &r.count, sizeof r.count) && ReadAt(file, 3028, levelOne, sizeof levelOne)) {
        for (int32_t n = 0; n >= 0 && n < r.count && n < 512 * 1024; ++n) {
            RecordedFrame frame;
            frame.offset = EntryOf(file, levelOne, n);
            uint8_t head[24];
            if (frame.offset <= 0 || !ReadAt(file, frame.offset, head, sizeof head)) break;
            std::memcpy(&frame.jpegSize, head, sizeof frame.jpegSize);
            SYSTEMTIME t;
            std::memcpy(&t, head + 8, sizeof t);
            frame.localMs = LocalMsOf(t);
            if (checkJpegs && frame.jpegSize >= 4) {
                uint8_t first[2], last[2];
                frame.jpegWhole = ReadAt(file, frame.offset + 24, first, 2) &&
                                  ReadAt(file, frame.offset + 24 + frame.jpegSize - 2, last, 2) && first[0] == 0xFF &&
                                  first[1] == 0xD8 && last[0] == 0xFF && last[1] == 0xD9;
            }
            r.frames.push_back(frame);
        }
        r.nextOffset = EntryOf(file, levelOne, r.count);
    }
    CloseHandle(file);
    return r;
}

// The recording is whole: every frame its count names can be reached and
// holds a whole JPEG, each behind the one before, and the next frame's
// place lies behind the last, within the file. "" or what is wrong.
inline std::string RecordingWholeness(const std::string& path) {
    const RecordingRead r = ReadRecording(path, true);
    if (!r.opened) return "cannot be opened";
    if (r.count <= 0) return "no frames";
    if (static_cast<int32_t>(r.frames.size()) != r.count)
        return "frame " + std::to_string(r.frames.size()) + " of " + std::to_string(r.count) + " cannot be reached";
    int64_t end = 0;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const RecordedFrame& f = r.frames[i];
        if (f.offset < end) return "frame " + std::to_string(i) + " overlaps the one before";
        if (!f.jpegWhole) return "frame " + std::to_string(i) + " holds no whole picture";
        end = f.offset + 24 + f.jpegSize;
    }
    if (r.nextOffset < end || end > r.size) return "the last frame runs past the index or the file";
    return "";
}

// The local times of a recording's frames.
inline std::vector<ULONGLONG> RecordedFrameTimes(const std::string& path) {
    std::vector<ULONGLONG> times;
    for (const RecordedFrame& f : ReadRecording(path).frames) times.push_back(f.localMs);
    return times;
}

}  // namespace zentri_test
