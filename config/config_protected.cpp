#include "config/config_protected.h"

#include <cstdlib>

#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/password_check.h"
#include "core/view/user_data.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"

// The prompt is the shared one (password_check.h), from this library's
// language library.
static_assert(ZCFG_IDC_ROOT_PASSWORD == kPasswordPromptEntry);
static_assert(ZCFG_IDS_WRONG_PASSWORD == kWrongPasswordText);

namespace {

// As the core reads it: a decimal integer, 0 when absent.
bool ProtectedOn() {
    char text[20] = "";
    GetPrivateProfileStringA(kSectionDVR, kKeyProtected, "0", text, sizeof text, kSettingsFile);
    return std::atoi(text) != 0;
}

}  // namespace

bool ConfigActionAllowed(HWND owner) {
    if (!ProtectedOn()) return true;
    // A file that is there but cannot be read whole keeps the prompt
    // locked (UserDataDamaged); a missing one leaves what was read before.
    ReadUserData();
    return AskRootPassword(owner, g_languageLibrary) == 1;
}
