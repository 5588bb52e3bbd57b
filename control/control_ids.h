// Identifiers of the browser control: its COM class, type library and
// interfaces, its registry names and the window classes it registers.
#pragma once

#include <windows.h>
#include <ole2.h>

// {3F7C2D58-A461-4E9B-8C25-61D0B7E4F93A}
constexpr GUID kControlClsid = {0x3F7C2D58, 0xA461, 0x4E9B, {0x8C, 0x25, 0x61, 0xD0, 0xB7, 0xE4, 0xF9, 0x3A}};
// {5A90E6C3-17FD-4B28-9D46-E8B3C20F7A59}
constexpr GUID kTypeLibId = {0x5A90E6C3, 0x17FD, 0x4B28, {0x9D, 0x46, 0xE8, 0xB3, 0xC2, 0x0F, 0x7A, 0x59}};
// {8E4A3B16-C05F-47A2-B1D8-9F26E07C5B43}
constexpr GUID kDispatchIid = {0x8E4A3B16, 0xC05F, 0x47A2, {0xB1, 0xD8, 0x9F, 0x26, 0xE0, 0x7C, 0x5B, 0x43}};
// {2B6F91D4-E8A7-4C15-8E3B-07A4D9C61F28}
constexpr GUID kEventsIid = {0x2B6F91D4, 0xE8A7, 0x4C15, {0x8E, 0x3B, 0x07, 0xA4, 0xD9, 0xC6, 0x1F, 0x28}};
// The component categories of controls safe for scripting and for
// initialisation from persistent data.
constexpr GUID kCatidSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
constexpr GUID kCatidSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;
constexpr LCID kTypeLibLocale = 0x0409;

constexpr char kControlProgId[] = "ZENTRI360_003906.Zentri360_003906Ctrl.1";
constexpr char kControlUserType[] = "Zentri360_003906 Control";

// activate when visible, set client site first, inside-out, can't link
// inside, recompose on resize
constexpr DWORD kControlMiscStatus = 0x20191;

// Dispatch ids of the type library.
constexpr DISPID kDispidInputParameter = 1;
constexpr DISPID kDispidOutputParameter = 2;
constexpr DISPID kDispidLoadParameter = 3;
constexpr DISPID kDispidParameterLoaded = 1;

// Persistent properties (object parameters of the page).
constexpr wchar_t kPropConfig[] = L"Config";
constexpr wchar_t kPropSnapshot[] = L"Snapshot";
constexpr wchar_t kPropPort[] = L"Port";
constexpr long kDefaultPort = 80;

// The web build of the core, found beside the control.
constexpr wchar_t kWebCoreFile[] = L"HalvornikWeb_003906.dll";
// Window classes forwarding to the web build's procedures.
constexpr char kLiveClassA[] = "Halvornik Activex Control";
constexpr char kSnapshotClassA[] = "Halvornik Activex Snapshot";
// The control's own window, the parent of those.
constexpr wchar_t kHostClass[] = L"Halvornik Activex Host";

// The snapshot window's message carrying a ".360" file: wParam the byte
// count, lParam the bytes.
constexpr UINT kSnapFrameLoadData = 1027;

// Download caps: a camera file, a snapshot.
constexpr size_t kCameraFileCap = 4000;
constexpr size_t kSnapshotCap = 50000000;

// Registry key of the allow-list of web sites (values: host names), under
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
constexpr char kAllowedSitesKey[] = "Software\\Brenvik\\Zentri360_003906\\AllowedSites";
