// Stand-ins until the DVR player is linked (see core/dvr/dvr_player_link.h):
// the recording list opens nothing in the player and removes nothing from
// its drop-down list.
#include "core/dvr/dvr_player_link.h"

int g_playLoopRunning = 0;

void OpenDVRFile(HWND, const char*, int) {}
void PlayDVRFile(HWND, const char*, int) {}
void RemoveComboFile(DvrFileNode*) {}
