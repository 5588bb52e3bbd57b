// The light grey look of the store's and the password dialogs: statics,
// buttons and the dialog itself on the light grey stock brush.
#pragma once

#include <windows.h>

// Returns the brush for the WM_CTLCOLOR* messages it handles, else 0.
inline INT_PTR LightGreyDialogColor(UINT message, WPARAM wParam) {
    if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN && message != WM_CTLCOLORDLG) return 0;
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(192, 192, 192));
    return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}
