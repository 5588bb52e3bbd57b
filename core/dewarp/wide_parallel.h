// Sharing the rows of a map build among the cores: the rows are cut into
// bands that the process's thread pool and the calling thread take in turn.
// Returns when every band is done. Small builds, and a pool that cannot take
// work, run on the calling thread alone.
#pragma once

#include <cstdint>

typedef void (*RowBandFn)(void* context, int firstRow, int endRow);

void RunRowBands(int rows, int64_t pixels, RowBandFn fn, void* context);

template <class Fn>
void ForRowBands(int rows, int64_t pixels, const Fn& fn) {
    RunRowBands(
        rows, pixels, [](void* context, int first, int end) { (*static_cast<const Fn*>(context))(first, end); },
        const_cast<Fn*>(&fn));
}
