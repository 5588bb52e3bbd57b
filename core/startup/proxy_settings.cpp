/*
 * Fills ProxySettings from the three named values of a registry key. ReadProxySettings points this
 * at the current user's Internet settings and stores the result in g_proxySettings.
 */
#include "core/startup/proxy_settings.h"

ProxySettings g_proxySettings = {};

namespace {

// A registry string may be stored without its terminator; the text is cut
// to the buffer and always terminated.
bool ReadText(HKEY key, const char* name, char* out, DWORD outSize) {
    // One byte is held back for the terminator, so outSize must be at least 1.
    DWORD size = outSize - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    out[size < outSize ? size : outSize - 1] = '\0';
    return true;
}

}  // namespace

int ReadProxySettingsFrom(HKEY root, const char* subkey, ProxySettings* out) {
    HKEY key;
    if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        *out = ProxySettings{};
        return 0;
    }
    DWORD enable = 0;
    DWORD size = sizeof enable;
    DWORD type = 0;
    // ProxyEnable must hold exactly a DWORD's bytes, and its type is not checked.
    bool ok = RegQueryValueExA(key, "ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enable), &size) ==
                  ERROR_SUCCESS && size == sizeof enable;
    if (ok && enable == 0) {
        RegCloseKey(key);
        out->enable = 0;
        return 1;
    }
    // The texts are read into a local copy, so out is either replaced whole or cleared, never left
    // half-read.
    ProxySettings read = {};
    read.enable = enable;
    ok = ok && ReadText(key, "ProxyServer", read.server, sizeof read.server) &&
         ReadText(key, "ProxyOverride", read.override_, sizeof read.override_);
    RegCloseKey(key);
    *out = ok ? read : ProxySettings{};
    return ok ? 1 : 0;
}

int ReadProxySettings() { return ReadProxySettingsFrom(HKEY_CURRENT_USER, kInternetSettingsKey, &g_proxySettings); }
