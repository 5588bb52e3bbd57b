// The camera list as an operator reaches it through the shipped host and the
// core: every way to "Camera List..." and "New Camera..." ended with Cancel
// or the close box leaves "Config.ure" exactly as it was, while the views
// run on it; an imported camera file never moves a view off the operator's
// camera; a camera whose pictures are not its model's size is set right
// through its properties.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/camera_store.h"
#include "core/view/record_defaults.h"
#include "resources/zentri360/zentri360_ids.h"
#include "resources/zentriconfigure/zentriconfigure_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/camera_store_file.h"
#include "tests/support/host_program.h"
#include "tests/support/large_fonts.h"
#include "tests/support/core_copy.h"
#include "tests/support/operator_window.h"
#include "tests/support/screen_size.h"
#include "tests/support/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/start_process.h"

namespace {

using zentri_test::BinFile;
using zentri_test::TempFolder;

constexpr char kFrameClass[] = "Brenvik Halvornik ZentriTop";
constexpr char kViewClass[] = "Brenvik Halvornik Classic";
constexpr char kHostClass[] = "Zentri Host";
// "360 panorama + PTZ", view mode 4 of a 360-degree fisheye.
constexpr int kPanoramaAndPtz = 2662;
constexpr int kPanoramaAndPtzMode = 4;

// Where two stores differ: "slot s, bytes a..b" for each run of changed
// bytes (the first few), or the sizes.
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::string out;
    int runs = 0;
    for (size_t i = 0; i < a.size() && runs < 12; ++i) {
        if (a[i] == b[i]) continue;
        size_t end = i;
        while (end + 1 < a.size() && a[end + 1] != b[end + 1]) ++end;
        out += " slot " + std::to_string(i / kStoreSlotSize) + " bytes " + std::to_string(i % kStoreSlotSize) + ".." +
               std::to_string(end % kStoreSlotSize) + ";";
        ++runs;
        i = end;
    }
    return out;
}

HWND FirstView(HWND holder) {
    for (HWND c = holder ? GetWindow(holder, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (zentri_test::ClassOf(c) == kViewClass && GetDlgCtrlID(c) == 0) return c;
    return nullptr;
}

// A camera as "New Camera..." makes it from a model of its picture size
// (640 x 480 by default), on a loopback camera's port.
CameraRecord StoredCamera(int id, const char* name, int port, int width = 640, int height = 480) {
    CameraRecord r = *DefaultCameraRecord();
    DefaultPTZPresentation1(&r);
    DefaultPTZPresentation2(&r);
    DefaultPTZPresentation3(&r);
    r.cameraId = id;
    r.cameraType = 27;
    std::snprintf(r.host, sizeof r.host, "127.0.0.1");
    r.httpPort = port;
    r.sourceWidth = width;
    r.sourceHeight = height;
    r.referenceWidth = width * 480 / height;
    r.referenceHeight = 480;
    r.centerX = r.referenceWidth / 2;
    r.centerY = 240;
    r.outerRadius = 240;
    r.innerRadius = 60;
    std::snprintf(r.location, sizeof r.location, "%s", name);
    return r;
}

// The view's middle as the screen shows it.
std::vector<uint32_t> MiddleOf(HWND view) {
    RECT r;
    if (!IsWindow(view) || !GetClientRect(view, &r)) return {};
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int h = r.bottom - r.top;
    return zentri_test::ReadScreenPixels(RECT{r.left, r.top + h / 3, r.right, r.bottom - h / 4});
}

// The view's live picture moves on the screen: its middle is lit and
// changes between two readings (the camera sends two pictures in turn;
// pixels left on the screen by another window do not change).
bool WaitForPicture(HWND view) {
    std::vector<uint32_t> first;
    for (int waited = 0; waited < 30000; waited += 100) {
        const std::vector<uint32_t> now = MiddleOf(view);
        size_t lit = 0;
        for (uint32_t p : now) lit += p != 0;
        if (now.empty() || lit * 5 < now.size()) {
            first.clear();
        } else if (first.size() != now.size()) {
            first = now;
        } else {
            size_t differ = 0;
            for (size_t i = 0; i < now.size(); ++i) differ += now[i] != first[i];
            if (differ * 1000 > now.size()) return true;
        }
        Sleep(100);
    }
    return false;
}

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zentri_test::CopyHostProgram(folder_), "") << "could not be copied";
        // No recording: the store is what the test is about.
        for (const char* section : {"CCTV", "PCCTV", "SCCTV"}) zentri_test::SetKey(section, "DVR", "0");
    }
    void TearDown() override { End(); }

    // A loopback camera sending two 640x480 pictures in turn; its port.
    static int LiveCamera(const std::string& options = "frames=0,1&interval=150") {
        if (loopback::ControlPort() == 0) return 0;
        return loopback::NewCamera(options).port;
    }

    void Launch(const std::string& arguments) {
        End();
        std::string line = "\"" + folder_.File("ZentriHost.exe") + "\" " + arguments;
        ASSERT_TRUE(zentri_test::StartProcess(nullptr, line, 0, folder_.path().c_str(), &process_))
            << "error " << GetLastError();
    }

    void End() {
        if (!process_.hProcess) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 3);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
    }

    // The window holding the views: the frame, or the host's own window for
    // caller id 1 with one view.
    HWND Holder() const {
        if (HWND frame = zentri_test::TopLevelOf(process_.dwProcessId, kFrameClass)) return frame;
        return zentri_test::TopLevelOf(process_.dwProcessId, kHostClass);
    }

    HWND WaitForView() const {
        for (int waited = 0; waited < 30000; waited += 50) {
            if (HWND view = FirstView(Holder()); view && IsWindowVisible(view)) return view;
            Sleep(50);
        }
        return nullptr;
    }

    bool Exits(int timeoutMs = 30000) const {
        return WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0;
    }

    std::vector<unsigned char> Store() const { return zentri_test::ReadWholeFile(folder_.File(kCameraStoreFile)); }

    // "Camera List..." from a window of the host, and the properties of the
    // list's row `row`: the properties dialog, its list in `list`; null when
    // either does not open.
    HWND OpenProperties(HWND from, int row, HWND* list) const {
        PostMessageA(from, WM_COMMAND, Z360_ID_CAMERA_LIST, 0);
        *list = zentri_test::WaitForDialogOf(process_.dwProcessId);
        if (!*list || !GetDlgItem(*list, ZCFG_IDC_EXIT)) return nullptr;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(GetDlgItem(*list, ZCFG_IDC_CAMERA_LIST), LB_SETCURSEL, static_cast<WPARAM>(row), 0,
                            SMTO_NORMAL, 5000, &ignored);
        PostMessageA(*list, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_PROPERTIES, BN_CLICKED), 0);
        HWND properties = zentri_test::WaitForDialogOf(process_.dwProcessId, *list);
        return properties && GetDlgItem(properties, ZCFG_IDC_HOST) ? properties : nullptr;
    }

    CameraRecord StoredRecord(int slot) const {
        CameraRecord r{};
        const std::vector<unsigned char> bytes = Store();
        const size_t at = static_cast<size_t>(slot) * kStoreSlotSize;
        if (at + sizeof r <= bytes.size()) std::memcpy(&r, bytes.data() + at, sizeof r);
        return r;
    }

    TempFolder folder_;
    PROCESS_INFORMATION process_ = {};
    zentri_test::SettingsKeys keys_{{"CCTV", "CCTV0"},     {"CCTV", "CCTV1"},         {"PCCTV", "CCTV0"},
                                    {"CCTV", "DVR"},       {"PCCTV", "DVR"},          {"SCCTV", "DVR"},
                                    {"DVR", "Protected"},  {"Panorama", "WinPos"},    {"Panorama", "Background"},
                                    {"Panorama", "FullScreen"}, {"Panorama", "PackFullScreen"}};
};

// --- Cancel leaves the camera list as it was ------------------------------

enum class Target { Frame, View, HostWindow };
enum class Ending {
    ListCancel,           // "Camera List...", its Cancel
    ListCloseBox,         // "Camera List...", the close box of its caption
    PickerCancel,         // "New Camera...", Cancel in the model picker
    PickerCloseBox,       // ... the picker's close box
    PropertiesCancel,     // ... a model chosen, Cancel in the camera's properties
    PropertiesCloseBox,   // ... the properties' close box
};

struct CancelCase {
    const char* name;
    Target target;
    Ending ending;
};

void Close(HWND dialog, bool closeBox) {
    if (closeBox) PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    else PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

bool WaitGone(HWND window) {
    for (int waited = 0; waited < 15000; waited += 50) {
        if (!IsWindow(window) || !IsWindowVisible(window)) return true;
        Sleep(50);
    }
    return false;
}

class CancelKeepsTheList : public HostRun {
protected:
    // Runs one case on the running host and says what went wrong, if
    // anything did before the file is compared.
    ::testing::AssertionResult Run(const CancelCase& c) {
        HWND holder = Holder();
        HWND view = FirstView(holder);
        if (!holder || !view) return ::testing::AssertionFailure() << "no view";
        HWND target = c.target == Target::View ? view : holder;
        const bool list = c.ending == Ending::ListCancel || c.ending == Ending::ListCloseBox;
        PostMessageA(target, WM_COMMAND, list ? Z360_ID_CAMERA_LIST : Z360_ID_NEW_CAMERA, 0);
        HWND dialog = zentri_test::WaitForDialogOf(process_.dwProcessId);
        if (!dialog) return ::testing::AssertionFailure() << "no dialog opened";
        const int marker = list ? ZCFG_IDC_EXIT : ZCFG_IDC_BRAND_LIST;
        if (!GetDlgItem(dialog, marker)) return ::testing::AssertionFailure() << zentri_test::TitleOf(dialog);
        if (c.ending == Ending::PropertiesCancel || c.ending == Ending::PropertiesCloseBox) {
            HWND models = GetDlgItem(dialog, ZCFG_IDC_CAMERA_LIST);
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(models, LB_SETCURSEL, 3, 0, SMTO_NORMAL, 5000, &ignored);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            HWND picker = dialog;
            dialog = zentri_test::WaitForDialogOf(process_.dwProcessId, picker);
            if (!dialog || !GetDlgItem(dialog, ZCFG_IDC_HOST))
                return ::testing::AssertionFailure() << "no properties after the picker";
        }
        Close(dialog, c.ending == Ending::ListCloseBox || c.ending == Ending::PickerCloseBox ||
                          c.ending == Ending::PropertiesCloseBox);
        if (!WaitGone(dialog)) return ::testing::AssertionFailure() << "the dialog stayed";
        if (HWND left = zentri_test::WaitForDialogOf(process_.dwProcessId, nullptr, 1000))
            return ::testing::AssertionFailure() << "a window followed: " << zentri_test::TitleOf(left);
        // Whatever the host or the core would do after the dialog has had
        // its turn: the frame is the same, and the views run on.
        Sleep(500);
        if (!IsWindow(view)) return ::testing::AssertionFailure() << "the views were replaced";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(CancelKeepsTheList, EveryWayInEndedWithCancelLeavesTheFileByteForByte) {
    const int gate = LiveCamera(), yard = LiveCamera();
    ASSERT_NE(gate, 0) << "the loopback camera is not running";
    ASSERT_NE(yard, 0);
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile),
                                              {StoredCamera(7, "Gate", gate), StoredCamera(9, "Yard", yard)}));
    const std::vector<unsigned char> original = Store();

    const CancelCase frameCases[] = {
        {"frame menu, list, Cancel", Target::Frame, Ending::ListCancel},
        {"frame menu, list, close box", Target::Frame, Ending::ListCloseBox},
        {"view menu, list, Cancel", Target::View, Ending::ListCancel},
        {"view menu, list, close box", Target::View, Ending::ListCloseBox},
        {"frame menu, new camera, picker Cancel", Target::Frame, Ending::PickerCancel},
        {"view menu, new camera, picker close box", Target::View, Ending::PickerCloseBox},
        {"frame menu, new camera, properties Cancel", Target::Frame, Ending::PropertiesCancel},
        {"view menu, new camera, properties close box", Target::View, Ending::PropertiesCloseBox},
    };
    // Caller 0: the frame's menu bar and the views' context menu, two views.
    // The operator has turned view 0 to another view mode, which is saved
    // when the program ends.
    Launch("2 -caller 0");
    ASSERT_TRUE(WaitForPicture(WaitForView()));
    PostMessageA(FirstView(Holder()), WM_COMMAND, kPanoramaAndPtz, 0);
    for (const CancelCase& c : frameCases) {
        ASSERT_TRUE(Run(c)) << c.name;
        EXPECT_TRUE(Store() == original) << c.name << ": Config.ure changed:" << Differences(original, Store());
    }
    // The exit saves the view mode.
    PostMessageA(FirstView(Holder()), WM_COMMAND, Z360_ID_EXIT, 0);
    ASSERT_TRUE(Exits());
    EXPECT_EQ(StoredRecord(0).viewMode360, kPanoramaAndPtzMode) << "caller 0: the view's mode was never changed";

    // Caller 1 with one view: the host's own window and menu hold the view.
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File(kCameraStoreFile), original.data(), original.size()));
    const CancelCase hostCases[] = {
        {"host menu, list, Cancel", Target::HostWindow, Ending::ListCancel},
        {"view menu, list, close box", Target::View, Ending::ListCloseBox},
        {"host menu, new camera, picker Cancel", Target::HostWindow, Ending::PickerCancel},
        {"view menu, new camera, properties Cancel", Target::View, Ending::PropertiesCancel},
    };
    Launch("1 -caller 1");
    ASSERT_TRUE(WaitForPicture(WaitForView()));
    PostMessageA(FirstView(Holder()), WM_COMMAND, kPanoramaAndPtz, 0);
    for (const CancelCase& c : hostCases) {
        ASSERT_TRUE(Run(c)) << "caller 1, " << c.name;
        EXPECT_TRUE(Store() == original) << "caller 1, " << c.name << ": Config.ure changed:"
                                          << Differences(original, Store());
    }
    PostMessageA(FirstView(Holder()), WM_COMMAND, Z360_ID_EXIT, 0);
    ASSERT_TRUE(Exits());
    EXPECT_EQ(StoredRecord(0).viewMode360, kPanoramaAndPtzMode) << "caller 1: the view's mode was never changed";
}

// A list that was changed and saved keeps what the views had not saved yet
// for the cameras the change left alone, and what the list made of the
// camera it changed.
TEST_F(CancelKeepsTheList, ASavedListKeepsTheViewsSettingsOfTheCamerasItLeftAlone) {
    const int gate = LiveCamera(), yard = LiveCamera();
    ASSERT_NE(gate, 0) << "the loopback camera is not running";
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile),
                                              {StoredCamera(7, "Gate", gate), StoredCamera(9, "Yard", yard)}));
    Launch("2 -caller 0");
    HWND view0 = WaitForView();
    ASSERT_TRUE(WaitForPicture(view0));
    HWND view1 = GetDlgItem(GetParent(view0), 1);
    ASSERT_TRUE(WaitForPicture(view1));
    for (HWND view : {view0, view1}) PostMessageA(view, WM_COMMAND, kPanoramaAndPtz, 0);

    // Yard renamed in the list's properties, the list saved on Exit.
    HWND list = nullptr;
    HWND properties = OpenProperties(view0, 1, &list);
    ASSERT_TRUE(properties);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetDlgItem(properties, ZCFG_IDC_CAMERA_NAME), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>("YardNorth"), SMTO_NORMAL, 5000, &ignored);
    PostMessageA(properties, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(properties));
    PostMessageA(list, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_EXIT, BN_CLICKED), 0);
    HWND query = zentri_test::WaitForDialogOf(process_.dwProcessId, list);
    ASSERT_TRUE(query) << "the list asks whether to save";
    PostMessageA(query, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    ASSERT_TRUE(WaitGone(list));

    // The host opens the views anew on the saved list.
    HWND next = nullptr;
    for (int waited = 0; waited < 30000 && (!next || next == view0); waited += 50) {
        next = IsWindow(view0) ? nullptr : WaitForView();
        Sleep(50);
    }
    ASSERT_TRUE(next && next != view0) << "the views were not opened anew";
    const CameraRecord kept = StoredRecord(0), changed = StoredRecord(1);
    EXPECT_STREQ(kept.location, "Gate");
    EXPECT_EQ(kept.viewMode360, kPanoramaAndPtzMode) << "the untouched camera lost its view's mode";
    EXPECT_STREQ(changed.location, "YardNorth") << "the view's old record replaced the list's change";
    EXPECT_EQ(changed.cameraId, 9);
    EXPECT_EQ(changed.viewMode360, 0) << "the changed camera is the list's";
    PostMessageA(next, WM_COMMAND, Z360_ID_EXIT, 0);
    EXPECT_TRUE(Exits());
}

// --- Imports beside the operator's views -----------------------------------

typedef int(__stdcall* MyImportFn)(const char*, const char*);

// A camera file from elsewhere whose camera has the id that the operator's
// view is assigned ([CCTV] "CCTV0"), but is another camera (another
// hardware address, another place): after the import the view still shows
// and fetches the operator's camera, and the newcomer has an id of its own.
TEST_F(HostRun, AnImportedCameraWithTheViewsIdLeavesTheViewOnTheOperatorsCamera) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const loopback::Camera own = loopback::NewCamera("frames=0,1&interval=150");
    const loopback::Camera intruder = loopback::NewCamera("frames=2,3&interval=150");
    ASSERT_NE(own.id, 0);
    ASSERT_NE(intruder.id, 0);
    CameraRecord yard = StoredCamera(3, "Yard", 1), gate = StoredCamera(7, "Gate", own.port);
    std::snprintf(yard.macText, sizeof yard.macText, "QUE6QUE=");
    std::snprintf(gate.macText, sizeof gate.macText, "QkI6QkI=");
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), {yard, gate}));
    zentri_test::SetKey("CCTV", "CCTV0", "7");

    CameraRecord other = StoredCamera(7, "Intruder", intruder.port);
    std::snprintf(other.macText, sizeof other.macText, "Q0M6Q0M=");
    const std::string file = folder_.File("cameras.ure");
    ASSERT_TRUE(zentri_test::WriteCameraStore(file, {other}));
    {
        // The configuration library of the program's folder, as a host loads it.
        HMODULE config = LoadLibraryA(folder_.File("ZentriConfigure_003906.dll").c_str());
        ASSERT_TRUE(config);
        auto import = reinterpret_cast<MyImportFn>(reinterpret_cast<void*>(GetProcAddress(config, "MyImport")));
        ASSERT_TRUE(import);
        EXPECT_EQ(import(file.c_str(), folder_.File(kCameraStoreFile).c_str()), 1);
        FreeLibrary(config);
        std::string program = BinFile("");
        program.pop_back();
        SetCurrentDirectoryA(program.c_str());
    }
    const CameraRecord kept = StoredRecord(1), added = StoredRecord(2);
    EXPECT_STREQ(kept.location, "Gate");
    EXPECT_EQ(kept.cameraId, 7) << "the operator's camera lost its id";
    EXPECT_STREQ(added.location, "Intruder");
    EXPECT_EQ(added.cameraId, 8);

    Launch("1 -caller 0");
    HWND view = WaitForView();
    ASSERT_TRUE(WaitForPicture(view)) << "the view shows a live picture";
    const loopback::CameraStats ownStats = loopback::Stats(own), intruderStats = loopback::Stats(intruder);
    EXPECT_GE(ownStats.connections, 1) << "the view fetches the operator's camera";
    EXPECT_EQ(intruderStats.connections, 0) << "the view fetches the imported camera";
    PostMessageA(view, WM_COMMAND, Z360_ID_EXIT, 0);
    EXPECT_TRUE(Exits());
}

// --- A camera of another picture size than its model's ---------------------

// Pixels of the resolution lines (red text straight on the view) in the
// band of the status lines at the view's top left, as the screen shows it.
int ResolutionLinePixels(HWND view) {
    RECT r{10, 16, 330, 3 * 16 + 16};  // lines -1 to 1
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&r), 2);
    int red = 0;
    for (uint32_t p : zentri_test::ReadScreenPixels(r)) {
        const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
        red += R > 200 && G < 60 && B < 60;
    }
    return red;
}

// The most pixels of resolution lines that one of the readings over
// `ms` milliseconds saw (the lines are drawn with every frame and gone at
// the next paint).
int MostResolutionLinePixels(HWND view, int ms) {
    int most = 0;
    for (int waited = 0; waited < ms; waited += 40) {
        most = std::max(most, ResolutionLinePixels(view));
        Sleep(40);
    }
    return most;
}

struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    void Take(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

struct Found {
    DWORD process;
    const char* className;
    HWND window;
};

BOOL CALLBACK FindLensEditor(HWND top, LPARAM parameter) {
    auto* f = reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(top, &process);
    if (process != f->process || !IsWindowVisible(top)) return TRUE;
    if (HWND editor = FindWindowExA(top, nullptr, "Halvornik New Static", nullptr); editor && IsWindowVisible(editor)) {
        f->window = editor;
        return FALSE;
    }
    return TRUE;
}

// The loopback camera's 960 x 960 pictures are a plain light blue disc on
// black. New Camera gave it the nearest model's 1280 x 960: the view asks
// for that size on every frame and the lens circle editor shows the disc
// stretched to an ellipse. Set to 960 x 960 in its properties, the lines go
// and the editor shows the disc round, the lens circle round about it.
TEST_F(HostRun, ACameraSetToItsOwnPictureSizeShowsNoResolutionLinesAndARoundLens) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const int port = LiveCamera("frames=7,8&interval=150");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile),
                                              {StoredCamera(7, "Fisheye", port, 1280, 960)}));
    Launch("1 -caller 0");
    HWND view = WaitForView();
    ASSERT_TRUE(WaitForPicture(view));
    EXPECT_GT(MostResolutionLinePixels(view, 3000), 50) << "the view asks for the model's size";

    // Camera List, its camera's properties: the picture size.
    PostMessageA(view, WM_COMMAND, Z360_ID_CAMERA_LIST, 0);
    HWND list = zentri_test::WaitForDialogOf(process_.dwProcessId);
    ASSERT_TRUE(list && GetDlgItem(list, ZCFG_IDC_EXIT));
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetDlgItem(list, ZCFG_IDC_CAMERA_LIST), LB_SETCURSEL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    // As the operator meets it (closed with Esc at the end), then again to
    // set the size.
    PostMessageA(list, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_PROPERTIES, BN_CLICKED), 0);
    HWND properties = zentri_test::WaitForDialogOf(process_.dwProcessId, list);
    ASSERT_TRUE(properties && GetDlgItem(properties, ZCFG_IDC_PICTURE_WIDTH));
    EXPECT_EQ(zentri_test::OperatorMeets(properties), "");
    ASSERT_TRUE(WaitGone(properties));
    PostMessageA(list, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_PROPERTIES, BN_CLICKED), 0);
    properties = zentri_test::WaitForDialogOf(process_.dwProcessId, list);
    ASSERT_TRUE(properties && GetDlgItem(properties, ZCFG_IDC_PICTURE_WIDTH));
    for (int id : {ZCFG_IDC_PICTURE_WIDTH, ZCFG_IDC_PICTURE_HEIGHT})
        SendMessageTimeoutA(GetDlgItem(properties, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("960"), SMTO_NORMAL,
                            5000, &ignored);
    PostMessageA(properties, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(properties));
    PostMessageA(list, WM_COMMAND, MAKEWPARAM(ZCFG_IDC_EXIT, BN_CLICKED), 0);
    HWND query = zentri_test::WaitForDialogOf(process_.dwProcessId, list);
    ASSERT_TRUE(query) << "the list asks whether to save";
    PostMessageA(query, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    ASSERT_TRUE(WaitGone(list));
    EXPECT_EQ(StoredRecord(0).sourceWidth, 960);
    EXPECT_EQ(StoredRecord(0).sourceHeight, 960);

    // The views open anew on the saved list.
    HWND next = nullptr;
    for (int waited = 0; waited < 30000 && !next; waited += 50) {
        if (!IsWindow(view)) next = WaitForView();
        Sleep(50);
    }
    ASSERT_TRUE(next) << "the views were not opened anew";
    ASSERT_TRUE(WaitForPicture(next));
    EXPECT_EQ(MostResolutionLinePixels(next, 4000), 0) << "the resolution lines are still drawn";

    // The lens circle editor of the correction.
    PostMessageA(next, WM_COMMAND, Z360_ID_CORRECTION, 0);
    Found editor{process_.dwProcessId, nullptr, nullptr};
    for (int waited = 0; waited < 15000 && !editor.window; waited += 50) {
        EnumWindows(FindLensEditor, reinterpret_cast<LPARAM>(&editor));
        Sleep(50);
    }
    ASSERT_TRUE(editor.window) << "no lens circle editor";
    Box disc, circle;
    for (int attempt = 0; attempt < 50 && (disc.Width() < 100 || circle.Width() < 100); ++attempt) {
        Sleep(100);
        RECT r;
        GetClientRect(editor.window, &r);
        MapWindowPoints(editor.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        const std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(r);
        const int width = r.right - r.left;
        disc = Box{};
        circle = Box{};
        for (size_t i = 0; i < shown.size(); ++i) {
            const int R = (shown[i] >> 16) & 0xFF, G = (shown[i] >> 8) & 0xFF, B = shown[i] & 0xFF;
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            if (B > 150 && B > R + 40 && G > 100) disc.Take(x, y);
            if (R > 200 && G < 60 && B < 60) circle.Take(x, y);
        }
    }
    ASSERT_GT(disc.Width(), 100) << "no picture in the editor";
    ASSERT_GT(circle.Width(), 100) << "no lens circle in the editor";
    EXPECT_NEAR(disc.Width(), disc.Height(), disc.Height() / 30) << "the round lens shows as an ellipse";
    EXPECT_NEAR(circle.Width(), circle.Height(), circle.Height() / 30);
    EXPECT_NEAR((disc.left + disc.right) / 2, (circle.left + circle.right) / 2, 6) << "the circle is off the lens";
    EXPECT_NEAR((disc.top + disc.bottom) / 2, (circle.top + circle.bottom) / 2, 6) << "the circle is off the lens";
    EXPECT_NEAR(disc.Height(), circle.Height(), circle.Height() / 10) << "the circle does not fit the lens";
}

// --- Large fonts -----------------------------------------------------------

// The labels of a dialog: its enabled, left-aligned static texts.
BOOL CALLBACK CollectLabel(HWND child, LPARAM parameter) {
    char text[128] = "";
    GetWindowTextA(child, text, sizeof text);
    const LONG type = GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK;
    if (zentri_test::ClassOf(child) == "Static" && text[0] && IsWindowEnabled(child) &&
        (type == SS_LEFT || type == SS_LEFTNOWORDWRAP))
        reinterpret_cast<std::vector<std::pair<HWND, std::string>>*>(parameter)->push_back({child, text});
    return TRUE;
}

std::vector<std::pair<HWND, std::string>> LabelsOf(HWND dialog) {
    std::vector<std::pair<HWND, std::string>> labels;
    EnumChildWindows(dialog, CollectLabel, reinterpret_cast<LPARAM>(&labels));
    return labels;
}

// How wide the screen shows a label's text: from its first to past its
// last column of dark pixels.
int InkWidth(HWND label) {
    RECT r{};
    GetWindowRect(label, &r);
    const std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(r);
    const int width = r.right - r.left;
    int left = width, right = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint32_t p = shown[i];
        if (((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96) {
            const int x = static_cast<int>(i % width);
            left = std::min(left, x);
            right = std::max(right, x + 1);
        }
    }
    return right > left ? right - left : 0;
}

// A text's width in the dialog's face, here at a large size: the widths
// of two texts stand in the same ratio at every size.
double FaceWidth(const char* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size.cx;
}

// Windows set to large fonts (120 and 144 dots per inch) on a 1024 x 768
// screen, and 144 on 800 x 600: the camera list and a camera's properties,
// opened from the host program, lie within the work area, and every label
// of the properties shows its text whole ("Panoramic image model:" among
// them), not cut to its first line: as wide against the one-word "Alias:"
// as the two texts are in the dialog's face.
TEST_F(HostRun, AtLargeFontsThePropertiesShowWholeLabelsWithinTheWorkArea) {
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), {StoredCamera(7, "Gate", 1)}));
    struct Case {
        DWORD dpi;
        int width, height;
    } cases[] = {{120, 1024, 768}, {144, 1024, 768}, {144, 800, 600}};
    const char kReference[] = "Alias:";
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.dpi) + " dpi on " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height);
        SCOPED_TRACE(what);
        zentri_test::ScreenSize screen(c.width, c.height);
        ASSERT_TRUE(screen.ok());
        zentri_test::LargeFonts fonts(c.dpi);
        ASSERT_TRUE(fonts.ok());
        Launch("1 -caller 1");
        HWND view = WaitForView();
        ASSERT_TRUE(view);
        HWND list = nullptr;
        HWND properties = OpenProperties(view, 0, &list);
        ASSERT_TRUE(properties);
        std::string why;
        EXPECT_TRUE(zentri_test::ShownOnTop(properties, &why)) << why;
        const RECT work = zentri_test::WorkArea();
        for (HWND dialog : {list, properties}) {
            RECT r{};
            GetWindowRect(dialog, &r);
            EXPECT_TRUE(zentri_test::Within(r, work))
                << zentri_test::TitleOf(dialog) << " at " << r.left << "," << r.top << " - " << r.right << ","
                << r.bottom << " leaves the work area";
        }
        const std::vector<std::pair<HWND, std::string>> labels = LabelsOf(properties);
        HWND reference = nullptr;
        for (const auto& [label, text] : labels)
            if (text == kReference) reference = label;
        ASSERT_TRUE(reference);
        ASSERT_GE(labels.size(), 8u);
        bool lensLabel = false;
        for (const auto& [label, text] : labels) {
            lensLabel = lensLabel || text == "Panoramic image model:";
            const double ratio = FaceWidth(text.c_str()) / FaceWidth(kReference);
            // Given a few seconds to be drawn.
            int ink = 0, referenceInk = 0;
            for (int waited = 0; waited < 5000; waited += 100) {
                ink = InkWidth(label);
                referenceInk = InkWidth(reference);
                if (referenceInk > 0 && ink >= 0.92 * referenceInk * ratio) break;
                Sleep(100);
            }
            ASSERT_GT(referenceInk, 0) << "the reference label is not drawn";
            EXPECT_GE(ink, 0.92 * referenceInk * ratio)
                << "\"" << text << "\" shows " << ink << " pixels of text where the whole text takes about "
                << static_cast<int>(referenceInk * ratio);
        }
        EXPECT_TRUE(lensLabel) << "no label of the lens type";
        End();
    }
}

// The Backup dialog, opened from the host program's menu command at 144
// dots per inch on 1024 x 768 and on 800 x 600 (where its template's font
// would make it taller than the screen): it lies within the work area, Exit
// button included, and is seen whole above the host.
TEST_F(HostRun, AtLargeFontsTheBackupDialogLiesWithinTheWorkArea) {
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile), {StoredCamera(7, "Gate", 1)}));
    for (const SIZE screenSize : {SIZE{1024, 768}, SIZE{800, 600}}) {
        SCOPED_TRACE("144 dpi on " + std::to_string(screenSize.cx) + " x " + std::to_string(screenSize.cy));
        zentri_test::ScreenSize screen(screenSize.cx, screenSize.cy);
        ASSERT_TRUE(screen.ok());
        zentri_test::LargeFonts fonts(144);
        ASSERT_TRUE(fonts.ok());
        Launch("1 -caller 1");
        ASSERT_TRUE(WaitForView());
        HWND host = zentri_test::TopLevelOf(process_.dwProcessId, kHostClass);
        ASSERT_TRUE(host);
        PostMessageA(host, WM_COMMAND, Z360_ID_BACKUP, 0);
        HWND backup = zentri_test::WaitForDialogOf(process_.dwProcessId);
        ASSERT_TRUE(backup && GetDlgItem(backup, Z360_IDC_BACKUP_SOURCES)) << "no Backup dialog";
        const RECT work = zentri_test::WorkArea();
        RECT r{}, exit{};
        GetWindowRect(backup, &r);
        GetWindowRect(GetDlgItem(backup, IDCANCEL), &exit);
        EXPECT_TRUE(zentri_test::Within(r, work))
            << "the dialog at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom
            << " leaves the work area";
        EXPECT_TRUE(zentri_test::Within(exit, work)) << "its Exit button is off the screen";
        std::string why;
        EXPECT_TRUE(zentri_test::ShownOnTop(backup, &why)) << why;
        End();
    }
}

// The advanced lens correction of a live fisheye camera at large fonts on
// a 1024 x 768 screen: the circle editor, the parameter dialog and the
// curve window each lie within the work area, and the parameter dialog is
// seen whole above the editor.
TEST_F(HostRun, AtLargeFontsTheCorrectionWindowsLieWithinTheWorkArea) {
    ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
    const int port = LiveCamera("frames=7,8&interval=150");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(zentri_test::WriteCameraStore(folder_.File(kCameraStoreFile),
                                              {StoredCamera(7, "Fisheye", port, 960, 960)}));
    zentri_test::ScreenSize screen(1024, 768);
    ASSERT_TRUE(screen.ok());
    for (DWORD dpi : {120u, 144u}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        zentri_test::LargeFonts fonts(dpi);
        ASSERT_TRUE(fonts.ok());
        Launch("1 -caller 1");
        HWND view = WaitForView();
        ASSERT_TRUE(WaitForPicture(view));
        PostMessageA(view, WM_COMMAND, Z360_ID_CORRECTION_ADVANCED, 0);
        Found editor{process_.dwProcessId, nullptr, nullptr};
        HWND curve = nullptr;
        for (int waited = 0; waited < 15000 && !(editor.window && curve); waited += 50) {
            EnumWindows(FindLensEditor, reinterpret_cast<LPARAM>(&editor));
            curve = zentri_test::TopLevelOf(process_.dwProcessId, "Brenvik Ray Curve");
            Sleep(50);
        }
        ASSERT_TRUE(editor.window) << "no lens circle editor";
        ASSERT_TRUE(curve) << "no curve window";
        HWND host = GetParent(editor.window);
        HWND parameters = zentri_test::WaitForDialogOf(process_.dwProcessId, host);
        ASSERT_TRUE(parameters);
        const RECT work = zentri_test::WorkArea();
        for (HWND w : {host, parameters, curve}) {
            RECT r{};
            GetWindowRect(w, &r);
            EXPECT_TRUE(zentri_test::Within(r, work)) << zentri_test::ClassOf(w) << " \"" << zentri_test::TitleOf(w)
                                                      << "\" at " << r.left << "," << r.top << " - " << r.right
                                                      << "," << r.bottom << " leaves the work area";
        }
        std::string why;
        EXPECT_TRUE(zentri_test::ShownOnTop(parameters, &why)) << "the parameter dialog: " << why;
        End();
    }
}

}  // namespace
