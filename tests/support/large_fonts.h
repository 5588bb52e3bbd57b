// Large fonts for the programs a test starts: the display's dots per inch
// ("LogPixels" of the user's desktop settings: 120 or 144 where Windows
// offers 125 % and 150 %), as an operator sets them, put back as they
// were when the test ends, also when it fails. A program reads them when
// it starts, so the test's own process keeps its own; each test that shows
// windows has a Wine environment (its own settings) of its own, so no
// other test sees the change.
#pragma once

#include <windows.h>

namespace zentri_test {

class LargeFonts {
public:
    explicit LargeFonts(DWORD dpi) {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = sizeof before_, type = 0;
        had_ = RegQueryValueExA(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&before_), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
        ok_ = RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
              ERROR_SUCCESS;
    }
    ~LargeFonts() {
        if (!key_) return;
        if (had_) {
            RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before_), sizeof before_);
        } else {
            RegDeleteValueA(key_, kValue);
        }
        RegCloseKey(key_);
    }
    LargeFonts(const LargeFonts&) = delete;
    LargeFonts& operator=(const LargeFonts&) = delete;

    bool ok() const { return ok_; }

private:
    static constexpr char kKey[] = "Control Panel\\Desktop";
    static constexpr char kValue[] = "LogPixels";
    HKEY key_ = nullptr;
    DWORD before_ = 0;
    bool had_ = false;
    bool ok_ = false;
};

}  // namespace zentri_test
