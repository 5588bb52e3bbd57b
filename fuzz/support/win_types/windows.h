// The few Windows types and calls that the capture loops' files name, for
// their native build: handles are opaque, the socket calls go to the
// scripted socket (scripted_socket.cpp), the message and clock calls do
// nothing. Nothing else of Windows is here, on purpose.
#pragma once

#include <cstddef>
#include <cstdint>

#define __stdcall
#define __cdecl
#define MAX_PATH 260
#define PM_REMOVE 1

typedef int BOOL;
typedef long LONG;
typedef unsigned long DWORD;
typedef unsigned long long ULONGLONG;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HMODULE__* HMODULE;
typedef DWORD(__stdcall* LPTHREAD_START_ROUTINE)(void*);
typedef struct tagBITMAPINFOHEADER BITMAPINFOHEADER;
struct MSG {
    HWND hwnd;
    UINT message;
};

inline void* SecureZeroMemory(void* p, size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
    return p;
}
inline ULONGLONG GetTickCount64() { return 0; }
inline void Sleep(DWORD) {}
inline BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return 0; }
inline long DispatchMessageA(const MSG*) { return 0; }
inline BOOL TranslateMessage(const MSG*) { return 0; }
