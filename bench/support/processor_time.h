#pragma once
// Processor time (kernel and user) for the benches: on a busy machine the
// wall clock also counts the time other programs had the processor.
#include <windows.h>

#include <cstdint>

inline double FileTimeSeconds(const FILETIME& t) {
    return static_cast<double>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
}

// A thread's processor time so far, in seconds; 0 when it cannot be read.
inline double ThreadSeconds(HANDLE thread = GetCurrentThread()) {
    FILETIME created, ended, kernel, user;
    return GetThreadTimes(thread, &created, &ended, &kernel, &user) ? FileTimeSeconds(kernel) + FileTimeSeconds(user)
                                                                    : 0.0;
}

// This process's processor time so far, in seconds; 0 when it cannot be read.
inline double ProcessSeconds() {
    FILETIME created, ended, kernel, user;
    return GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)
               ? FileTimeSeconds(kernel) + FileTimeSeconds(user)
               : 0.0;
}

// This thread's processor time per call of fn, averaged over `calls` calls.
template <typename Fn>
double SecondsPerCall(int calls, Fn&& fn) {
    const double t0 = ThreadSeconds();
    for (int i = 0; i < calls; ++i) fn();
    return (ThreadSeconds() - t0) / calls;
}
