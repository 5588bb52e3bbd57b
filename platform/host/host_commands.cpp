/*
 * Turns the host's command line into options, maps the numeric commands the core sends to host
 * actions, and appends a camera record to the bytes of the camera list. ParseHostOptions fills a
 * local copy and writes it to the caller only once every argument is accepted, so a rejected line
 * leaves the caller's options as they were. AppendCameraSlot works on raw slot bytes, reading and
 * writing ids at the record's cameraId offset, and renumbers a new record whose id clashes so that
 * ids stay unique. No state is shared between calls.
 */
#include "platform/host/host_commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/view/camera_record.h"

namespace {

// Accepts only a whole decimal number from -1000 to 1000: "4x" fails because end stops at the 'x',
// and values that strtol clamps on overflow fall outside the range; out is written only on
// success.
bool ParseInt(const char* text, int* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end || v < -1000 || v > 1000) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions* out) {
    HostOptions o;
    bool layoutSeen = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-caller") == 0) {
            // The index is advanced to consume the value, so a trailing "-caller" with nothing
            // after it fails.
            if (++i >= argc || !ParseInt(argv[i], &o.callerId)) return false;
        } else if (std::strcmp(a, "-log") == 0) {
            // The path must fit with its terminator, so a path of 260 characters or more is
            // rejected rather than cut.
            if (++i >= argc || std::strlen(argv[i]) >= sizeof o.logPath) return false;
            std::snprintf(o.logPath, sizeof o.logPath, "%s", argv[i]);
        } else if (!layoutSeen && ParseInt(a, &o.layout)) {
            layoutSeen = true;
        } else {
            return false;
        }
    }
    *out = o;
    return true;
}

HostCommand HostCommandOf(int command) {
    // The layouts of the views' "TrackMenu": 2000 one view, 2001 two,
    // 2002..2009 four to twenty-four.
    static const int kLayouts[] = {1, 2, 4, 6, 9, 12, 15, 16, 20, 24};
    if (command == 999 || command == 1004) return {HostAction::End, 0};
    // The index is the offset from 2000: 2004 gives kLayouts[4], which is 9.
    if (command >= 2000 && command <= 2009) return {HostAction::Layout, kLayouts[command - 2000]};
    if (command == 2210) return {HostAction::FullScreen, 0};
    if (command == 2011) return {HostAction::CameraList, 0};
    if (command == 2012) return {HostAction::NewCamera, 0};
    if (command == 2013) return {HostAction::DvrSettings, 0};
    if (command == 2014) return {HostAction::Backup, 0};
    if (command == 2015) return {HostAction::RootPassword, 0};
    return {HostAction::None, 0};
}

bool ReplacesFrame(HostAction action) { return action == HostAction::Layout || action == HostAction::FullScreen; }

namespace {

constexpr size_t kIdOffset = offsetof(CameraRecord, cameraId);

// memcpy reads the id from unaligned raw bytes without treating them as a CameraRecord.
int32_t IdAt(const unsigned char* slot) {
    int32_t id;
    std::memcpy(&id, slot + kIdOffset, sizeof id);
    return id;
}

void PutId(unsigned char* slot, int32_t id) { std::memcpy(slot + kIdOffset, &id, sizeof id); }

}  // namespace

bool AppendCameraSlot(std::vector<unsigned char>* list, const unsigned char* record, size_t recordSize) {
    if (!list || !record || recordSize != sizeof(CameraRecord)) return false;
    // A list that is not whole slots is refused before anything is touched.
    if (list->size() % kStoreSlotSize != 0) return false;
    const size_t slots = list->size() / kStoreSlotSize;
    // The slot is zero-filled first, so the bytes after the record stay zero.
    std::vector<unsigned char> slot(kStoreSlotSize, 0);
    std::memcpy(slot.data(), record, recordSize);
    int32_t id = IdAt(slot.data());
    // It starts at -1 and is 64-bit, so highest+1 cannot overflow before the INT32_MAX check.
    int64_t highest = -1;
    bool taken = false;
    for (size_t i = 0; i < slots; ++i) {
        const int32_t other = IdAt(list->data() + i * kStoreSlotSize);
        if (other == id) taken = true;
        if (other > highest) highest = other;
    }
    // Example: ids {9, 2, 4} and a new id 2 give 10; with ids {7, 9}, id 2 is free and is kept.
    if (taken) {
        if (highest >= INT32_MAX) return false;
        id = static_cast<int32_t>(highest + 1);
        PutId(slot.data(), id);
    }
    // This is the only place the list changes, so every false return leaves it intact.
    list->insert(list->end(), slot.begin(), slot.end());
    return true;
}
