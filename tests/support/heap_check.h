// The system's own heap checking, for tests that look for writes into freed
// memory. A test program named in the Wine prefix's settings (cmake/wine-run:
// "GlobalFlag" of its image) runs with free checking: freed blocks are filled
// with a pattern, and a heap whose freed block was written no longer
// validates (the C run time's heap as well as the process heap).
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstring>

namespace zentri_test {

// The process was started with heap free checking (FLG_HEAP_ENABLE_FREE_CHECK
// in the process's global flags).
inline bool HeapFreeCheckingOn() {
    constexpr uint32_t kFreeCheck = 0x20;
#ifdef _WIN64
    constexpr size_t kGlobalFlagOffset = 0xBC;
#else
    constexpr size_t kGlobalFlagOffset = 0x68;
#endif
    const auto* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    uint32_t flags = 0;
    std::memcpy(&flags, peb + kGlobalFlagOffset, sizeof flags);
    return (flags & kFreeCheck) != 0;
}

// Every heap of the process validates: no freed block was written since it
// was freed, no block was written past its end.
inline bool AllHeapsValid() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    if (count == 0 || count > 256) return false;
    for (DWORD i = 0; i < count; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    return true;
}

}  // namespace zentri_test
