// Stand-in until core/storage is linked: network storage stays off, and the
// "DVR" dialog's advanced button opens no dialog.
#include "core/dvr/dvr_player_link.h"
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

void ReadNASSettings() {}
void OpenAdvanceDialog(HWND) {}

// No log-in into network storage.
extern "C" int __stdcall LogIntoNAS() { return 0; }

// No "Playback" dialog, so no backup copy is selected for a pack.
#include "core/storage/pack_seams.h"
const char* SelectedBackupCopyPath() { return nullptr; }
