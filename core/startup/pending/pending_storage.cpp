// Stand-in until core/storage is linked: network storage stays off, and the
// "DVR" dialog's advanced button opens no dialog.
#include "core/dvr/dvr_player_link.h"
#include "core/startup/startup_calls.h"

void ReadNASSettings() {}
void OpenAdvanceDialog(HWND) {}
