// Keeps Wine's desktop up for a whole test run. The desktop process closes
// a few seconds after the last program attached to it ends, and the next
// program to make a window, DC or message box then waits seconds for a new
// one. This program stays attached (one hidden window) until the run's
// wineserver is stopped.
// Once its window is made, it creates the file ZENTRI_DESKTOP_READY names:
// the test runner starts no test before the desktop is up.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "Zentri Test Desktop Keeper";
    if (!RegisterClassA(&wc)) return 1;
    // A program waits only seconds for a starting desktop: on a busy
    // machine the first window may fail while it comes up.
    HWND window = nullptr;
    for (int attempt = 0; attempt < 60 && !window; ++attempt) {
        window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                                 nullptr);
        if (!window) Sleep(1000);
    }
    if (!window) return 1;
    wchar_t ready[1024];
    const DWORD length = GetEnvironmentVariableW(L"ZENTRI_DESKTOP_READY", ready, ARRAYSIZE(ready));
    if (length > 0 && length < ARRAYSIZE(ready)) {
        HANDLE file = CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
