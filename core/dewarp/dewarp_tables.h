// Process-wide tables of the dewarping, shared by every view: built once at
// library start-up and read-only afterwards, so renderers on any thread read
// them without a lock.
#pragma once

#include <cstdint>

// Blend weights run 0..256 in 1/256 steps (the two weights of an axis sum to
// exactly 256), so the product table has 257 rows: entry [w][v] = w * v.
constexpr int kBlendWeightOne = 256;
using ProductRow = int32_t[256];

// Builds both tables (once; later calls return at once). Returns 0.
int InitDewarpTables();
// Called by every engine construction; the tables are already built then and
// are not written again.
void InitProductTable();

const ProductRow* DewarpProductTable();  // [257][256]
const double* DewarpAtanTable();         // [4097]: atan(t / (1 - t)), t = k / 4096

// The angle of (x, y) in radians through the global arctangent table:
// (0, 0) gives -pi/2. The table index is an integer division truncating
// toward zero, done in 64 bits.
double FastAtan2(int64_t y, int64_t x);
