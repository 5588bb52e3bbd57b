// Stand-in until the DVR player is linked: no DVR frame opens. (Apart from
// pending_dvr_player.cpp, whose doubles the recording list's test brings
// itself.)
#include "core/view/view_calls.h"

extern "C" HWND __stdcall PlayDVR(HWND, const char*) { return nullptr; }
