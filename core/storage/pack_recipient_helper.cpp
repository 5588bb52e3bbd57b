// The two Windows sides of the test that hands a DVR pack to a machine
// without recordings (core/storage/pack_recipient_test.py drives them):
//
//   pack_recipient_helper record EXCHANGE
//       records the loopback camera through a live view of the core into a
//       recording folder of its own, keeps the recorded frames as
//       EXCHANGE\frames\NNN.jpg and packs the recording with the real zip
//       command and makesfx into EXCHANGE\gate.exe;
//   pack_recipient_helper check EXCHANGE PLAYER
//       on the recipient's desktop: finds the DVR frame of the player
//       program PLAYER (the extracted "DVRZentri.exe", by full path), waits
//       until the screen shows one of the recorded frames in its player
//       window and its list holds the packed recording alone, then closes
//       it and waits for the program to end.
//   pack_recipient_helper pack RECORDING PACK
//       packs RECORDING into PACK as the player's export does, with the
//       built programs of its own folder (tests end it mid-pack);
//   pack_recipient_helper backup RECORDINGS
//       backs up every recording of the folder RECORDINGS (also the core's
//       folder) into the backup folder of the settings through the
//       "Backup" dialog, as the operator does (tests end it mid-copy).
//
// Exit code 0 when all went as said; every failure prints why.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/capture/camera_window_table.h"
#include "core/capture/view_capture_test_support.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/startup.h"
#include "core/storage/packs.h"
#include "core/storage/storage.h"
#include "core/view/view_calls.h"
#include "core/view/view_window.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/picture_test_support.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/recording_folder.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kFramesToRecord = 6;
constexpr int kGridColumns = 16;
constexpr int kGridRows = 12;
// Mean difference per channel (0..255) under which the screen shows a
// frame: the player stretches the frame to its window, and the mean over a
// grid cell hides how it interpolates.
constexpr double kSameFrame = 14.0;

int Fail(const std::string& text) {
    std::printf("FAILED: %s\n", text.c_str());
    std::fflush(stdout);
    return 1;
}

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string bin = path;
    bin.erase(bin.find_last_of('\\'));
    return bin;
}

void Pump(int milliseconds) { zentri_test::PumpMessages(milliseconds); }

std::string g_packPath;
const char* ChoosePack(HWND) { return g_packPath.c_str(); }

// Starts the core in this program, with its folder ("Config.ure",
// "User.dat") made `folder`; false when it did not start.
bool StartCoreIn(const std::string& folder) {
    g_moduleHandle = GetModuleHandleA(nullptr);
    GetModuleFolder();
    if (EnsureHalvornikStarted() != 1) return false;
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder.c_str());
    ChangeToModuleSubdir(".");
    return true;
}

// A visible top-level window of the program's own, for the core's windows
// to belong to.
HWND MakeHost(int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = g_moduleHandle;
    wc.lpszClassName = "Zentri Pack Recipient Host";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 40, 40, width, height, nullptr, nullptr,
                           g_moduleHandle, nullptr);
}

int RecordAndPack(const std::string& exchange) {
    if (loopback::ControlPort() == 0) return Fail("the loopback camera is not running");
    zentri_test::TempFolder coreFolder;
    if (!StartCoreIn(coreFolder.path())) return Fail("the core did not start (language library beside the program?)");

    // A live view of the loopback camera records into a folder of its own.
    zentri_test::RecordingFolder recordings;
    g_dvrRecording = 1;
    g_layoutCount = 1;
    ClearCameraWindowTable();
    const loopback::Camera camera = loopback::NewCamera("declared=myboundary&frames=0,1,2,3&fps=8");
    if (camera.id == 0) return Fail("no loopback camera");
    const CameraRecord record = capture_test::LoopbackRecord(1, "Gate", camera.port);
    HWND host = MakeHost(700, 560);
    HWND view = CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480, host,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle,
                                const_cast<CameraRecord*>(&record));
    if (!view) return Fail("no live view");
    for (int waited = 0; waited < 60000 && recordings.Frames("Gate").size() < size_t(kFramesToRecord); waited += 200)
        Pump(200);
    DestroyWindow(view);
    DestroyWindow(host);
    const std::vector<std::vector<uint8_t>> frames = recordings.Frames("Gate");
    const std::vector<std::string> files = recordings.Files("Gate");
    if (frames.size() < size_t(kFramesToRecord) || files.empty())
        return Fail("the view recorded " + std::to_string(frames.size()) + " frames");
    const std::string frameFolder = exchange + "\\frames";
    CreateDirectoryA(frameFolder.c_str(), nullptr);
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\%03u.jpg", static_cast<unsigned>(i));
        if (!frames[i].empty() && !::WriteWholeFile(frameFolder + name, frames[i])) return Fail("cannot keep the frames");
    }

    // The pack, made as the player's export makes it, from a program folder
    // holding the built programs.
    zentri_test::TempFolder program;
    const std::string bin = BinFolder();
    for (const char* name : {"Halvornik_003906.dll", "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll", "Zentri360_003906.r",
                             "DVRZentri.exe", "BRENVIKZIP.exe", "makesfx.exe", "360.ico"}) {
        if (!CopyFileA((bin + "\\" + name).c_str(), program.File(name).c_str(), FALSE) &&
            std::strcmp(name, "Qv_Varo4.dll") != 0)
            return Fail(std::string("no ") + name + " among the built programs");
    }
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", program.path().c_str());
    lstrcpynA(g_packSourcePath, recordings.folder().File(files.back()).c_str(), sizeof g_packSourcePath);
    g_packPath = exchange + "\\gate.exe";
    SetPackFileChooser(ChoosePack);
    const int packed = PackDVRFile(nullptr);
    SetPackFileChooser(nullptr);
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", coreFolder.path().c_str());
    if (!packed) return Fail("the pack was not made: " + LastPackFailure());
    std::printf("recorded %u frames into %s, packed into %s\n", static_cast<unsigned>(frames.size()),
                files.back().c_str(), g_packPath.c_str());
    return 0;
}

// Mean colour of each grid cell, blue, green, red.
using Grid = std::vector<double>;

Grid GridOf(const uint8_t* bgr, int width, int height, size_t stride) {
    Grid grid(kGridColumns * kGridRows * 3, 0.0);
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int x0 = width * column / kGridColumns, x1 = width * (column + 1) / kGridColumns;
            const int y0 = height * row / kGridRows, y1 = height * (row + 1) / kGridRows;
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += bgr[size_t(y) * stride + size_t(x) * 3 + c];
            const double n = double(x1 - x0) * double(y1 - y0);
            for (int c = 0; c < 3; ++c) grid[(row * kGridColumns + column) * 3 + c] = n > 0 ? sum[c] / n : 0;
        }
    }
    return grid;
}

double Distance(const Grid& a, const Grid& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

// The window's client area as the screen shows it (top-down rows).
bool CaptureClient(HWND window, Grid* out) {
    RECT r;
    if (!GetClientRect(window, &r) || r.right < 32 || r.bottom < 32) return false;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = r.right, height = r.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap && bits;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
        GdiFlush();
        if (ok) *out = GridOf(static_cast<const uint8_t*>(bits), width, height, (size_t(width) * 3 + 3) & ~size_t(3));
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

std::string ImageOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    char image[MAX_PATH * 2] = "";
    DWORD size = sizeof image;
    if (!QueryFullProcessImageNameA(process, 0, image, &size)) image[0] = '\0';
    CloseHandle(process);
    return image;
}

struct PlayerWindows {
    std::string program;
    HWND frame = nullptr;
    HWND list = nullptr;
    DWORD processId = 0;
};

BOOL CALLBACK FindPlayer(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<PlayerWindows*>(param);
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (lstrcmpiA(ImageOf(id).c_str(), found->program.c_str()) != 0) return TRUE;
    if (lstrcmpA(cls, "DVR Frame") == 0 && IsWindowVisible(window)) {
        found->frame = window;
        found->processId = id;
    } else if (lstrcmpiA(cls, "ComboBox") == 0) {
        found->list = window;
    }
    return TRUE;
}

int Check(const std::string& exchange, const std::string& player) {
    std::vector<Grid> frames;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((exchange + "\\frames\\*.jpg").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            BgrImage image;
            if (ReferenceDecode(ReadWholeFile(exchange + "\\frames\\" + found.cFileName), &image))
                frames.push_back(GridOf(image.pixels.data(), image.width, image.height, size_t(image.width) * 3));
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    if (frames.empty()) return Fail("no recorded frames to look for");

    PlayerWindows windows;
    windows.program = player;
    for (int i = 0; i < 900 && !windows.frame; ++i) {
        EnumWindows(FindPlayer, reinterpret_cast<LPARAM>(&windows));
        if (!windows.frame) Sleep(100);
    }
    if (!windows.frame) return Fail("the extracted player shows no DVR frame");
    HWND view = FindWindowExA(windows.frame, nullptr, "DVR Player", nullptr);
    if (!view) return Fail("the DVR frame has no player window");

    // The screen shows one of the recorded frames (the player plays them in
    // turn, and waits at the last).
    double best = 1e9;
    for (int i = 0; i < 600 && best > kSameFrame; ++i) {
        Grid shown;
        if (CaptureClient(view, &shown))
            for (const Grid& frame : frames) best = std::min(best, Distance(shown, frame));
        if (best > kSameFrame) Sleep(100);
    }
    const int entries = windows.list ? static_cast<int>(SendMessageA(windows.list, CB_GETCOUNT, 0, 0)) : -1;
    std::printf("closest recorded frame on the screen: mean difference %.1f; list entries %d\n", best, entries);

    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, windows.processId);
    PostMessageA(windows.frame, WM_CLOSE, 0, 0);
    const bool ended = process && WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    if (process) CloseHandle(process);
    if (best > kSameFrame) return Fail("the player does not show a frame of the packed recording");
    if (entries != 1) return Fail("the player's list holds " + std::to_string(entries) + " entries, not the packed recording alone");
    if (!ended) return Fail("closing the DVR frame did not end the player");
    return 0;
}

int PackOne(const std::string& recording, const std::string& pack) {
    g_moduleHandle = GetModuleHandleA(nullptr);
    GetModuleFolder();
    lstrcpynA(g_packSourcePath, recording.c_str(), sizeof g_packSourcePath);
    g_packPath = pack;
    SetPackFileChooser(ChoosePack);
    const int packed = PackDVRFile(nullptr);
    SetPackFileChooser(nullptr);
    if (!packed) return Fail("the pack was not made: " + LastPackFailure());
    std::printf("packed %s into %s\n", recording.c_str(), pack.c_str());
    return 0;
}

int BackUpAll(const std::string& recordings) {
    // The core's folder is the recordings' (the test's own): a process
    // ended mid-copy leaves no folder of its own behind.
    if (!StartCoreIn(recordings)) return Fail("the core did not start (language library beside the program?)");
    dvrtest::FakeDrives drives;
    dvrtest::UseFolderAsOnlySlot(&drives, recordings + "\\");
    HWND host = MakeHost(200, 150);
    std::string failure;
    {
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
            HWND dialog = d.WaitForWindow(60000);
            if (!dialog) return void(failure = "no Backup dialog");
            zentri_test::DialogDriver::Press(dialog, Z360_ID_SELECT_ALL);
            for (int waited = 0; waited < 10000 && !IsWindowEnabled(GetDlgItem(dialog, IDOK)); waited += 20) Sleep(20);
            zentri_test::DialogDriver::Press(dialog, IDOK);
            // The copies run until they end, or the process is ended.
            if (HWND stop = d.WaitForWindow(60000)) zentri_test::DialogDriver::WaitClosed(stop, 600000);
            zentri_test::DialogDriver::Press(dialog, IDCANCEL);
        });
        Backup(host);
    }
    DestroyWindow(host);
    if (!failure.empty()) return Fail(failure);
    std::printf("backed up %s\n", recordings.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "record") == 0) return RecordAndPack(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) return Check(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return PackOne(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "backup") == 0) return BackUpAll(argv[2]);
    std::fprintf(stderr,
                 "usage: pack_recipient_helper record EXCHANGE | check EXCHANGE PLAYER | pack RECORDING PACK | "
                 "backup RECORDINGS\n");
    return 2;
}
