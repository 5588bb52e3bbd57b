// "Protected" and the DVR player: every opening of the player (PlayDVR,
// DVRManagement, BackupPlay) asks for the root password first while it is
// on, and so does an export of a recording into a pack from a player that
// was opened while it was off.
#pragma once

#include <windows.h>

// ProtectedActionAllowed for an opening of the player; remembers whether
// the player that opens now was opened under the root password ("Protected"
// on and given), for PlayerExportAllowed. Only one player exists at a time.
bool PlayerOpeningAllowed(HWND owner);

// The player's export into a pack: at once in a player opened under the
// root password, else ProtectedActionAllowed.
bool PlayerExportAllowed(HWND owner);
