// The five numbers of a stored window placement (x, y, width, height and a
// maximised flag) as the core and the desktop programs write them: decimal
// integers separated by blanks and commas. Each writer checks the values
// against its own rules; reading them is shared. No Windows headers, so the
// parsing can be fuzzed natively.
#pragma once

#include <cstddef>

// Reads up to `max` integers from `text`, splitting at blanks and commas;
// a token that is not a number counts as 0, as atoi reads it. Returns how
// many were read (0 for a null text).
int ReadPlacementNumbers(const char* text, int* values, int max);
