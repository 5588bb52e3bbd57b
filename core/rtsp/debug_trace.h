// The debug trace of the RTSP capture: texts sent with WM_SETTEXT (wParam
// the process id, UTF-16, at most 511 characters) to a debug viewer window
// of class "Zentri-DbgView" titled "DbgView", or to any window titled
// "DbgView".
//
// Off unless "zentrirc.ini" [Panorama] "DebugTrace" is 1 when the first RTSP
// capture of the process starts: a window that merely carries the title
// gets nothing otherwise. A trace never carries an
// account: callers pass addresses without one, and any "scheme://a:b@" part
// is masked before sending all the same.
#pragma once

#include <cstddef>

constexpr char kKeyDebugTrace[] = "DebugTrace";

// Reads the switch once per process (every RTSP capture start asks).
void ReadDebugTraceSetting();
// Sets it instead (the setting is then not read).
void SetDebugTraceEnabled(bool on);
bool DebugTraceEnabled();

// printf-style; returns 1. Without the switch or a viewer it costs a test
// (and a window look-up).
int DebugViewTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies text into out (cut to outSize - 1 characters, terminated) with the
// account of every "scheme://account@" replaced by "***". Returns the
// length written.
size_t MaskTraceAccounts(const char* text, char* out, size_t outSize);
