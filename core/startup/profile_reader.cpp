// A second process that reads a profile file through the profile
// functions, for the tests of the file's writer:
//   profile_reader FILE SECTION KEY READY GO OUT
// reads the key (the profile functions now hold the file), sets the event
// READY, waits (at most 60 s) for the event GO, reads the key again and
// writes both values, one a line, to OUT.
#include <windows.h>

#include <string>

namespace {

std::string Read(const char* file, const char* section, const char* key) {
    char text[256];
    const DWORD n = GetPrivateProfileStringA(section, key, "<absent>", text, sizeof text, file);
    return std::string(text, n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
    if (!ready || !go) return 3;
    std::string said = Read(argv[1], argv[2], argv[3]) + "\n";
    SetEvent(ready);
    if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 4;
    said += Read(argv[1], argv[2], argv[3]) + "\n";
    HANDLE out = CreateFileA(argv[6], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 5;
    DWORD wrote = 0;
    const bool ok = WriteFile(out, said.data(), static_cast<DWORD>(said.size()), &wrote, nullptr) && wrote == said.size();
    return CloseHandle(out) && ok ? 0 : 6;
}
