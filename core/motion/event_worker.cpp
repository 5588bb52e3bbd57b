#include "core/motion/event_worker.h"

#include <new>
#include <utility>

#include "core/motion/event_call_guard.h"
#include "core/motion/event_library.h"

namespace {

// Libraries with a call in progress that its worker was left behind with,
// and how many such calls each has; libraries whose call faulted.
SRWLOCK g_leftLock = SRWLOCK_INIT;
std::vector<std::pair<HMODULE, int>>* g_leftBehind = nullptr;
std::vector<HMODULE>* g_faulted = nullptr;
volatile LONG g_leftCallsReturned = 0;

// A library that is never to be called again is not entered either when
// threads of the process start and end: the system's notices would run its
// code in whatever state its fault or its dead call left it, on threads
// that hold the loader's lock meanwhile. (A library whose run-time needs the
// notices refuses; it stays as it was.)
void StopThreadNotices(HMODULE module) {
    if (module) DisableThreadLibraryCalls(module);
}

void NoteLibraryFaulted(HMODULE module) {
    if (!module) return;
    bool added = false;
    AcquireSRWLockExclusive(&g_leftLock);
    if (!g_faulted) g_faulted = new (std::nothrow) std::vector<HMODULE>;
    if (g_faulted) {
        bool found = false;
        for (HMODULE m : *g_faulted) found = found || m == module;
        if (!found) {
            try {
                g_faulted->push_back(module);
                added = true;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    ReleaseSRWLockExclusive(&g_leftLock);
    if (added) StopThreadNotices(module);
}

void NoteCallLeftBehind(HMODULE module) {
    if (!module) return;
    AcquireSRWLockExclusive(&g_leftLock);
    if (!g_leftBehind) g_leftBehind = new (std::nothrow) std::vector<std::pair<HMODULE, int>>;
    if (g_leftBehind) {
        bool found = false;
        for (auto& entry : *g_leftBehind)
            if (entry.first == module) {
                ++entry.second;
                found = true;
            }
        if (!found) {
            try {
                g_leftBehind->emplace_back(module, 1);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    ReleaseSRWLockExclusive(&g_leftLock);
}

void ForgetCallLeftBehind(HMODULE module) {
    if (!module) return;
    AcquireSRWLockExclusive(&g_leftLock);
    if (g_leftBehind) {
        for (size_t i = 0; i < g_leftBehind->size(); ++i) {
            auto& entry = (*g_leftBehind)[i];
            if (entry.first != module) continue;
            if (--entry.second == 0) g_leftBehind->erase(g_leftBehind->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_leftLock);
}

// Waits for a thread to end, handling the messages sent to this thread
// meanwhile: a capture thread's repaint is sent to the window thread that
// may be the one waiting here.
bool WaitForThreadEnd(HANDLE thread, DWORD timeoutMs) {
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD remaining = now >= until ? 0 : static_cast<DWORD>(until - now);
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, remaining, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// A worker that has left its loop touches nothing of a library's code any
// more: what remains of its thread (its return, the system's notices of its
// end) is waited for this long before its library is freed all the same.
constexpr DWORD kThreadEndWaitMs = 2000;

// Keeps the module this code lives in loaded for good: a thread left
// behind in a library's call comes back into it whenever the call returns.
void PinOwnModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinOwnModule), &self);
}

}  // namespace

LONG EventLibraryCallsReturned() { return InterlockedCompareExchange(&g_leftCallsReturned, 0, 0); }

bool EventLibraryFaulted(HMODULE module) {
    if (!module) return false;
    AcquireSRWLockShared(&g_leftLock);
    bool found = false;
    if (g_faulted)
        for (HMODULE m : *g_faulted) found = found || m == module;
    ReleaseSRWLockShared(&g_leftLock);
    return found;
}

bool EventLibraryCallLeftBehind(HMODULE module) {
    if (!module) return false;
    AcquireSRWLockShared(&g_leftLock);
    bool found = false;
    if (g_leftBehind)
        for (const auto& entry : *g_leftBehind) found = found || entry.first == module;
    ReleaseSRWLockShared(&g_leftLock);
    return found;
}

EventWorker::EventWorker(HMODULE library) : library_(library) {
    DWORD id = 0;
    refs_ = 2;  // the owner's and the thread's
    thread_ = CreateThread(nullptr, 0, &EventWorker::ThreadProc, this, 0, &id);
    if (!thread_) refs_ = 1;
}

void EventWorker::Release() {
    if (InterlockedDecrement(&refs_) == 0) delete this;
}

EventWorker::~EventWorker() {
    if (thread_) CloseHandle(thread_);
}

bool EventWorker::Queue(EventLibraryProc proc, const CameraRecord& record, const uint8_t* jpeg, size_t length) {
    if (!thread_ || !proc || !jpeg || length == 0 || length > 0x7FFFFFFF) return false;
    AcquireSRWLockExclusive(&lock_);
    if (ending_ || faulted_) {
        ReleaseSRWLockExclusive(&lock_);
        return false;
    }
    if (count_ == kQueuedFrames) {
        // The library is behind: the oldest waiting frame gives way.
        first_ = (first_ + 1) % kQueuedFrames;
        --count_;
        ++dropped_;
    }
    Job& job = queue_[(first_ + count_) % kQueuedFrames];
    bool copied = true;
    try {
        job.bytes.assign(jpeg, jpeg + length);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    if (copied) {
        job.proc = proc;
        job.record = record;
        ++count_;
    }
    ReleaseSRWLockExclusive(&lock_);
    if (copied) WakeConditionVariable(&wake_);
    return copied;
}

long EventWorker::dropped() const {
    AcquireSRWLockShared(&lock_);
    const long n = dropped_;
    ReleaseSRWLockShared(&lock_);
    return n;
}

long EventWorker::called() const {
    AcquireSRWLockShared(&lock_);
    const long n = called_;
    ReleaseSRWLockShared(&lock_);
    return n;
}

int EventWorker::waiting() const {
    AcquireSRWLockShared(&lock_);
    const int n = count_;
    ReleaseSRWLockShared(&lock_);
    return n;
}

bool EventWorker::faulted() const {
    AcquireSRWLockShared(&lock_);
    const bool f = faulted_;
    ReleaseSRWLockShared(&lock_);
    return f || EventLibraryFaulted(library_);
}

bool EventWorker::vanished() const {
    if (!thread_ || !InterlockedCompareExchange(const_cast<volatile LONG*>(&calling_), 0, 0)) return false;
    // The lock is not taken: a thread that is gone writes nothing any more,
    // and one ended while it held the lock would never let it go.
    return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0 &&
           !InterlockedCompareExchange(const_cast<volatile LONG*>(&exited_), 0, 0);
}

bool EventWorker::WaitIdle(DWORD timeoutMs) {
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    AcquireSRWLockExclusive(&lock_);
    bool idle = false;
    for (;;) {
        idle = count_ == 0 && !calling_;
        const ULONGLONG now = GetTickCount64();
        if (idle || now >= until) break;
        SleepConditionVariableSRW(&idle_, &lock_, static_cast<DWORD>(until - now), 0);
    }
    ReleaseSRWLockExclusive(&lock_);
    return idle;
}

DWORD WINAPI EventWorker::ThreadProc(LPVOID parameter) {
    static_cast<EventWorker*>(parameter)->Run();
    return 0;
}

void EventWorker::Run() {
    // The calls hold a reference of their own: a library that frees itself
    // in its call (FreeLibraryAndExitThread) takes that one, never the
    // view's, so it stays where it was and is known again by its handle.
    HMODULE held = nullptr;
    const auto within = reinterpret_cast<LPCWSTR>(library_);
    if (library_ && !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, within, &held)) held = nullptr;
    AcquireSRWLockExclusive(&lock_);
    for (;;) {
        while (!ending_ && count_ == 0) SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
        if (ending_) break;
        // The frame moves out of the queue; its buffer and the one of the
        // last call change places, so neither is allocated again.
        std::swap(current_, queue_[first_]);
        first_ = (first_ + 1) % kQueuedFrames;
        --count_;
        InterlockedExchange(&calling_, 1);
        callStarted_ = GetTickCount64();
        ReleaseSRWLockExclusive(&lock_);
        // No lock is held while the library runs. One that faulted in
        // another view's call is not entered again from here either.
        const bool faultedElsewhere = EventLibraryFaulted(library_);
        const uint32_t fault =
            faultedElsewhere ? 0
                             : CallEventLibraryGuarded(current_.proc, &current_.record, kEventMotion,
                                                       current_.bytes.data(), static_cast<int>(current_.bytes.size()));
        // Whatever state the library is in, it is never entered again, by
        // this view or any other, however the views are made anew: said at
        // once, before the next call of any worker.
        if (fault) NoteLibraryFaulted(library_);
        AcquireSRWLockExclusive(&lock_);
        InterlockedExchange(&calling_, 0);
        if (!faultedElsewhere) ++called_;
        if (fault || faultedElsewhere) {
            faulted_ = true;
            ending_ = true;
            count_ = 0;
        }
        WakeAllConditionVariable(&idle_);
    }
    InterlockedExchange(&calling_, 0);
    InterlockedExchange(&exited_, 1);
    const bool abandoned = abandoned_;
    HMODULE module = module_;
    const bool faulted = faulted_ || EventLibraryFaulted(module);
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&idle_);
    // The owner's reference (or the one this thread was left with) outlives
    // this one, so this never unloads the library.
    if (held) FreeLibrary(held);
    if (abandoned) {
        // Left behind in a call that has now returned (or faulted): nobody
        // waits for this thread, which frees what it was left with.
        ForgetCallLeftBehind(module);
        if (module && !faulted) FreeLibrary(module);
        // Views that found the library in this call may take it again.
        InterlockedIncrement(&g_leftCallsReturned);
    }
    Release();
}

EventWorker::End EventWorker::Finish(EventWorker* worker, HMODULE module, DWORD graceMs) {
    if (!worker || !worker->thread_) {
        if (worker) worker->Release();
        // A library that faulted is left loaded: its detach code is no more
        // to be trusted than the call was.
        if (EventLibraryFaulted(module)) return End::Faulted;
        if (module) FreeLibrary(module);
        return End::Ended;
    }
    HANDLE thread = worker->thread_;
    bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    if (!ended) {
        // An idle worker only has to wake up and leave: it calls nothing
        // more once it sees the end.
        DWORD waitMs = kThreadEndWaitMs;
        AcquireSRWLockExclusive(&worker->lock_);
        worker->ending_ = true;
        worker->count_ = 0;  // what waits is dropped
        if (worker->calling_) {
            const ULONGLONG running = GetTickCount64() - worker->callStarted_;
            // A call that has had its time already is not waited for again.
            waitMs = running >= graceMs ? 0 : graceMs;
        }
        ReleaseSRWLockExclusive(&worker->lock_);
        WakeAllConditionVariable(&worker->wake_);
        ended = WaitForThreadEnd(thread, waitMs);
    }
    if (!ended) {
        AcquireSRWLockExclusive(&worker->lock_);
        // The call may have returned just now: then the thread is past the
        // point where it could still call or touch anything but itself.
        if (!worker->exited_) {
            worker->abandoned_ = true;
            worker->module_ = module;
            NoteCallLeftBehind(module);
            PinOwnModule();
        }
        const bool abandoned = worker->abandoned_;
        ReleaseSRWLockExclusive(&worker->lock_);
        if (abandoned) {
            worker->Release();
            return EventLibraryFaulted(module) ? End::Faulted : End::LeftBehind;
        }
        // It has left its loop: only its return remains, and it touches
        // nothing of the library's.
        WaitForThreadEnd(thread, kThreadEndWaitMs);
    } else if (!worker->exited_) {
        // Gone without leaving its loop: the library ended the thread in
        // its call (ExitThread, TerminateThread, FreeLibraryAndExitThread).
        // The call never returns: left behind for good, the library kept as
        // it is (it may hold the state of its dead call, and may already
        // have dropped a reference itself), never freed nor loaded anew.
        // The thread's own reference to the worker goes with it.
        NoteCallLeftBehind(module);
        StopThreadNotices(module);
        const bool faulted = EventLibraryFaulted(module);
        worker->Release();
        worker->Release();
        return faulted ? End::Faulted : End::Vanished;
    }
    const bool faulted = worker->faulted();
    worker->Release();
    if (faulted) NoteLibraryFaulted(module);
    if (module && !faulted) FreeLibrary(module);
    return faulted ? End::Faulted : End::Ended;
}
