// Stand-ins until view navigation is linked: no sub-view is hit, nothing
// moves or zooms, and keys and mouse messages get the default handling.
#include "core/view/view_calls.h"

int HitTestSubView(HWND, ViewContext*, POINT) { return -1; }
extern "C" int __stdcall MYZENTRIMoveViewPosition(ViewContext*, int command, int, double) { return command; }
extern "C" int __stdcall MYZENTRIZoom(ViewContext*, int, int, int) { return 0; }
bool HandleViewInput(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
