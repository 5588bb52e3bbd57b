// Compiled once per build and put before every source of a test program:
// googletest, the Windows headers and the standard headers nearly every
// test includes cost seconds per source to read, more than most tests'
// own code takes to compile.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
