// The thread that calls a view's event library. The capture thread only
// queues a motion frame (a copy of its bytes and of the record) and goes on
// showing and recording; the worker calls the library with the frames in the
// order they were queued, one call at a time from this one thread, so a
// library that is not thread-safe is never entered twice by one view.
//
// The queue holds a few frames. When the library falls behind, the oldest
// frame waiting is dropped to make room for the new one (the recording has
// its own copy) and counted. The frame buffers are reused from call to call.
//
// Foreign code never holds the view: every call runs under the guard of
// core/motion/event_call_guard.h, and a fault in it ends the worker (it
// calls nothing more and says faulted()). Ending a worker (Finish) gives a
// call in progress a bounded time; a call that does not return by then is
// left behind with its worker and its library: nothing waits for it, the
// library is never called again through that worker and never freed while
// the call may still run in it. Should the call ever return, the worker's
// thread frees the library and the worker itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/view/view_context.h"

class EventWorker {
public:
    // Frames that may wait for the library besides the one in its call.
    static constexpr int kQueuedFrames = 4;

    // How Finish ended the worker.
    enum class End {
        Ended,       // the thread has ended; the library was freed
        Faulted,     // a call faulted: the thread has ended, the library stays loaded
        LeftBehind,  // a call is still in progress: worker and library left to it
    };

    // Starts the thread; valid() is false when it could not be started.
    EventWorker();
    EventWorker(const EventWorker&) = delete;
    EventWorker& operator=(const EventWorker&) = delete;

    bool valid() const { return thread_ != nullptr; }

    // Queues a call of proc with a copy of the record and of the bytes,
    // dropping the oldest waiting frame when the queue is full. False when
    // nothing was queued (no thread, no function, a fault, or memory ran
    // out).
    bool Queue(EventLibraryProc proc, const CameraRecord& record, const uint8_t* jpeg, size_t length);

    // Frames dropped so far, and calls made so far (a call that faulted
    // counts).
    long dropped() const;
    long called() const;
    // Frames waiting now (not the one in its call).
    int waiting() const;
    // A call ended in a fault; the worker calls nothing more.
    bool faulted() const;
    // Waits until no frame waits and no call is in progress; false after
    // timeoutMs.
    bool WaitIdle(DWORD timeoutMs);

    // Ends the worker (null: nothing) and hands it `module`, the library its
    // calls go into (may be null). Frames still waiting are dropped and no
    // call begins after this. A call in progress that has run for less than
    // graceMs gets graceMs more; one that has run longer already gets
    // nothing more. The wait handles the messages sent to the calling
    // thread, so capture threads that repaint through it go on meanwhile.
    // Ended and Faulted: the worker is gone (the library freed unless a call
    // faulted in it). LeftBehind: the worker belongs to its call from now
    // on.
    static End Finish(EventWorker* worker, HMODULE module, DWORD graceMs);

private:
    ~EventWorker();
    // The worker is shared by its owner and its thread; the last to let go
    // deletes it.
    void Release();

    struct Job {
        EventLibraryProc proc = nullptr;
        CameraRecord record{};
        std::vector<uint8_t> bytes;
    };

    static DWORD WINAPI ThreadProc(LPVOID parameter);
    void Run();

    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;  // a frame was queued, or the end
    CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;  // a call ended
    Job queue_[kQueuedFrames];
    int first_ = 0;
    int count_ = 0;
    Job current_;  // the frame of the call in progress (its buffer reused)
    bool calling_ = false;
    ULONGLONG callStarted_ = 0;
    bool ending_ = false;
    bool faulted_ = false;
    bool exited_ = false;     // the thread has left its loop and touches nothing more
    bool abandoned_ = false;  // nobody waits for the thread: it frees module_ and the worker
    HMODULE module_ = nullptr;
    long dropped_ = 0;
    long called_ = 0;
    HANDLE thread_ = nullptr;
    volatile LONG refs_ = 1;
};

// True while a call into this library that its worker was left behind with
// has not returned: the library must not be called again meanwhile.
bool EventLibraryCallLeftBehind(HMODULE module);

// Counts the calls that returned (or faulted) after their worker was left
// behind with them: a view that found its library still in such a call
// tries it again once the count has moved.
LONG EventLibraryCallsReturned();

// True when a call into this library has faulted in this process: whatever
// state it is in, it is never entered again until the process ends. A
// library that faulted stays loaded, so its handle names it for good.
bool EventLibraryFaulted(HMODULE module);
