/*
 * Remembers whether the one open player was opened under the root password, so that its exports
 * skip a second prompt; each opening resets this memory before any export asks.
 */
#include "core/dvr/dvr_player_guard.h"

#include "core/startup/core_state.h"
#include "core/view/protected_actions.h"

namespace {

// Host's thread only.
bool g_playerUnlocked = false;

}  // namespace

bool PlayerOpeningAllowed(HWND owner) {
    const bool allowed = ProtectedActionAllowed(owner);
    // An opening while "Protected" is off leaves the player locked, so a later export asks once
    // "Protected" is on.
    g_playerUnlocked = allowed && g_protected;
    return allowed;
}

bool PlayerExportAllowed(HWND owner) {
    if (g_playerUnlocked || !g_protected) return true;
    // A password given here unlocks this player for later exports.
    g_playerUnlocked = ProtectedActionAllowed(owner);
    return g_playerUnlocked;
}
