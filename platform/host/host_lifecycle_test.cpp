// The shipped host program with two live cameras recording, as an operator
// with a busy site runs it. Views that go with a layout command free all
// they held: after layout changes of every kind the host's memory is back
// where it was and each camera records on in its hour's own file. An event
// library that never returns, takes its time, crashes or ends the thread
// that called it costs only its own calls: the other camera's picture keeps
// changing on the screen and its recording keeps its rate through the Event
// dialog, a reload, a silent camera's reconnect and layout changes made
// during a slow call; closing the host's window ends the host; a crash
// turns the library off at once for every view that holds it and for the
// rest of the process, with a word on the status line of every view of its
// cameras however the views are made anew, and leaves the cameras' stored
// records as they were; a slow call left behind by a reload or a layout
// change gives the library back once it returns, and one whose thread the
// library ended never does.
//
// What is recorded is read from the recordings as the disk holds them, what
// the library was given from its own log of calls.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/camera_store.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/event_double_log.h"
#include "tests/support/operator_window.h"
#include "tests/support/recording_file.h"
#include "tests/support/settings_file.h"
#include "tests/support/status_line_screen.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"
#include "tests/support/start_process.h"

namespace {

using zentri_test::BinFile;
using zentri_test::TempFolder;

constexpr char kFrameClass[] = "Brenvik Halvornik ZentriTop";
constexpr char kViewClass[] = "Brenvik Halvornik Classic";
constexpr char kHostClass[] = "Zentri Host";
constexpr int kReloadCommand = 918;
constexpr int kExitCommand = 907;
// Guards against a hang, never a timing check.
constexpr int kWaitLimitMs = 30000;
// The longest the other camera's recording may stand still while a view
// works on its library: its camera sends ten pictures a second.
constexpr ULONGLONG kLongestGapMs = 1000;
// What a view's event line says of a library whose call was left behind,
// and of one that faulted.
constexpr wchar_t kLeftBehindText[] = L"Event Library Did Not Return: Not Called Again";
constexpr wchar_t kFaultedText[] = L"Event Library Faulted: Turned Off";

using zentri_test::NowLocalMs;

// --- Windows of the host's process ---------------------------------------

struct Found {
    DWORD process;
    const char* className;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectOfProcess(HWND window, LPARAM parameter) {
    auto* f = reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[64];
    if (process == f->process && GetClassNameA(window, name, sizeof name) && std::strcmp(name, f->className) == 0)
        f->windows.push_back(window);
    return TRUE;
}

HWND WindowOf(DWORD process, const char* className) {
    Found f{process, className, {}};
    EnumWindows(CollectOfProcess, reinterpret_cast<LPARAM>(&f));
    for (HWND w : f.windows)
        if (IsWindowVisible(w)) return w;
    return f.windows.empty() ? nullptr : f.windows.front();
}

// View `id` of the visible frame, other than `old`; null after the wait.
HWND WaitForView(DWORD process, int id, HWND old = nullptr) {
    for (int waited = 0; waited < kWaitLimitMs; waited += 50) {
        HWND frame = WindowOf(process, kFrameClass);
        if (frame && IsWindowVisible(frame)) {
            for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char name[64];
                GetClassNameA(c, name, sizeof name);
                if (std::strcmp(name, kViewClass) == 0 && GetDlgCtrlID(c) == id && c != old && IsWindowVisible(c) &&
                    (!old || !IsWindow(old)))
                    return c;
            }
        }
        Sleep(50);
    }
    return nullptr;
}

// The middle of a view as the screen shows it (the status lines at its top
// left out).
std::vector<uint32_t> MiddleOf(HWND view) {
    RECT r;
    GetClientRect(view, &r);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int h = r.bottom - r.top;
    return zentri_test::ReadScreenPixels(RECT{r.left, r.top + h / 3, r.right, r.bottom - h / 8});
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return a.size() > b.size() ? a.size() : b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

bool Lit(const std::vector<uint32_t>& pixels) {
    size_t lit = 0;
    for (uint32_t p : pixels) lit += p != 0;
    return !pixels.empty() && lit * 2 > pixels.size();
}

// The live picture moves on the screen: a picture shows and another
// follows it.
bool PictureMoves(HWND view) {
    std::vector<uint32_t> first;
    for (int waited = 0; waited < kWaitLimitMs && IsWindow(view); waited += 100) {
        const std::vector<uint32_t> now = MiddleOf(view);
        if (!Lit(now)) {
            first.clear();
        } else if (first.empty()) {
            first = now;
        } else if (Differing(now, first) * 1000 > now.size()) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

// --- The host with two cameras -----------------------------------------

// One camera of the site: a loopback camera sending pictures 0 to 3 in
// turn, ten a second, each differing from the one before.
struct SiteCamera {
    loopback::Camera camera;
    CameraRecord record{};
};

class HostLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        ASSERT_EQ(zentri_test::CopyHostProgram(folder_), "") << "could not be copied";
        ASSERT_TRUE(CopyFileA(BinFile(zentri_test::kEventDoubleLibrary).c_str(),
                              folder_.File(zentri_test::kEventDoubleLibrary).c_str(), FALSE));
        ASSERT_TRUE(CreateDirectoryA(recordings_.c_str(), nullptr));
        // Recording on, into the test's own folder (network storage, with no
        // command to run).
        zentri_test::SetKey("CCTV", "DVR", "1");
        zentri_test::SetKey("DVR", "NAS", "1");
        zentri_test::SetKey("DVR", "NASLaunch", "0");
        zentri_test::SetKey("DVR", "NASDir", (recordings_ + "\\").c_str());
        SetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, folder_.File("events.log").c_str());
        SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, "2000");
        language_ = LoadLibraryA(BinFile("Zentri360_003906.r").c_str());
        typedef HFONT(__cdecl * FontProc)();
        if (auto font = reinterpret_cast<FontProc>(
                language_ ? reinterpret_cast<void*>(GetProcAddress(language_, "ResGetHFont")) : nullptr))
            font_ = font();
    }
    void TearDown() override {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (entered_) CloseHandle(entered_);
        SetEnvironmentVariableA(zentri_test::kEventDoubleLogVariable, nullptr);
        SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, nullptr);
        if (language_) FreeLibrary(language_);
    }

    // Camera `id` at `location`, server push, a plain picture, recording
    // every frame; `options` are the loopback camera's.
    SiteCamera Camera(int id, const char* location, const std::string& options = "") {
        SiteCamera c;
        c.camera = loopback::NewCamera("frames=0,1,2,3&fps=10" + options);
        EXPECT_NE(c.camera.id, 0);
        CameraRecord& r = c.record;
        r.cameraId = id;
        r.cameraType = 27;  // server push, "--myboundary"
        r.lensType = 1;
        r.sourceWidth = r.referenceWidth = 640;
        r.sourceHeight = r.referenceHeight = 480;
        r.httpPort = c.camera.port;
        std::snprintf(r.host, sizeof r.host, "127.0.0.1");
        std::snprintf(r.location, sizeof r.location, "%s", location);
        return c;
    }

    // The camera records on motion and hands its motion frames to the
    // event library double's function.
    static void WithLibrary(SiteCamera* c, const char* function) {
        CameraRecord& r = c->record;
        r.motionRecording = 1;
        r.motionSensitivity = 15;
        r.eventOn = 1;
        std::snprintf(r.eventLibrary, sizeof r.eventLibrary, "%s", zentri_test::kEventDoubleLibrary);
        std::snprintf(r.eventFunction, sizeof r.eventFunction, "%s", function);
    }

    // The host with a frame of `layout` views over the store of these
    // cameras (view n shows slot n); view 0 and 1 show moving pictures.
    void Launch(const std::vector<SiteCamera>& cameras, int layout = 2) {
        std::vector<CameraRecord> records;
        for (const SiteCamera& c : cameras) records.push_back(c.record);
        ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), records));
        std::string line = "\"" + folder_.File("ZentriHost.exe") + "\" " + std::to_string(layout) + " -caller 0";
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, line, CREATE_SUSPENDED, folder_.path().c_str(), &process_))
            << "error " << GetLastError();
        // Made before the host runs: the library's first call sets it.
        char name[96];
        std::snprintf(name, sizeof name, "%s%lu", zentri_test::kEventDoubleEnteredEvent, process_.dwProcessId);
        entered_ = CreateEventA(nullptr, TRUE, FALSE, name);
        ASSERT_TRUE(entered_);
        ResumeThread(process_.hThread);
        views_[0] = WaitForView(process_.dwProcessId, 0);
        views_[1] = WaitForView(process_.dwProcessId, 1);
        ASSERT_TRUE(views_[0] && views_[1]) << "the frame's two views";
        ASSERT_TRUE(PictureMoves(views_[0])) << "view 0's picture";
        ASSERT_TRUE(PictureMoves(views_[1])) << "view 1's picture";
    }

    // The memory the host's process holds for itself: its private bytes,
    // or where the system does not count those (Wine), its pagefile-backed
    // (anonymous) memory in use.
    SIZE_T PrivateBytes() const {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(process_.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                  sizeof counters))
            return 0;
        return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    }

    // The recordings in the test's folder, by name.
    std::vector<std::string> RecordingNames() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((recordings_ + "\\*.Z360").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The frame times of every recording of a position text.
    std::vector<ULONGLONG> RecordedTimes(const std::string& location) const {
        std::vector<ULONGLONG> times;
        for (const std::string& name : RecordingNames()) {
            if (name.find(location) == std::string::npos) continue;
            const std::vector<ULONGLONG> more = zentri_test::RecordedFrameTimes(recordings_ + "\\" + name);
            times.insert(times.end(), more.begin(), more.end());
        }
        std::sort(times.begin(), times.end());
        return times;
    }

    // Watches one camera while something happens to another: its picture on
    // the screen (how often it changed) and, afterwards, its recording (the
    // longest stretch without a frame written).
    struct Watch {
        ULONGLONG start = 0, end = 0;
        int changes = 0;
        std::vector<uint32_t> last;
    };
    Watch StartWatching(HWND view) const {
        Watch w;
        w.start = NowLocalMs();
        w.last = MiddleOf(view);
        return w;
    }
    static void Look(Watch* w, HWND view) {
        std::vector<uint32_t> now = MiddleOf(view);
        if (Differing(now, w->last) * 1000 > now.size()) ++w->changes;
        w->last = std::move(now);
    }
    // Looks at the view for `ms` more.
    static void LookFor(Watch* w, HWND view, int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            Look(w, view);
            Sleep(100);
        }
    }
    ULONGLONG LongestGap(const Watch& w, const std::string& location) const {
        ULONGLONG previous = w.start, longest = 0;
        for (ULONGLONG t : RecordedTimes(location)) {
            if (t < w.start || t > w.end) continue;
            longest = std::max(longest, t - previous);
            previous = t;
        }
        return std::max(longest, w.end - previous);
    }
    // The camera went on while the view worked: its picture changed on the
    // screen several times and its recording never stood still for long.
    void ExpectKeptGoing(Watch* w, const std::string& location, const char* what) const {
        w->end = NowLocalMs();
        EXPECT_GE(w->changes, 3) << what << ": the other camera's picture kept changing on the screen";
        // The recorder flushes every frame; what the last frames left is on
        // the disk a moment later.
        Sleep(300);
        EXPECT_LT(LongestGap(*w, location), kLongestGapMs) << what << ": the other camera's recording kept its rate";
    }

    // The camera's recordings take five more frames within ten seconds.
    bool RecordsOn(const std::string& location) const {
        const size_t before = RecordedTimes(location).size();
        for (int waited = 0; waited < 10000 && RecordedTimes(location).size() < before + 5; waited += 100) Sleep(100);
        return RecordedTimes(location).size() >= before + 5;
    }

    // The host's window and the frame answer a message sent to them within
    // a few seconds (their thread is not stuck).
    bool HostAnswers() const {
        for (const char* name : {kHostClass, kFrameClass}) {
            HWND window = WindowOf(process_.dwProcessId, name);
            DWORD_PTR answer = 0;
            if (!window || !SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer)) return false;
        }
        return true;
    }

    bool StatusLineShows(HWND view, const wchar_t* text) const {
        for (int waited = 0; waited < 10000; waited += 100) {
            if (zentri_test::ReadStatusLine(view, -2, text, font_).Shows()) return true;
            Sleep(100);
        }
        return false;
    }

    // The view no longer shows the text (its status line repaints with
    // every frame).
    bool StatusLineClears(HWND view, const wchar_t* text) const {
        for (int waited = 0; waited < 10000; waited += 100) {
            if (!zentri_test::ReadStatusLine(view, -2, text, font_).Shows()) return true;
            Sleep(100);
        }
        return false;
    }

    std::vector<zentri_test::EventDoubleCall> Calls() const {
        return zentri_test::ParseEventDoubleLog(zentri_test::ReadWholeFile(folder_.File("events.log")));
    }

    // Asks the host's window to close, as its close box does.
    void CloseHostWindow() const {
        HWND host = WindowOf(process_.dwProcessId, kHostClass);
        ASSERT_TRUE(host);
        PostMessageA(host, WM_CLOSE, 0, 0);
    }

    DWORD WaitForExit(DWORD limitMs, ULONGLONG* tookMs = nullptr) const {
        const ULONGLONG start = GetTickCount64();
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process_.hProcess, limitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
        if (tookMs) *tookMs = GetTickCount64() - start;
        return code;
    }

    TempFolder folder_;
    std::string recordings_ = folder_.File("recordings");
    PROCESS_INFORMATION process_ = {};
    HANDLE entered_ = nullptr;
    HWND views_[2] = {};
    HMODULE language_ = nullptr;
    HFONT font_ = nullptr;
    zentri_test::SettingsKeys keys_{{"Panorama", "WinPos"}, {"Panorama", "FullScreen"}, {"Panorama", "MultiScreen"},
                                    {"Panorama", "Background"}, {"CCTV", "CCTV0"},      {"CCTV", "CCTV1"},
                                    {"CCTV", "CCTV2"},          {"CCTV", "CCTV3"},      {"CCTV", "DVR"},
                                    {"CCTV", "MotionBlock"},    {"DVR", "Protected"},   {"DVR", "NAS"},
                                    {"DVR", "NASDir"},          {"DVR", "NASLaunch"},   {"DVR", "NASConfig"}};
};

// Layout commands of every kind, as a view hands them to the host: each
// new frame's pictures move, the old views' memory goes back, and each
// camera records on in its hour's own file, never in an "alt" file beside
// it (which a recording file still held by an old view would force).
TEST_F(HostLifecycleTest, LayoutChangesFreeTheOldViewsAndKeepEachHoursFile) {
    Launch({Camera(50, "Gate"), Camera(51, "Yard")});
    const std::vector<int> commands{2002, 2001, 2210, 2210, 2000, 2001, 2003, 2001, 2002, 2001};
    SIZE_T settled = 0;
    HWND view = views_[0];
    for (size_t i = 0; i < commands.size(); ++i) {
        PostMessageA(view, WM_COMMAND, commands[i], 0);
        HWND next = WaitForView(process_.dwProcessId, 0, view);
        ASSERT_TRUE(next) << "command " << commands[i] << ": no new frame";
        view = next;
        ASSERT_TRUE(PictureMoves(view)) << "command " << commands[i] << ": the picture stands";
        // The first round trip (four views and back) fills what the process
        // keeps for good (window classes, fonts, the decoder's tables).
        if (i == 1) settled = PrivateBytes();
    }
    HWND other = WaitForView(process_.dwProcessId, 1);
    ASSERT_TRUE(other);
    ASSERT_TRUE(PictureMoves(other));
    const SIZE_T after = PrivateBytes();
    ASSERT_GT(settled, 0u) << "the host's memory could not be read";
    EXPECT_LT(after, settled + 12u * 1024 * 1024)
        << "private bytes " << settled / 1024 << " KiB after the first change, " << after / 1024 << " KiB after "
        << commands.size();

    // Each camera in its hour's own file (one more when the hour turned
    // meanwhile), and each still growing.
    const std::vector<std::string> names = RecordingNames();
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.find("alt") != std::string::npos; }),
              0)
        << listed;
    for (const char* location : {"Gate", "Yard"}) {
        int files = 0;
        for (const std::string& name : names) files += name.size() == 12 + std::strlen(location) + 5 &&
                                                      name.compare(12, std::string::npos, std::string(location) + ".Z360") == 0;
        EXPECT_GE(files, 1) << location << ": " << listed;
        EXPECT_LE(files, 2) << location << ": " << listed;
        EXPECT_TRUE(RecordsOn(location)) << location << " records on";
    }
    PostMessageA(view, WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(WaitForExit(15000), 1u);
}

// Where the view unloads a library whose call never returns.
enum class Unload { EventDialog, Reload, Reconnect };

struct HangCase {
    const char* name;
    Unload path;
};

void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class HostHangingLibraryTest : public HostLifecycleTest, public ::testing::WithParamInterface<HangCase> {};

// View 0's library never returns from its first call. Whether the Event
// dialog, a reload or the watchdog's reconnect of a camera gone silent
// unloads it, view 1's picture keeps changing and its recording keeps its
// rate; the view says that the call was left behind, and that the library
// is not taken again while it runs. Closing the host's window ends the host
// in a few seconds.
TEST_P(HostHangingLibraryTest, CostsOnlyItsOwnCalls) {
    const Unload path = GetParam().path;
    // The camera that goes silent sends two seconds of pictures first.
    SiteCamera hanging = Camera(60, "Dock", path == Unload::Reconnect ? "&stall_after=20" : "");
    WithLibrary(&hanging, zentri_test::kEventDoubleHangFunction);
    Launch({hanging, Camera(61, "Lane")});
    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "the library's call has begun";
    const int connections = loopback::Stats(hanging.camera).connections;

    Watch watch = StartWatching(views_[1]);
    HWND dialog = nullptr;
    switch (path) {
        case Unload::EventDialog:
            PostMessageA(views_[0], WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(200, 200));
            for (int waited = 0; waited < kWaitLimitMs && !dialog; waited += 100) {
                Look(&watch, views_[1]);
                dialog = zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 100);
            }
            ASSERT_TRUE(dialog) << "the Event dialog opens";
            LookFor(&watch, views_[1], 1500);
            break;
        case Unload::Reload:
            PostMessageA(views_[0], WM_COMMAND, kReloadCommand, 0);
            LookFor(&watch, views_[1], 4000);
            break;
        case Unload::Reconnect:
            // Silent for more than 30 seconds: the watchdog reconnects.
            for (int waited = 0; waited < 50000 && loopback::Stats(hanging.camera).connections == connections;
                 waited += 100) {
                Look(&watch, views_[1]);
                Sleep(100);
            }
            EXPECT_GT(loopback::Stats(hanging.camera).connections, connections) << "the view reconnected";
            LookFor(&watch, views_[1], 2000);
            break;
    }
    ExpectKeptGoing(&watch, "Lane", GetParam().name);

    // The dialog lies over the view's status lines while it is open.
    if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    // Left behind, and not taken up again while its call runs (Cancel, the
    // reload and the reconnect each try): the view says so.
    EXPECT_TRUE(StatusLineShows(views_[0], kLeftBehindText));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << "one call, never another";
    EXPECT_EQ(calls[0].entry.sleptMs, zentri_test::kEventDoubleHungMs);
    EXPECT_TRUE(PictureMoves(views_[1]));

    ULONGLONG took = 0;
    CloseHostWindow();
    // The host's window closes through the core's frame: the core's exit.
    EXPECT_EQ(WaitForExit(kWaitLimitMs, &took), 1u) << "closing the host's window ends the host";
    EXPECT_LT(took, 8000u) << "within a few seconds";
}

INSTANTIATE_TEST_SUITE_P(Paths, HostHangingLibraryTest,
                         ::testing::Values(HangCase{"EventDialog", Unload::EventDialog},
                                           HangCase{"Reload", Unload::Reload},
                                           HangCase{"Reconnect", Unload::Reconnect}),
                         [](const ::testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

// How the library ends the thread that called it.
struct EndThreadCase {
    const char* name;
    const char* function;
};

void PrintTo(const EndThreadCase& c, std::ostream* os) { *os << c.name; }

class HostVanishingLibraryTest : public HostLifecycleTest, public ::testing::WithParamInterface<EndThreadCase> {};

// View 0's library ends the thread that called it in its first call. The
// view notices without being rebuilt and says that the call was left
// behind; the library is never called again. A reload of the view and a
// layout change after it work as they do without a library: the host
// answers all along, the other camera goes on through the reload, and both
// cameras record on in the new frame.
TEST_P(HostVanishingLibraryTest, IsLeftBehindAndTheSiteGoesOn) {
    SiteCamera ending = Camera(100, "Berth");
    WithLibrary(&ending, GetParam().function);
    Launch({ending, Camera(101, "Apron")});
    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "the library's call has begun";
    EXPECT_TRUE(StatusLineShows(views_[0], kLeftBehindText)) << "the view notices that its call will not return";

    Watch watch = StartWatching(views_[1]);
    PostMessageA(views_[0], WM_COMMAND, kReloadCommand, 0);
    LookFor(&watch, views_[1], 3000);
    ExpectKeptGoing(&watch, "Apron", "a reload");
    EXPECT_TRUE(HostAnswers()) << "after the reload";
    ASSERT_TRUE(PictureMoves(views_[0])) << "the reloaded view's picture";
    EXPECT_TRUE(StatusLineShows(views_[0], kLeftBehindText)) << "the reloaded view says why it has no library";
    EXPECT_TRUE(RecordsOn("Berth")) << "the reloaded view records";

    PostMessageA(views_[0], WM_COMMAND, 2002, 0);
    HWND view0 = WaitForView(process_.dwProcessId, 0, views_[0]);
    ASSERT_TRUE(view0) << "the layout change opened a new frame";
    EXPECT_TRUE(HostAnswers()) << "after the layout change";
    HWND view1 = WaitForView(process_.dwProcessId, 1);
    ASSERT_TRUE(view1);
    EXPECT_TRUE(PictureMoves(view0)) << "view 0 of the new frame";
    EXPECT_TRUE(PictureMoves(view1)) << "view 1 of the new frame";
    EXPECT_TRUE(StatusLineShows(view0, kLeftBehindText)) << "the new view says why it has no library";
    for (const char* location : {"Berth", "Apron"}) EXPECT_TRUE(RecordsOn(location)) << location << " records on";

    const auto calls = Calls();
    std::string listed;
    for (const auto& call : calls)
        listed += " camera " + std::to_string(call.entry.cameraId) + " thread " + std::to_string(call.entry.threadId);
    ASSERT_EQ(calls.size(), 1u) << "one call, never another:" << listed;
    EXPECT_EQ(calls[0].entry.sleptMs, zentri_test::kEventDoubleEndedThreadMs);
    PostMessageA(view0, WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(WaitForExit(kWaitLimitMs), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HostVanishingLibraryTest,
    ::testing::Values(EndThreadCase{"TerminateThread", zentri_test::kEventDoubleTerminateThreadFunction},
                      EndThreadCase{"ExitThread", zentri_test::kEventDoubleExitThreadFunction},
                      EndThreadCase{"FreeLibraryAndExitThread", zentri_test::kEventDoubleFreeAndExitThreadFunction}),
    [](const ::testing::TestParamInfo<EndThreadCase>& info) { return std::string(info.param.name); });

// A library that takes two seconds a call: the Event dialog, opened just
// as a call begins, waits for it to end (the call is not left behind) and
// the other camera goes on meanwhile; Cancel takes the library up again.
TEST_F(HostLifecycleTest, TheEventDialogWaitsForASlowCallWithoutStoppingTheSite) {
    SiteCamera slow = Camera(70, "Ramp");
    WithLibrary(&slow, zentri_test::kEventDoubleSlowFunction);
    Launch({slow, Camera(71, "Path")});
    // Just as a call begins.
    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0);
    ResetEvent(entered_);
    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0);
    Watch watch = StartWatching(views_[1]);
    PostMessageA(views_[0], WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(200, 200));
    HWND dialog = nullptr;
    for (int waited = 0; waited < kWaitLimitMs && !dialog; waited += 100) {
        Look(&watch, views_[1]);
        dialog = zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 100);
    }
    ASSERT_TRUE(dialog) << "the Event dialog opens";
    LookFor(&watch, views_[1], 1000);
    ExpectKeptGoing(&watch, "Path", "the Event dialog over a slow call");
    for (const auto& call : Calls()) EXPECT_EQ(call.entry.sleptMs, 2000) << "every call ran to its end";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    // The library comes back: another call begins.
    ResetEvent(entered_);
    EXPECT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "Cancel takes the library up again";
    PostMessageA(views_[0], WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(WaitForExit(kWaitLimitMs), 1u);
}

// Where the views are made anew after a library faulted: the layout
// commands that the host runs (posted to its window), the view's own
// layout commands, and a reload of the view.
enum class Rebuild { None, HostLayouts, ViewLayouts, Reload };

struct RebuildCase {
    const char* name;
    Rebuild how;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class HostFaultedLibraryTest : public HostLifecycleTest, public ::testing::WithParamInterface<RebuildCase> {};

// Both cameras hand their motion frames to one library file, which crashes
// in its third call, whichever view makes it, and would return from the
// calls after it. The host lives on; both views
// turn the library off at once and say so (the other view's worker may
// have had one call under way as the crash came, never more), and both
// cameras record on. However the views are made anew afterwards, the
// library is never called again and every new view of either camera says
// why; the cameras' records in "Config.ure" keep the operator's switches,
// also after the exit saved them.
TEST_P(HostFaultedLibraryTest, StaysOffForEveryViewAndTheProcessAndTheStoreKeepsItsSwitches) {
    SiteCamera quay = Camera(80, "Quay");
    SiteCamera pier = Camera(81, "Pier");
    WithLibrary(&quay, zentri_test::kEventDoubleCrashOnceFunction);
    WithLibrary(&pier, zentri_test::kEventDoubleCrashOnceFunction);
    Launch({quay, pier});
    for (int waited = 0; waited < kWaitLimitMs && Calls().size() < 3; waited += 100) Sleep(100);
    EXPECT_TRUE(StatusLineShows(views_[0], kFaultedText)) << "view 0";
    EXPECT_TRUE(StatusLineShows(views_[1], kFaultedText)) << "view 1";
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the host lives on";
    auto calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2].entry.sleptMs, zentri_test::kEventDoubleCrashedMs) << "the third call crashed";
    const int32_t crashed = calls[2].entry.cameraId;
    int after[2] = {};
    for (size_t i = 3; i < calls.size(); ++i) ++after[calls[i].entry.cameraId == crashed ? 0 : 1];
    EXPECT_EQ(after[0], 0) << "the view whose call crashed called it again";
    EXPECT_LE(after[1], 1) << "the other view called it after the crash";
    const size_t settled = calls.size();

    const char* const locations[2] = {"Quay", "Pier"};
    for (int i = 0; i < 2; ++i) {
        Watch watch = StartWatching(views_[i]);
        LookFor(&watch, views_[i], 1500);
        ExpectKeptGoing(&watch, locations[i], "after the crash");
    }

    // Each step: the target window and command; views 0 and 1 of the new
    // frame show the two cameras again.
    struct Step {
        bool toHost;
        int command;
    };
    std::vector<Step> steps;
    switch (GetParam().how) {
        case Rebuild::None: break;
        case Rebuild::HostLayouts: steps = {{true, 2005}, {true, 2001}}; break;
        case Rebuild::ViewLayouts: steps = {{false, 2002}, {false, 2001}}; break;
        case Rebuild::Reload: steps = {{false, kReloadCommand}}; break;
    }
    HWND views[2] = {views_[0], views_[1]};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        HWND target = step.toHost ? WindowOf(process_.dwProcessId, kHostClass) : views[0];
        ASSERT_TRUE(target);
        PostMessageA(target, WM_COMMAND, step.command, 0);
        // A reload keeps the window and makes its context anew.
        if (step.command != kReloadCommand) {
            HWND old[2] = {views[0], views[1]};
            for (int i = 0; i < 2; ++i) views[i] = WaitForView(process_.dwProcessId, i, old[i]);
        }
        for (HWND view : views) {
            ASSERT_TRUE(view) << "no new frame";
            ASSERT_TRUE(PictureMoves(view)) << "the new view's picture";
            EXPECT_TRUE(StatusLineShows(view, kFaultedText)) << "the new view says why its library is off";
        }
    }
    for (const char* location : locations) EXPECT_TRUE(RecordsOn(location)) << location << " records on";
    EXPECT_EQ(Calls().size(), settled) << "never called again";

    PostMessageA(views[0], WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(WaitForExit(kWaitLimitMs), 1u);
    EXPECT_EQ(Calls().size(), settled);
    const auto store = zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile));
    ASSERT_GE(store.size(), 2 * static_cast<size_t>(kStoreSlotSize));
    for (int slot = 0; slot < 2; ++slot) {
        CameraRecord saved;
        std::memcpy(&saved, store.data() + slot * kStoreSlotSize, sizeof saved);
        EXPECT_EQ(saved.cameraId, 80 + slot);
        EXPECT_EQ(saved.eventOn, 1) << "the operator's switch is left as it was";
        EXPECT_STREQ(saved.eventLibrary, quay.record.eventLibrary);
        EXPECT_STREQ(saved.eventFunction, quay.record.eventFunction);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HostFaultedLibraryTest,
                         ::testing::Values(RebuildCase{"NoRebuild", Rebuild::None},
                                           RebuildCase{"HostLayouts", Rebuild::HostLayouts},
                                           RebuildCase{"ViewLayouts", Rebuild::ViewLayouts},
                                           RebuildCase{"Reload", Rebuild::Reload}),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

class HostSlowLibraryTest : public HostLifecycleTest, public ::testing::WithParamInterface<RebuildCase> {};

// View 0's library takes eight seconds a call. A reload of the view, or a
// layout change, while a call runs leaves the call behind (the new view
// does not wait for it and says so); once the call has returned, the new
// view takes its library again on its next motion frame and the notice
// goes.
TEST_P(HostSlowLibraryTest, IsTakenAgainOnceItsCallReturns) {
    constexpr int kCallMs = 8000;
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, std::to_string(kCallMs).c_str());
    SiteCamera slow = Camera(90, "Dock");
    WithLibrary(&slow, zentri_test::kEventDoubleSlowFunction);
    Launch({slow, Camera(91, "Lane")});
    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "the first call has begun";
    ResetEvent(entered_);
    HWND view = views_[0];
    if (GetParam().how == Rebuild::Reload) {
        PostMessageA(view, WM_COMMAND, kReloadCommand, 0);
    } else {
        PostMessageA(view, WM_COMMAND, 2000, 0);
        view = WaitForView(process_.dwProcessId, 0, view);
        ASSERT_TRUE(view) << "no new frame";
    }
    ASSERT_TRUE(PictureMoves(view)) << "the new view does not wait for the call";
    EXPECT_TRUE(StatusLineShows(view, kLeftBehindText)) << "left behind while its call runs";

    ASSERT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "taken again once its call returned";
    EXPECT_TRUE(StatusLineClears(view, kLeftBehindText)) << "the notice goes";
    const auto calls = Calls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry.sleptMs, kCallMs) << "the first call ran to its end";
    EXPECT_EQ(calls[0].entry.cameraId, 90);

    PostMessageA(view, WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(WaitForExit(kWaitLimitMs), 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, HostSlowLibraryTest,
                         ::testing::Values(RebuildCase{"Reload", Rebuild::Reload},
                                           RebuildCase{"ViewLayout", Rebuild::ViewLayouts}),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

// A library that takes five seconds a call, on view 0. Layout changes made
// just as a call begins leave the call behind at once: through them the
// other camera's recording stands still no longer than through the same
// changes of a site without a library.
TEST_F(HostLifecycleTest, ALayoutChangeDuringASlowCallCostsTheOtherCameraNothing) {
    SetEnvironmentVariableA(zentri_test::kEventDoubleSleepVariable, "5000");
    const int commands[] = {2002, 2001, 2002};
    // The other camera's longest stand-still through each change.
    const auto gapsThroughChanges = [&](bool slowLibrary, const char* first, const char* other) {
        std::vector<ULONGLONG> gaps;
        SiteCamera camera = Camera(slowLibrary ? 120 : 122, first);
        if (slowLibrary) WithLibrary(&camera, zentri_test::kEventDoubleSlowFunction);
        Launch({camera, Camera(slowLibrary ? 121 : 123, other)});
        if (HasFatalFailure()) return gaps;
        HWND view = views_[0];
        for (int command : commands) {
            if (slowLibrary) {
                // Just as a call begins.
                ResetEvent(entered_);
                EXPECT_EQ(WaitForSingleObject(entered_, kWaitLimitMs), WAIT_OBJECT_0) << "a call begins";
            }
            Watch watch;
            watch.start = NowLocalMs();
            PostMessageA(view, WM_COMMAND, command, 0);
            HWND next = WaitForView(process_.dwProcessId, 0, view);
            HWND beside = WaitForView(process_.dwProcessId, 1);
            if (!next || !beside || !PictureMoves(beside)) {
                ADD_FAILURE() << "command " << command << ": no moving picture in the new frame";
                return gaps;
            }
            Sleep(1000);
            watch.end = NowLocalMs();
            Sleep(300);  // what the recorder wrote last reaches the disk
            gaps.push_back(LongestGap(watch, other));
            view = next;
        }
        PostMessageA(view, WM_COMMAND, kExitCommand, 0);
        EXPECT_EQ(WaitForExit(kWaitLimitMs), 1u);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
        CloseHandle(entered_);
        entered_ = nullptr;
        return gaps;
    };
    const std::vector<ULONGLONG> plain = gapsThroughChanges(false, "Kiln", "Ford");
    const std::vector<ULONGLONG> slow = gapsThroughChanges(true, "Mill", "Weir");
    ASSERT_EQ(plain.size(), std::size(commands));
    ASSERT_EQ(slow.size(), std::size(commands));
    const auto mean = [](const std::vector<ULONGLONG>& v) {
        ULONGLONG sum = 0;
        for (ULONGLONG x : v) sum += x;
        return sum / v.size();
    };
    std::string listed;
    for (size_t i = 0; i < plain.size(); ++i)
        listed += " " + std::to_string(plain[i]) + "/" + std::to_string(slow[i]);
    // A change that waited for the call's two seconds of grace stands out
    // by that much.
    EXPECT_LT(mean(slow), mean(plain) + 1000) << "gaps in ms without/with the library:" << listed;
}

}  // namespace
