// What the fuzz targets share: a property check that stops the run with a
// finding (libFuzzer keeps the input), and a reader of the input's bytes.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

namespace fuzz {

[[noreturn]] inline void PropertyFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

// A property every input must keep; a failure is a finding like a crash.
#define FUZZ_CHECK(condition)                                                      \
    do {                                                                           \
        if (!(condition)) fuzz::PropertyFailed(#condition, __FILE__, __LINE__);    \
    } while (0)
