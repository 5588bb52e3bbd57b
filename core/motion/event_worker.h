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
// calls nothing more and says faulted()); a fault in any view's call into
// the same library ends this worker's calls too, before its next call. The
// worker holds no lock while the library runs, so a library that ends the
// thread that called it (vanished()) leaves nothing locked behind. Ending a
// worker (Finish) gives a call in progress a bounded time (none at all when
// asked so); a call that does not return by then is left behind with its
// worker and its library: nothing waits for it, the library is never called
// again through that worker and never freed while the call may still run in
// it. Should the call ever return, the worker's thread frees the library and
// the worker itself. A call whose thread was ended in it never returns: its
// library stays loaded and left behind for the rest of the process.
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
        Faulted,     // the library faulted, in this worker or another: it stays loaded
        LeftBehind,  // a call is still in progress: worker and library left to it
        Vanished,    // the thread was ended inside a call: the library stays loaded, left behind
    };

    // Starts the thread for calls into `library` (null: not known, as for a
    // function of the program itself); valid() is false when it could not
    // be started.
    explicit EventWorker(HMODULE library = nullptr);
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
    // A call ended in a fault, here or (for a known library) in another
    // worker; the worker calls nothing more.
    bool faulted() const;
    // The thread was ended inside a call (the library ended it): the call
    // will never return. Cheap while no call is in progress.
    bool vanished() const;
    // Waits until no frame waits and no call is in progress; false after
    // timeoutMs.
    bool WaitIdle(DWORD timeoutMs);

    // Ends the worker (null: nothing) and hands it `module`, the library its
    // calls go into (may be null). Frames still waiting are dropped and no
    // call begins after this. A call in progress that has run for less than
    // graceMs gets graceMs more; one that has run longer already (or any
    // call, with graceMs 0) gets nothing more. The wait handles the messages
    // sent to the calling thread, so capture threads that repaint through it
    // go on meanwhile. Ended, Faulted and Vanished: the worker is gone (the
    // library freed only when Ended). LeftBehind: the worker belongs to its
    // call from now on. A library that faulted anywhere is never freed.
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
    HMODULE library_ = nullptr;  // for the check of other workers' faults
    volatile LONG calling_ = 0;  // also read without the lock (vanished)
    ULONGLONG callStarted_ = 0;
    bool ending_ = false;
    bool faulted_ = false;
    volatile LONG exited_ = 0;  // the thread has left its loop and touches nothing more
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
