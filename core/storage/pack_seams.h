// What packs take from the backup dialogs (core/storage's backup and
// network-storage code).
#pragma once

// The full path of the backup copy selected in the "Playback" dialog, or
// null when the dialog is not open or nothing is selected.
const char* SelectedBackupCopyPath();
