// What the library's entry point and the controls share inside QvDib7.
#pragma once

#include <windows.h>

namespace qvdib {

// The preview control's cursor, loaded at attach and destroyed at detach.
extern HCURSOR g_previewCursor;

// Process attach, after the entry point has kept the library's module:
// registers the seven window classes in their order and checks the display
// depth. FALSE fails the library's load (and leaves no class of the library
// registered).
BOOL ControlsProcessAttach();
// Process detach. `unloading` is true when the library is freed while the
// process goes on (the entry's reserved argument is NULL): the classes are
// then unregistered, so the library can be loaded again.
void ControlsProcessDetach(bool unloading);

LRESULT CALLBACK ActivexChildWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DibProgressWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PaintDibWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DibSpinWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PreviewDibWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ShowColorWndProc(HWND, UINT, WPARAM, LPARAM);

// State blocks live in window long 0.
template <typename T>
T* ControlState(HWND window) {
    return reinterpret_cast<T*>(GetWindowLongPtrA(window, 0));
}

// Allocates a zeroed state block for window long 0; false on failure.
template <typename T>
T* NewControlState(HWND window) {
    T* state = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T)));
    if (state) SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}

template <typename T>
void FreeControlState(HWND window) {
    T* state = ControlState<T>(window);
    SetWindowLongPtrA(window, 0, 0);
    if (state) HeapFree(GetProcessHeap(), 0, state);
}

// WM_COMMAND (control id, value) sent to the control's parent.
inline void NotifyParent(HWND window, LPARAM value) {
    SendMessageA(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), value);
}

}  // namespace qvdib

// The gradient preview's procedure (declared by the gradients).
extern "C" LRESULT CALLBACK GradientWndProc(HWND, UINT, WPARAM, LPARAM);
