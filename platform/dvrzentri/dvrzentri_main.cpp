// DVRZentri.exe: the player that a DVR pack starts once extracted (it ships
// outside the suite; this is its stand-in). It reads the recording's name
// from "ZentriDVR.dvr" beside it (a plain file name, at most a path's
// length) and plays that recording in the core's DVR player.
#include <windows.h>

#include <string>

#include "platform/brenvikzip/zip_format.h"

// The core's player, taken by name: a core without it plays nothing.
typedef HWND(__stdcall* PlayDVRFunction)(HWND owner, const char* path);
constexpr char kCoreLibrary[] = "Halvornik_003906.DLL";

namespace {

constexpr char kListFile[] = "ZentriDVR.dvr";
// The player's own text for a recording that does not open.
constexpr char kOpenFailedText[] = "DVR file open failed !";

int Fail(const char* text) {
    MessageBoxA(nullptr, text, "DVR Player", MB_OK | MB_ICONERROR);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return Fail("The player's folder cannot be found.");
    std::string folder(self);
    folder.erase(folder.find_last_of('\\') + 1);

    HANDLE list = CreateFileA((folder + kListFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (list == INVALID_HANDLE_VALUE) return Fail("This pack holds no recording list (ZentriDVR.dvr).");
    char name[MAX_PATH] = "";
    DWORD got = 0;
    if (!ReadFile(list, name, sizeof name - 1, &got, nullptr)) got = 0;
    CloseHandle(list);
    name[got] = '\0';
    std::string recording(name);
    while (!recording.empty() && (recording.back() == '\r' || recording.back() == '\n' || recording.back() == ' '))
        recording.pop_back();
    if (!zipfmt::IsPlainFileName(recording)) return Fail("The recording list names no recording of this pack.");
    const std::string path = folder + recording;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail("The packed recording is missing.");
    // The core beside the player, by full path (never from the search path).
    HMODULE core = LoadLibraryA((folder + kCoreLibrary).c_str());
    const auto play = core ? reinterpret_cast<PlayDVRFunction>(reinterpret_cast<void*>(GetProcAddress(core, "PlayDVR"))) : nullptr;
    if (!play) return Fail("The core library of this pack has no DVR player.");
    // PlayDVR returns once its frame is closed. A frame still open on its
    // return played nothing: the recording did not open. Its failure text
    // stays on the screen until the operator has read it, and the program
    // ends with an error.
    HWND frame = play(nullptr, path.c_str());
    if (frame && IsWindow(frame)) {
        const std::string text = std::string(kOpenFailedText) + "\r\n\r\n" + path;
        MessageBoxA(frame, text.c_str(), "DVR Player", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        if (IsWindow(frame)) DestroyWindow(frame);
        FreeLibrary(core);
        return 2;
    }
    FreeLibrary(core);
    return 0;
}
