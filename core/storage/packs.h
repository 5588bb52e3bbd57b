// Packs: self-extracting programs that carry one recording or one snapshot
// together with its player, built by the zip command and makesfx. A pack
// is assembled in a fresh work folder of its own under the temporary
// folder: the program files are copied there from the module folder, the
// recording or picture and its list file beside them; nothing in the module
// folder is written or deleted. The finished program reaches the chosen
// name whole or not at all: it is put beside it under a name of its own,
// compared with what the tools built, and renamed over it in one step; a
// failure (a full disk) removes the part, keeps a file of the chosen name
// as it was and says which file failed and why. The tools run in a job that
// ends them with the process that started them, and a work folder or a
// part left by a pack whose process has gone is cleared by the next pack
// (core/storage/part_files.h); a running pack's never is. Every failure
// is said with the file it concerned and why: what the system said, a
// drive without room, or the tool that failed or wrote nothing. A name
// chosen in the save dialog that is too long for the pack, or at which a
// folder lies, is said to be so, and the dialog opens again.
//
// The copies and the tools run on a thread of their own while the window
// thread goes on with its messages: every window answers and paints, a
// player keeps playing. The window the operator works in (the list the
// export was chosen from) and the windows it belongs to take no input
// meanwhile; a pack that takes more than a moment shows its progress over
// that window, with a cancel (Esc) that ends the running tool and leaves
// the chosen file as it was. Afterwards that window is in front again.
#pragma once

#include <winsock2.h>  // before windows.h, as the view context needs it
#include <windows.h>

#include <cstdint>
#include <string>

struct ViewContext;

// One file of the pack being built.
struct PackingListEntry {
    char path[260];              // name inside the work folder
    int32_t deleteAfterPacking;  // 1: a file of the work folder, deleted afterwards
};
static_assert(sizeof(PackingListEntry) == 264, "PackingListEntry layout");
constexpr int kMaxPackEntries = 16;
extern PackingListEntry g_packEntries[kMaxPackEntries];
extern int g_packEntryCount;

// The recording that PackDVRFile packs (a full path).
extern char g_packSourcePath[MAX_PATH];

// Builds a DVR pack of g_packSourcePath: 1 when the pack was written, 0
// when the dialog or the pack was cancelled, packing failed or another
// pack is being made (reports nothing).
int PackDVRFile(HWND owner);
// Builds a snapshot pack of the window's picture and reports the outcome
// over owner (nothing after a cancelled dialog). 1 when written; 0 also
// when "Protected" is on and the root password was not given.
int PackSnapshots(ViewContext* view, HWND owner);
// The export command of the DVR player: packs the current recording of the
// "DVRFile" dialog, or the backup copy selected in the "Playback" dialog,
// and reports the outcome.
void PackSelectedDVRFile(HWND owner);
void PackSelectedBackupFile(HWND owner);
// True when the last pack ended at its save dialog or was cancelled while
// it was made.
bool LastPackCancelled();
// Which file the last pack failed on and why, as its report says it after
// "Export failed.", for a program's own output; "" when
// nothing is known.
std::string LastPackFailure();

// The save dialog of packs, titled for a DVR pack or a snapshot pack; the
// chosen path (a static buffer) or null when cancelled. A name the pack
// cannot be written under (too long for its part or its work files, or a
// folder at the program's name) is refused with a message over owner, and
// the dialog opens again with it. A file at the program's name that the
// dialog did not ask about (the name typed has another extension) is
// asked about over owner: No opens the dialog again, Cancel ends.
const char* ChoosePackFileName(HWND owner, bool snapshot);
// Replaces the save dialog (tests); null restores it.
typedef const char* (*PackFileChooser)(HWND owner);
void SetPackFileChooser(PackFileChooser chooser);

// Enters one file: copied from source into the work folder under name. 1
// when entered; a file that cannot be copied is left out (0).
int AddPackFile(const char* source, const char* name);
// Copies source into the work folder as name with 64-bit sizes. 0 when
// the name is taken there already, or reading or writing fails; a partly
// written copy is deleted.
int CopyPackFile(const char* source, const char* name);
// Names of the pack from the chosen path, under the current work folder.
void SetPackNames(const char* chosenPath);
// Runs the zip command and makesfx in the work folder. 1 when both ended
// with exit code 0 and each left its output.
int RunPackTools(int snapshot);
// Deletes the work folder with everything in it.
void DeletePackTempFiles();

// Starts a module-folder program (its command line as given, the program
// named by full path so no other program of that name can answer), in
// folder, with the show state; waits for its end (a pack cancelled
// meanwhile ends it). 1 when it ran, with its exit code; 0 when it could
// not be started (the thread's last error then says why).
int RunAndWait(const char* program, const char* commandLine, const char* folder, int showState, DWORD* exitCode);

// Runs the pack tools; tests record the command lines through their own.
class PackProcessRunner {
public:
    virtual ~PackProcessRunner() = default;
    // As RunAndWait.
    virtual int Run(const char* program, const char* commandLine, const char* folder, int showState, DWORD* exitCode) = 0;
};
PackProcessRunner* DefaultPackProcessRunner();
// Replaces the runner (tests); null restores the default.
void SetPackProcessRunner(PackProcessRunner* runner);

// The last pack's names and work folder (the folder is gone once the pack
// has ended).
const std::string& PackWorkFolder();
const std::string& PackZipPath();
const std::string& PackProgramPath();
const std::string& PackBuildPath();
