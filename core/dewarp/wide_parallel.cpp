#include "core/dewarp/wide_parallel.h"

#include <windows.h>

#include <algorithm>

namespace {

// Below this many pixels a build is not worth waking the pool for.
constexpr int64_t kMinPixelsForPool = 32768;
// Bands per core, so that cores that finish early take more.
constexpr int kBandsPerCore = 4;

struct Job {
    RowBandFn fn;
    void* context;
    int rows;
    int bands;
    volatile LONG next;
};

void RunBands(Job* job) {
    for (;;) {
        LONG band = InterlockedIncrement(&job->next) - 1;
        if (band >= job->bands) return;
        int first = int(int64_t(job->rows) * band / job->bands);
        int end = int(int64_t(job->rows) * (band + 1) / job->bands);
        job->fn(job->context, first, end);
    }
}

void CALLBACK PoolWorker(PTP_CALLBACK_INSTANCE, void* job, PTP_WORK) { RunBands(static_cast<Job*>(job)); }

int Cores() {
    static const int cores = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return std::clamp(int(info.dwNumberOfProcessors), 1, 64);
    }();
    return cores;
}

}  // namespace

void RunRowBands(int rows, int64_t pixels, RowBandFn fn, void* context) {
    if (rows <= 0) return;
    int cores = Cores();
    PTP_WORK work = nullptr;
    Job job{fn, context, rows, std::min(rows, cores * kBandsPerCore), 0};
    // The pool's worker threads are made once and reused, so a rebuild costs
    // a wake-up, not a thread start. The call waits for every callback, so
    // none outlives the caller's data (or this module's code).
    if (pixels >= kMinPixelsForPool && cores > 1 && job.bands > 1)
        work = CreateThreadpoolWork(PoolWorker, &job, nullptr);
    if (!work) {
        fn(context, 0, rows);
        return;
    }
    for (int i = 1; i < std::min(cores, job.bands); ++i) SubmitThreadpoolWork(work);
    RunBands(&job);
    WaitForThreadpoolWorkCallbacks(work, FALSE);
    CloseThreadpoolWork(work);
}
