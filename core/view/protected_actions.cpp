#include "core/view/protected_actions.h"

#include "core/startup/core_state.h"
#include "core/view/password_dialogs.h"

namespace {

// Host's thread only, as every command.
bool g_granted = false;

}  // namespace

bool ProtectedActionAllowed(HWND owner) {
    // A grant is for the one command that follows it, asked or not.
    const bool granted = g_granted;
    g_granted = false;
    return !g_protected || granted || CheckPassword(owner) == 1;
}

ProtectedActionGrant::ProtectedActionGrant() { g_granted = true; }
ProtectedActionGrant::~ProtectedActionGrant() { g_granted = false; }
