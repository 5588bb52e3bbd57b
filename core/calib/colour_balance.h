// Colour balance tables: three balances (cyan-red, magenta-green,
// yellow-blue), brightness and contrast folded into one 256-byte lookup
// table per colour channel, so that the per-pixel work is a table lookup.
// Plain values and buffers only.
#pragma once

#include <cstdint>

// The ranges of the values as the Balance dialog offers them.
constexpr int kBalanceLimit = 128;   // the three balances: -128..128
constexpr int kAdjustLimit = 127;    // brightness and contrast: -127..127

int ClampByte(int value);

// The six transfer tables (shadows, midtones and highlights, each to add
// and to subtract), built once per process; safe from any thread.
void InitColorBalanceTables();

// The three channel curves for the balances.
void BuildBalanceCurves(int cyanRed, int magentaGreen, int yellowBlue, uint8_t* red, uint8_t* green, uint8_t* blue);

// The four tables: `work` gets the brightness and contrast table, which is
// then folded into the channel curves. Values outside the dialog's ranges
// are first clamped into them.
void BuildColorTables(uint8_t* work, int brightness, int contrast, int cyanRed, int magentaGreen, int yellowBlue,
                      uint8_t* red, uint8_t* green, uint8_t* blue);

// A record's five stored values clamped to the dialog's ranges (in the
// record's order: cyan-red, magenta-green, yellow-blue, brightness,
// contrast).
void ClampBalanceValues(int32_t values[5]);

// Passes every pixel of bottom-up 24-bit rows through the channel tables
// (byte 0 blue, 1 green, 2 red), from `source` into `target` (which may be
// the same rows).
void ApplyBalanceTables(const uint8_t* source, uint8_t* target, int width, int height, int stride,
                        const uint8_t* red, const uint8_t* green, const uint8_t* blue);
