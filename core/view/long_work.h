// Long work asked for on the window thread (copying recordings, the pack
// tools) runs on a thread of its own, while the window thread goes on
// dispatching its messages: every window of the thread answers, paints
// and takes its input meanwhile, live views keep moving and a player
// keeps playing. The caller keeps the windows that must not be used
// meanwhile disabled, and shows the work's progress from `tick`.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

// Runs work() on a thread of its own and returns once it has ended.
// Meanwhile the calling thread dispatches its messages (the keys of the
// active dialog through IsDialogMessage), runs tick() about every 50 ms
// and takes the background step when it is due. A WM_QUIT that arrives
// meanwhile is held back and posted again once the work has ended; the
// result is true when one came (the work should then be asked to end).
// When no thread can be started the work runs on the calling thread.
bool RunLongWork(const std::function<void()>& work, const std::function<void(bool quitAsked)>& tick);

// A step that the window thread's own loop takes between its messages
// (the player's playback): while a long work runs, its pump takes it.
// The step returns how many milliseconds to wait before the next one. Set
// by the loop that owns it for as long as it runs; null clears it.
typedef uint32_t (*BackgroundStep)(void* data);
void SetBackgroundStep(BackgroundStep step, void* data);
