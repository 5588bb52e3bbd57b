// Keys of "zentrirc.ini" (in the Wine prefix's Windows folder, shared by
// every test of the run): a test that touches it takes RESOURCE_LOCK
// zentrirc and clears the keys it uses before and after.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zentri_test {

class SettingsKeys {
public:
    SettingsKeys(std::initializer_list<std::pair<const char*, const char*>> keys) : keys_(keys) { Clear(); }
    ~SettingsKeys() { Clear(); }

    void Clear() const {
        for (const auto& [section, key] : keys_) WritePrivateProfileStringA(section, key, nullptr, "zentrirc.ini");
    }

private:
    std::vector<std::pair<const char*, const char*>> keys_;
};

inline void SetKey(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, "zentrirc.ini");
}

// The value (at most size - 1 characters), or "<absent>".
inline std::string GetKey(const char* section, const char* key, size_t size = 256) {
    std::string text(size, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key, "<absent>", text.data(), static_cast<DWORD>(size),
                                             "zentrirc.ini");
    text.resize(n);
    return text;
}

}  // namespace zentri_test
