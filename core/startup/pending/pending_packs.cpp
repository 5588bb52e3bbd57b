// Stand-in until the packs are linked: no pack is made.
#include "core/view/view_calls.h"

int PackSnapshots(ViewContext*, HWND) { return 0; }

// The player's export makes no pack.
#include "core/dvr/dvr_player_link.h"

void PackSelectedDVRFile(HWND) {}
void PackSelectedBackupFile(HWND) {}
