// The thread that calls a view's event library. The capture thread only
// queues a motion frame (a copy of its bytes and of the record) and goes on
// showing and recording; the worker calls the library with the frames in the
// order they were queued, one call at a time from this one thread, so a
// library that is not thread-safe is never entered twice.
//
// The queue holds a few frames. When the library falls behind, the oldest
// frame waiting is dropped to make room for the new one (the recording has
// its own copy) and counted. The frame buffers are reused from call to call.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/view/view_context.h"

class EventWorker {
public:
    // Frames that may wait for the library besides the one in its call.
    static constexpr int kQueuedFrames = 4;

    // Starts the thread; valid() is false when it could not be started.
    EventWorker();
    // Drops the frames still waiting, waits for the call in progress and
    // ends the thread.
    ~EventWorker();
    EventWorker(const EventWorker&) = delete;
    EventWorker& operator=(const EventWorker&) = delete;

    bool valid() const { return started_; }

    // Queues a call of proc with a copy of the record and of the bytes,
    // dropping the oldest waiting frame when the queue is full. False when
    // nothing was queued (no thread, no function, or memory ran out).
    bool Queue(EventLibraryProc proc, const CameraRecord& record, const uint8_t* jpeg, size_t length);

    // Frames dropped so far, and calls made so far.
    long dropped() const;
    long called() const;
    // Frames waiting now (not the one in its call).
    int waiting() const;
    // Waits until no frame waits and no call is in progress; false after
    // timeoutMs.
    bool WaitIdle(DWORD timeoutMs);

private:
    struct Job {
        EventLibraryProc proc = nullptr;
        CameraRecord record{};
        std::vector<uint8_t> bytes;
    };

    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a frame was queued, or the end
    std::condition_variable idle_;  // a call ended
    Job queue_[kQueuedFrames];
    int first_ = 0;
    int count_ = 0;
    Job current_;  // the frame of the call in progress (its buffer reused)
    bool calling_ = false;
    bool ending_ = false;
    long dropped_ = 0;
    long called_ = 0;
    bool started_ = false;
    std::thread thread_;
};
