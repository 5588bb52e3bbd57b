// The few Windows types, calls and error codes that the capture loops' and
// the recorder's files name, for their native build: handles are opaque,
// the socket calls go to the scripted socket (scripted_socket.cpp), the
// message and clock calls do nothing. Nothing else of Windows is here, on
// purpose.
#pragma once

#include <cstddef>
#include <cstdint>

#define __stdcall
#define __cdecl
#define MAX_PATH 260
#define PM_REMOVE 1

// The error codes the recorder tells when the system says nothing.
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_FILE_EXISTS 80L
#define ERROR_OPEN_FAILED 110L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_FILE_CORRUPT 1392L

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
