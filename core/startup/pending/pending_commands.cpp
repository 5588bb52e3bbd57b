// Stand-ins until the view commands and the context menu are linked: the
// commands get the default handling and the frame menu keeps its state.
#include "core/view/view_calls.h"

bool HandleViewCommand(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
void UpdateViewMenu(HMENU) {}
