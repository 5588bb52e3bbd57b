// Stand-in until the packs are linked: no pack is made.
#include "core/view/view_calls.h"

int PackSnapshots(ViewContext*, HWND) { return 0; }
