#include "core/motion/event_worker.h"

#include "core/motion/event_library.h"

#include <chrono>
#include <new>
#include <system_error>
#include <utility>

EventWorker::EventWorker() {
    try {
        thread_ = std::thread([this] { Run(); });
        started_ = true;
    } catch (const std::system_error&) {
        started_ = false;
    }
}

EventWorker::~EventWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        count_ = 0;  // what waits is dropped; a call in progress ends first
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool EventWorker::Queue(EventLibraryProc proc, const CameraRecord& record, const uint8_t* jpeg, size_t length) {
    if (!started_ || !proc || !jpeg || length == 0 || length > 0x7FFFFFFF) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ending_) return false;
        if (count_ == kQueuedFrames) {
            // The library is behind: the oldest waiting frame gives way.
            first_ = (first_ + 1) % kQueuedFrames;
            --count_;
            ++dropped_;
        }
        Job& job = queue_[(first_ + count_) % kQueuedFrames];
        try {
            job.bytes.assign(jpeg, jpeg + length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        job.proc = proc;
        job.record = record;
        ++count_;
    }
    wake_.notify_one();
    return true;
}

long EventWorker::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

long EventWorker::called() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return called_;
}

int EventWorker::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

bool EventWorker::WaitIdle(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count_ == 0 && !calling_; });
}

void EventWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || count_ > 0; });
        if (ending_) break;
        // The frame moves out of the queue; its buffer and the one of the
        // last call change places, so neither is allocated again.
        std::swap(current_, queue_[first_]);
        first_ = (first_ + 1) % kQueuedFrames;
        --count_;
        calling_ = true;
        lock.unlock();
        current_.proc(&current_.record, kEventMotion, current_.bytes.data(), static_cast<int>(current_.bytes.size()));
        lock.lock();
        calling_ = false;
        ++called_;
        idle_.notify_all();
    }
    calling_ = false;
    idle_.notify_all();
}
