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

inline std::string GetKey(const char* section, const char* key) {
    char text[256];
    GetPrivateProfileStringA(section, key, "<absent>", text, sizeof text, "zentrirc.ini");
    return text;
}

}  // namespace zentri_test
