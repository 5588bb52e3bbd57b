// The user's Internet proxy settings, as the camera requests use them.
#pragma once

#include <windows.h>

struct ProxySettings {
    DWORD enable;
    char server[120];
    char override_[200];
};

extern ProxySettings g_proxySettings;

constexpr char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Reads "ProxyEnable", and when it is not 0 "ProxyServer" and
// "ProxyOverride", from root\subkey into out. With the switch 0 the texts
// stay as they were. When the key cannot be opened or a read fails, the
// switch is 0, both texts are empty and the result is 0; else 1.
int ReadProxySettingsFrom(HKEY root, const char* subkey, ProxySettings* out);

// The same for HKEY_CURRENT_USER's Internet settings into g_proxySettings.
int ReadProxySettings();
