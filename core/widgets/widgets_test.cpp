// The widgets in real windows: the bitmap button's press and release, the
// tooltip, the floating tool bar over a frame of views (placing, parking,
// the busy flag, its buttons and menus) and the tray icon of background
// mode with its password-gated commands.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_list.h"
#include "core/frame/frame_window.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/startup/settings.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "core/view/password_dialogs.h"
#include "core/view/root_password.h"
#include "core/view/ui_busy.h"
#include "core/view/user_data.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "core/widgets/bitmap_button.h"
#include "core/widgets/camera_list.h"
#include "core/widgets/sys_tray.h"
#include "core/widgets/toolbar.h"
#include "core/widgets/tooltip.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/picture_test_support.h"
#include "tests/support/core_in_process.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/popup_menu_driver.h"
#include "tests/support/on_screen.h"
#include "tests/support/real_input.h"
#include "tests/support/recording_folder.h"
#include "tests/support/settings_file.h"
#include "tests/support/still_view.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::DialogDriver;
using zentri_test::GetKey;
using zentri_test::PlainCameraRecord;
using zentri_test::PopupMenuDriver;
using zentri_test::PumpMessages;
using zentri_test::SetKey;

// ---------------------------------------------------------------------------
// A window that records the commands it receives, sent or posted.

struct CommandLog {
    std::vector<std::pair<int, LPARAM>> commands;
};
std::map<HWND, CommandLog> g_logs;
std::map<HWND, WNDPROC> g_previous;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_logs[window].commands.push_back({LOWORD(wParam), lParam});
        return 0;
    }
    auto previous = g_previous.find(window);
    if (previous != g_previous.end()) return CallWindowProcA(previous->second, window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Puts the recorder in front of a window's own procedure.
void RecordCommandsOf(HWND window) {
    g_logs[window] = {};
    g_previous[window] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
}

std::vector<int> CommandsOf(HWND window) {
    std::vector<int> ids;
    for (const auto& [id, lParam] : g_logs[window].commands) ids.push_back(id);
    return ids;
}

HWND MakeRecorder(HWND parent = nullptr, int x = 0, int y = 0, int width = 300, int height = 200) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Zentri Test Recorder";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(parent ? 0 : WS_EX_TOPMOST, wc.lpszClassName, "recorder",
                             (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height, parent,
                             nullptr, wc.hInstance, nullptr);
    g_logs[w] = {};
    return w;
}

// ---------------------------------------------------------------------------
// Bitmap button

// A 20 x 40 bitmap of four 20 x 10 states, each in its own colour.
constexpr COLORREF kStateColours[4] = {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(100, 110, 120)};

HBITMAP FourStateBitmap() {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 40);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int row = 0; row < 4; ++row) {
        HBRUSH brush = CreateSolidBrush(kStateColours[row]);
        RECT r{0, row * 10, 20, row * 10 + 10};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class WidgetWindowTest : public zentri_test::CoreInProcessTest {
protected:
    void TearDown() override {
        HideToolTip();
        CoreInProcessTest::TearDown();
        g_uiBusy = 0;
    }

    HWND MakeButton(HWND parent, int id, int x, const char* text) {
        BitmapButtonData data{};
        data.commandWindow = parent;
        data.bitmap = FourStateBitmap();
        HWND button = CreateWindowExA(0, kButtonClassName, text, WS_CHILD | WS_VISIBLE, x, 10, 5, 5, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_moduleHandle, &data);
        return button;
    }

    static LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }
    static LPARAM ScreenPointOf(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return MAKELPARAM(r.left + 2, r.top + 2);
    }
    static uint32_t Shown(HWND button) {
        UpdateWindow(button);
        return zentri_test::ReadWindowPixels(button, 20, 10)[5 * 20 + 10];
    }
};

TEST_F(WidgetWindowTest, ButtonPressedAndReleasedOverItPostsItsCommand) {
    HWND parent = Keep(MakeRecorder(nullptr, 100, 100, 300, 100));
    HWND button = MakeButton(parent, 41, 10, "Play");
    ASSERT_TRUE(button) << "the class is registered and takes its creation data";
    RECT r;
    GetClientRect(button, &r);
    EXPECT_EQ(r.right, 20) << "as wide as the bitmap";
    EXPECT_EQ(r.bottom, 10) << "a quarter of its height";
    EXPECT_EQ(Shown(button), Rgb(kStateColours[0]));

    // The pointer comes over it: it holds the mouse and shows its text.
    SendMessageA(button, WM_NCHITTEST, 0, ScreenPointOf(button));
    EXPECT_EQ(GetCapture(), button);
    EXPECT_STREQ(CurrentToolTipText(), L"Play");
    SendMessageA(button, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    EXPECT_EQ(Shown(button), Rgb(kStateColours[1])) << "hover";
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5));
    EXPECT_EQ(Shown(button), Rgb(kStateColours[2])) << "pressed";
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(40, 5));
    EXPECT_EQ(Shown(button), Rgb(kStateColours[0])) << "pressed, pointer outside";
    EXPECT_EQ(GetCapture(), button) << "a pressed button keeps the mouse";
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(5, 5));
    SendMessageA(button, WM_LBUTTONUP, 0, ClientPoint(5, 5));
    EXPECT_NE(GetCapture(), button);
    PumpMessages();
    ASSERT_EQ(g_logs[parent].commands.size(), 1u);
    EXPECT_EQ(g_logs[parent].commands[0].first, 41);
    EXPECT_EQ(g_logs[parent].commands[0].second, reinterpret_cast<LPARAM>(button));

    EnableWindow(button, FALSE);
    EXPECT_EQ(Shown(button), Rgb(kStateColours[3])) << "disabled";
    SendMessageA(button, WM_NCHITTEST, 0, ScreenPointOf(button));
    EXPECT_NE(GetCapture(), button) << "a disabled button never takes the mouse it could not let go";
}

TEST_F(WidgetWindowTest, PressOnOneButtonAndReleaseOnAnotherPostsNothing) {
    HWND parent = Keep(MakeRecorder(nullptr, 100, 100, 300, 100));
    HWND first = MakeButton(parent, 41, 10, "Play");
    HWND second = MakeButton(parent, 42, 40, "Stop");
    ASSERT_TRUE(first && second);

    SendMessageA(first, WM_NCHITTEST, 0, ScreenPointOf(first));
    SendMessageA(first, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5));
    // The first button holds the mouse: the pointer over the second button
    // and the release there reach the first one, outside its client area.
    SendMessageA(first, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(35, 5));
    SendMessageA(first, WM_LBUTTONUP, 0, ClientPoint(35, 5));
    // Were the release delivered to the second button, it was never
    // pressed there.
    SendMessageA(second, WM_NCHITTEST, 0, ScreenPointOf(second));
    SendMessageA(second, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    SendMessageA(second, WM_LBUTTONUP, 0, ClientPoint(5, 5));
    PumpMessages();
    EXPECT_TRUE(g_logs[parent].commands.empty());
}

TEST_F(WidgetWindowTest, ToolTipTextLengthPlaceAndEnd) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    HWND owner = Keep(MakeRecorder(nullptr, 0, 0, 100, 100));
    const std::wstring longest(99, L'w');
    const std::wstring tooLong(100, L'w');
    RECT nearRight{screenWidth - 30, 100, screenWidth - 10, 120};
    EXPECT_EQ(ShowToolTip(owner, &nearRight, tooLong.c_str(), 0, 0), nullptr);
    EXPECT_EQ(CurrentToolTip(), nullptr);
    HWND tip = ShowToolTip(owner, &nearRight, longest.c_str(), 0, 0);
    ASSERT_TRUE(tip);
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.right, screenWidth) << "moved left to end at the screen's edge";
    EXPECT_EQ(r.top, 120) << "below the control";
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), owner);

    // The next text takes the same window to the new place.
    RECT left{20, 300, 60, 320};
    EXPECT_EQ(ShowToolTip(owner, &left, L"Zoom", 0, 150), nullptr);
    EXPECT_EQ(CurrentToolTip(), tip);
    EXPECT_STREQ(CurrentToolTipText(), L"Zoom");
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 320);
    UpdateWindow(tip);
    const auto pixels = zentri_test::ReadWindowPixels(tip, r.right - r.left - 2, r.bottom - r.top - 2);
    bool ink = false;
    for (uint32_t p : pixels) ink |= p == 0;
    EXPECT_TRUE(ink) << "text in black";
    // Its display time runs out.
    for (int i = 0; i < 100 && IsWindow(tip); ++i) PumpMessages(20);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(CurrentToolTip(), nullptr);

    // A key takes it away; suppressed, none shows.
    tip = ShowToolTip(owner, &left, L"Zoom", 0, 0);
    ASSERT_TRUE(tip);
    SendMessageA(tip, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(IsWindow(tip));
    SuppressToolTips(1);
    EXPECT_EQ(ShowToolTip(owner, &left, L"Zoom", 0, 0), nullptr);
    SuppressToolTips(0);
}

// ---------------------------------------------------------------------------
// Tool bar and tray over a frame

std::vector<std::pair<const char*, const char*>> FrameKeys() {
    static std::vector<std::string> names;
    std::vector<std::pair<const char*, const char*>> keys = {
        {"Panorama", "MultiScreen"}, {"Panorama", "FullScreen"}, {"Panorama", "WinPos"},
        {"Panorama", "DVRPos"},      {"Panorama", "Background"}, {"DVR", "Protected"}};
    if (names.empty())
        for (int i = 0; i < 32; ++i) names.push_back("CCTV" + std::to_string(i));
    for (const std::string& n : names)
        for (const char* section : {"CCTV", "SCCTV"}) keys.push_back({section, n.c_str()});
    return keys;
}

class FrameWidgetsTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        ClearKeys();
        CoreInProcessTest::SetUp();
        CameraRecord third = PlainCameraRecord(12, "R&D");
        WriteStore({PlainCameraRecord(10, "North"), PlainCameraRecord(11, "South"), third});
        host_ = MakeHost(100, 100, 640, 480);
        g_uiBusy = 0;
    }
    void TearDown() override {
        g_uiBusy = 0;
        g_dvrFrameWindow = nullptr;
        if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
        if (HWND tray = SysTrayWindow()) DestroyWindow(tray);
        g_protected = 0;
        CoreInProcessTest::TearDown();
        ClearKeys();
    }
    static void ClearKeys() {
        for (const auto& [section, key] : FrameKeys()) WritePrivateProfileStringA(section, key, nullptr, "zentrirc.ini");
    }

    HWND Run(int layout, int caller) {
        frame_ = RunHalvornik(host_, 0, layout, nullptr, caller, nullptr, 0, nullptr);
        return frame_;
    }

    // The display server moves the pointer a moment after SetCursorPos, and
    // under load a late report of an earlier place can come in between:
    // wait (bounded) until the cursor reads the same place twice running.
    static void MoveCursor(int x, int y) {
        SetCursorPos(x, y);
        int steady = 0;
        for (int i = 0; i < 200 && steady < 2; ++i) {
            PumpMessages(10);
            POINT p{};
            GetCursorPos(&p);
            if (p.x == x && p.y == y) {
                ++steady;
            } else {
                steady = 0;
                if (i % 20 == 19) SetCursorPos(x, y);
            }
        }
    }

    // The cursor somewhere new over the view, then the view's report.
    void Hover(HWND view, int dx = 0) {
        RECT r;
        GetWindowRect(view, &r);
        MoveCursor((r.left + r.right) / 2 + dx + nudge_, (r.top + r.bottom) / 2);
        nudge_ = (nudge_ + 1) % 7;
        SendMessageA(ToolbarWindow(), WM_TOOLBARHOVER, 0, reinterpret_cast<LPARAM>(view));
    }

    static RECT BarRect() {
        RECT r;
        GetWindowRect(ToolbarWindow(), &r);
        return r;
    }
    static bool Parked() { return BarRect().right <= 0; }

    // Where the bar sits over a view: its bottom right corner.
    static void ExpectAtCornerOf(HWND view) {
        RECT client;
        GetClientRect(view, &client);
        MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&client), 2);
        const RECT bar = BarRect();
        EXPECT_EQ(bar.right, client.right);
        EXPECT_EQ(bar.left, client.right - g_toolbar.layout.width);
        EXPECT_EQ(bar.top, client.bottom - 33);
        EXPECT_EQ(bar.bottom - bar.top, 32);
    }

    // A click on the bar: down at one button, up at another point.
    static void Click(int downX, int upX, int upY = 10) {
        SendMessageA(ToolbarWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(downX, 10));
        SendMessageA(ToolbarWindow(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(upX, upY));
        SendMessageA(ToolbarWindow(), WM_LBUTTONUP, 0, MAKELPARAM(upX, upY));
    }

    // The share of the bar's picture that the screen shows where the bar
    // is (or was, given its place), as a person sees it: every pixel of its
    // buttons' cells but the white ones (its transparent colour), compared
    // with the screen there.
    static double BarSeenOnScreen(RECT bar = BarRect()) {
        const int width = bar.right - bar.left;
        const std::vector<uint32_t> screen = zentri_test::ReadScreenPixels(bar);
        BITMAP info{};
        GetObjectA(g_toolbar.bitmap, sizeof info, &info);
        std::vector<uint32_t> cells(static_cast<size_t>(info.bmWidth) * 32);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = info.bmWidth;
        bi.bmiHeader.biHeight = -32;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC dc = GetDC(nullptr);
        const int rows = GetDIBits(dc, g_toolbar.bitmap, 0, 32, cells.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        if (rows != 32 || screen.empty() || bar.bottom - bar.top != 32) return 0;
        int opaque = 0, seen = 0;
        for (int i = 0; i < g_toolbar.layout.count; ++i)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32 && i * 32 + x < width; ++x) {
                    const uint32_t want = cells[y * info.bmWidth + g_toolbar.layout.kinds[i] * 32 + x] & 0xFFFFFF;
                    if (want == 0xFFFFFF) continue;
                    ++opaque;
                    seen += screen[static_cast<size_t>(y) * width + i * 32 + x] == want;
                }
        return opaque ? static_cast<double>(seen) / opaque : 0;
    }
    // How much the screen shows of the bar at its place once it should
    // have gone: the most over two seconds (the bar's timer comes round
    // twice meanwhile), after half a second to go.
    static double BarSeenAfterLeaving(const RECT& placed) {
        for (int i = 0; i < 20 && BarSeenOnScreen(placed) > 0.2; ++i) PumpMessages(25);
        double most = 0;
        for (int i = 0; i < 40; ++i) {
            most = std::max(most, BarSeenOnScreen(placed));
            PumpMessages(50);
        }
        return most;
    }
    // The screen catches up with the windows a moment later (within the
    // bar's one-second timer).
    static double BarSeenAfterPainting() {
        double seen = 0;
        for (int i = 0; i < 120 && (seen = BarSeenOnScreen()) < 0.98; ++i) PumpMessages(25);
        return seen;
    }
    // The screen point of the middle of button i of the bar.
    static POINT ButtonOnScreen(int i) {
        const RECT bar = BarRect();
        return POINT{bar.left + i * 32 + 16, bar.top + 16};
    }
    static void ClickAt(POINT p) {
        zentri_test::RealInput::MoveTo(p);
        zentri_test::RealInput::LeftDown(p);
        zentri_test::RealInput::LeftUp(p);
    }

    HWND host_ = nullptr;
    HWND frame_ = nullptr;
    int nudge_ = 0;
};

TEST_F(FrameWidgetsTest, FrameCreatesTheBarWithButtonsForItsCamerasAndViews) {
    ASSERT_TRUE(Run(4, 4));
    HWND bar = ToolbarWindow();
    ASSERT_TRUE(bar);
    char name[64];
    GetClassNameA(bar, name, sizeof name);
    EXPECT_STREQ(name, kToolbarClassName);
    EXPECT_EQ(GetWindow(bar, GW_OWNER), frame_);
    EXPECT_TRUE(IsWindowVisible(bar));
    const LONG exStyle = GetWindowLongA(bar, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED) << "white is its transparent colour";
    EXPECT_EQ(g_cameraList.count, 3);
    EXPECT_EQ(std::vector<int>(g_toolbar.layout.kinds, g_toolbar.layout.kinds + g_toolbar.layout.count),
              (std::vector<int>{2, 3, 0, 1, 4}));
    RECT r = BarRect();
    EXPECT_EQ(r.left, -300);
    EXPECT_EQ(r.top, 300);

    // Over a view the bar shows its buttons' cells of the bitmap in order.
    Hover(g_viewWindows[3]);
    UpdateWindow(bar);
    const auto shown = zentri_test::ReadWindowPixels(bar, 161, 32);
    BITMAP info{};
    GetObjectA(g_toolbar.bitmap, sizeof info, &info);
    ASSERT_GE(info.bmWidth, 161);
    std::vector<uint32_t> cells(static_cast<size_t>(info.bmWidth) * 32);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, g_toolbar.bitmap, 0, 32, cells.data(), &bi, DIB_RGB_COLORS), 32);
    ReleaseDC(nullptr, dc);
    int differing = 0;
    for (int i = 0; i < g_toolbar.layout.count; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                differing += (shown[y * 161 + i * 32 + x] & 0xFFFFFF) !=
                             (cells[y * info.bmWidth + g_toolbar.layout.kinds[i] * 32 + x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

// Wherever the bar is placed, a person sees it there and can click it: on
// the first hover, after a view was clicked, after the player was asked for
// (here it finds no recording and says so in a message box over the frame).
TEST_F(FrameWidgetsTest, ThePlacedBarIsSeenOnTheScreenAndTakesClicks) {
    // No recording anywhere the player looks, whatever the machine holds.
    zentri_test::RecordingFolder recordings;
    GetDVRInfo();
    ASSERT_TRUE(Run(4, 4));
    ASSERT_TRUE(ToolbarWindow());
    Hover(g_viewWindows[1]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "first hover";

    RECT r;
    GetWindowRect(g_viewWindows[2], &r);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Hover(g_viewWindows[3]);
    ExpectAtCornerOf(g_viewWindows[3]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "after a view was clicked";

    // Playback, pressed on the bar with the mouse.
    {
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& d) {
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box) << "the player says there is no recording";
            zentri_test::DialogDriver::Press(box, IDOK);
            EXPECT_TRUE(zentri_test::DialogDriver::WaitClosed(box));
        });
        ClickAt(ButtonOnScreen(1));
    }
    Hover(g_viewWindows[0]);
    ExpectAtCornerOf(g_viewWindows[0]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "after playback was pressed";

    // A click on the snapshot button reaches the view it serves.
    RecordCommandsOf(g_viewWindows[0]);
    ClickAt(ButtonOnScreen(2));
    PumpMessages();
    EXPECT_EQ(CommandsOf(g_viewWindows[0]), (std::vector<int>{920}));
}

// Steps run from a timer that the player's own loop dispatches (PlayDVR
// returns once its frame has closed); each returns true when done.
std::vector<std::function<bool()>> g_playerSteps;
size_t g_playerStep = 0;
DWORD g_playerDeadline = 0;

void CALLBACK RunPlayerSteps(HWND, UINT, UINT_PTR, DWORD) {
    static bool inside = false;
    if (inside || g_playerStep >= g_playerSteps.size()) return;
    inside = true;
    if (GetTickCount() > g_playerDeadline) {
        g_playerStep = g_playerSteps.size() + 1;  // marks the timeout
        if (g_dvrFrameWindow) DestroyWindow(g_dvrFrameWindow);
    } else if (g_playerSteps[g_playerStep]()) {
        ++g_playerStep;
    }
    inside = false;
}

// Playback pressed on the bar opens the player over the views: the bar
// leaves the screen at once and stays away while the player is in front,
// whatever views the mouse crosses; back on the grid it comes with the
// mouse again.
TEST_F(FrameWidgetsTest, TheBarLeavesForThePlayerAndComesBackOverTheGrid) {
    zentri_test::RecordingFolder recordings;
    {
        dvrtest::FakeSystem clock;
        auto* writer = static_cast<ViewContext*>(std::calloc(1, sizeof(ViewContext)));
        ASSERT_TRUE(writer);
        std::strcpy(writer->record.location, "Gate");
        writer->record.lensType = 1;
        writer->record.sourceWidth = 320;
        writer->record.sourceHeight = 240;
        writer->dvrFile = CreateDVRFileObject(writer, nullptr, &clock);
        const Bytes jpeg = MakeJpeg(MakeScene(320, 240), JpegMakeOptions{});
        for (int i = 0; i < 20; ++i) RecordDVRFrame(writer, jpeg.data(), static_cast<int>(jpeg.size()));
        ReleaseDVRFileObject(writer->dvrFile);
        std::free(writer);
    }
    GetDVRInfo();
    ASSERT_TRUE(Run(4, 4));
    Hover(g_viewWindows[3]);
    ASSERT_GT(BarSeenAfterPainting(), 0.98);
    const RECT placed = BarRect();

    double seenAsItOpens = 1, seenAfterHover = 1;
    g_playerStep = 0;
    g_playerSteps = {
        [] { return g_dvrFrameWindow && IsWindowVisible(g_dvrFrameWindow); },
        [&] {
            seenAsItOpens = BarSeenAfterLeaving(placed);
            // The mouse crosses a view the player leaves in sight.
            Hover(g_viewWindows[3]);
            seenAfterHover = BarSeenAfterLeaving(placed);
            SendMessageA(g_dvrFrameWindow, WM_COMMAND, 907, 0);
            return true;
        },
    };
    g_playerDeadline = GetTickCount() + 30000;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunPlayerSteps);
    ClickAt(ButtonOnScreen(1));
    for (int i = 0; i < 600 && g_playerStep < g_playerSteps.size(); ++i) PumpMessages(50);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_playerStep, g_playerSteps.size()) << "the player opened and closed in time";
    EXPECT_LT(seenAsItOpens, 0.2) << "the bar floats over the player";
    EXPECT_LT(seenAfterHover, 0.2) << "the bar comes back over the player";
    if (g_dvrFrameWindow && IsWindow(g_dvrFrameWindow)) DestroyWindow(g_dvrFrameWindow);
    FreeDVRInfo();

    // The operator is back on the grid.
    RECT r;
    GetWindowRect(g_viewWindows[2], &r);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Hover(g_viewWindows[2]);
    ExpectAtCornerOf(g_viewWindows[2]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "back over the grid";
}

// The snapshot button opens the snapshot window over the views: the bar
// leaves the screen at once, and comes back over the grid once the window
// is closed.
TEST_F(FrameWidgetsTest, TheBarLeavesForTheSnapshotWindow) {
    ASSERT_TRUE(Run(4, 4));
    ViewContext* view = ViewOf(g_viewWindows[0]);
    ASSERT_TRUE(view);
    HoldCaptureThread(view);
    ASSERT_EQ(MakeFrameCurrent(view, zentri_test::GradientStill(320, 240)), 1);
    Hover(g_viewWindows[0]);
    ASSERT_GT(BarSeenAfterPainting(), 0.98);
    const RECT placed = BarRect();
    ClickAt(ButtonOnScreen(2));
    PumpMessages(100);
    HWND snapshot = g_snapshotFrameWindow;
    EXPECT_TRUE(snapshot && IsWindowVisible(snapshot)) << "the snapshot window opens";
    EXPECT_LT(BarSeenAfterLeaving(placed), 0.2) << "the bar floats over the snapshot window";
    Hover(g_viewWindows[1]);
    EXPECT_LT(BarSeenAfterLeaving(placed), 0.2) << "the bar comes back over the snapshot window";
    if (snapshot) DestroyWindow(snapshot);
    ResumeCaptureThread(view);
    RECT r;
    GetWindowRect(g_viewWindows[2], &r);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Hover(g_viewWindows[2]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "back over the grid";
}

// The correction hides the one-view frame while it runs: the bar goes with
// it, and comes back with the mouse once the frame is back.
TEST_F(FrameWidgetsTest, TheBarLeavesWhileItsFrameIsHiddenForTheCorrection) {
    WriteStore({zentri_test::LensRecord(2, 640, 480, 200)});
    // The frame at the bottom right of the screen, so that the correction's
    // windows leave the bar's place in sight.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const std::string place = std::to_string(sw - 440) + " , " + std::to_string(sh - 440) + " , 420 , 400 , 0";
    zentri_test::SetKey("Panorama", "WinPos", place.c_str());
    ASSERT_TRUE(Run(1, 4));
    ViewContext* view = ViewOf(g_viewWindows[0]);
    ASSERT_TRUE(view);
    HoldCaptureThread(view);
    ASSERT_EQ(MakeFrameCurrent(view, zentri_test::GradientStill(640, 480)), 1);
    Hover(g_viewWindows[0]);
    ASSERT_GT(BarSeenAfterPainting(), 0.98);
    const RECT placed = BarRect();
    bool frameHidden = false, ran = false;
    double seenMeanwhile = 1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND first = d.WaitForWindow();
            if (!first) return;
            ran = true;
            frameHidden = !IsWindowVisible(frame_);
            for (int i = 0; i < 20 && BarSeenOnScreen(placed) > 0.2; ++i) Sleep(25);
            seenMeanwhile = 0;
            for (int i = 0; i < 40; ++i) {
                seenMeanwhile = std::max(seenMeanwhile, BarSeenOnScreen(placed));
                Sleep(50);
            }
            HWND second = d.WaitForWindow();
            HWND parameters = GetDlgItem(first, 100) ? second : first;
            if (parameters) DialogDriver::Press(parameters, IDCANCEL);
            DialogDriver::WaitClosed(first);
        });
        SendMessageA(g_viewWindows[0], WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    ResumeCaptureThread(view);
    ASSERT_TRUE(ran) << "the correction opens";
    EXPECT_TRUE(frameHidden);
    EXPECT_LT(seenMeanwhile, 0.2) << "the bar stays on the screen without its frame";
    RECT r;
    GetWindowRect(g_viewWindows[0], &r);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Hover(g_viewWindows[0]);
    EXPECT_GT(BarSeenAfterPainting(), 0.98) << "back with its frame";
}

// "Minimize" of a grid's screen options leaves a small strip (the frame
// has no caption, no task bar button, and the host stays hidden): a click
// on the strip brings the grid back over the screen, as the screen shows.
TEST_F(FrameWidgetsTest, AMinimizedGridComesBackWithAClickOnItsStrip) {
    ASSERT_TRUE(Run(4, 0));
    PumpMessages(200);
    SendMessageA(g_viewWindows[0], WM_COMMAND, Z360_ID_MINIMIZE, 0);
    PumpMessages(300);
    ASSERT_TRUE(IsIconic(frame_));
    EXPECT_FALSE(IsWindowVisible(host_)) << "the host stays hidden";
    RECT strip;
    GetWindowRect(frame_, &strip);
    ASSERT_TRUE(zentri_test::Within(strip, zentri_test::ScreenRect())) << "the strip is on the screen";
    EXPECT_LT(zentri_test::ShownShare(g_viewWindows[3]), 0.1) << "the views left the screen";

    ClickAt(POINT{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2});
    double frameShown = 0, viewShown = 0;
    for (int i = 0; i < 100 && (frameShown < 0.9 || viewShown < 0.9); ++i) {
        PumpMessages(50);
        frameShown = zentri_test::ShownShare(frame_);
        viewShown = zentri_test::ShownShare(g_viewWindows[3]);
    }
    EXPECT_FALSE(IsIconic(frame_));
    EXPECT_GE(frameShown, 0.9) << "the grid is back over the screen";
    EXPECT_GE(viewShown, 0.9) << "its views are back on the screen";
    EXPECT_EQ(GetForegroundWindow(), frame_) << "in front, with the keyboard";
}

TEST_F(FrameWidgetsTest, HoverPlacesTheBarAtTheCornerOfTheView) {
    ASSERT_TRUE(Run(4, 4));
    ASSERT_TRUE(ToolbarWindow());
    Hover(g_viewWindows[1]);
    EXPECT_EQ(g_toolbar.servedView, g_viewWindows[1]);
    ExpectAtCornerOf(g_viewWindows[1]);
    Hover(g_viewWindows[2]);
    EXPECT_EQ(g_toolbar.servedView, g_viewWindows[2]);
    ExpectAtCornerOf(g_viewWindows[2]);

    // A report without cursor movement changes nothing.
    SendMessageA(ToolbarWindow(), WM_TOOLBARHOVER, 0, reinterpret_cast<LPARAM>(g_viewWindows[0]));
    EXPECT_EQ(g_toolbar.servedView, g_viewWindows[2]);

    // A view that moves or resizes parks the bar.
    SendMessageA(g_viewWindows[2], WM_MOVE, 0, 0);
    EXPECT_TRUE(Parked());
    EXPECT_EQ(g_toolbar.servedView, nullptr);
}

TEST_F(FrameWidgetsTest, HoverIsIgnoredWhileADialogIsOpen) {
    ASSERT_TRUE(Run(4, 4));
    g_uiBusy = 1;
    Hover(g_viewWindows[1]);
    EXPECT_EQ(g_toolbar.servedView, nullptr);
    EXPECT_TRUE(Parked());
    g_uiBusy = 0;

    // A view busy with a dialog or an editor of its own.
    ViewOf(g_viewWindows[2])->busy = 1;
    Hover(g_viewWindows[1]);
    EXPECT_EQ(g_toolbar.servedView, nullptr);
    ViewOf(g_viewWindows[2])->busy = 0;

    // A real modal dialog on a view: the operator moves the mouse over
    // another view while it is open.
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    HWND servedMeanwhile = g_viewWindows[3];
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            Hover(g_viewWindows[1]);
            servedMeanwhile = g_toolbar.servedView;
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        EXPECT_NE(CheckPassword(g_viewWindows[0]), 1);
    }
    EXPECT_EQ(servedMeanwhile, nullptr);
    EXPECT_TRUE(Parked());

    Hover(g_viewWindows[1]);
    EXPECT_EQ(g_toolbar.servedView, g_viewWindows[1]);
    ExpectAtCornerOf(g_viewWindows[1]);
}

TEST_F(FrameWidgetsTest, BarParksAfterFiveSecondsWithoutMovement) {
    ASSERT_TRUE(Run(4, 4));
    MoveCursor(5, 5);  // away from where the bar shows
    Hover(g_viewWindows[0], -100);
    const DWORD shownAt = GetTickCount();
    ASSERT_FALSE(Parked());
    PumpMessages(2500);
    EXPECT_FALSE(Parked()) << "not before its time";
    while (!Parked() && GetTickCount() - shownAt < 15000) PumpMessages(100);
    EXPECT_TRUE(Parked());
    EXPECT_GT(GetTickCount() - shownAt, kToolbarParkAfterMs);
    EXPECT_EQ(g_toolbar.servedView, nullptr);
}

TEST_F(FrameWidgetsTest, BarStaysWhileADialogOrAMenuIsOpen) {
    ASSERT_TRUE(Run(4, 4));
    Hover(g_viewWindows[0], -100);
    MoveCursor(5, 5);
    g_toolbar.lastActivity = GetTickCount() - 10000;
    g_uiBusy = 1;
    SendMessageA(ToolbarWindow(), WM_TIMER, kToolbarTimer, 0);
    EXPECT_FALSE(Parked()) << "a dialog is open";
    g_uiBusy = 0;
    g_toolbar.menuOpen = 1;
    SendMessageA(ToolbarWindow(), WM_TIMER, kToolbarTimer, 0);
    EXPECT_FALSE(Parked()) << "a menu of the bar is open";
    g_toolbar.menuOpen = 0;
    SendMessageA(ToolbarWindow(), WM_TIMER, kToolbarTimer, 0);
    EXPECT_FALSE(Parked()) << "the menu's time counts as activity";
    g_toolbar.lastActivity = GetTickCount() - 10000;
    SendMessageA(ToolbarWindow(), WM_TIMER, kToolbarTimer, 0);
    EXPECT_TRUE(Parked());
}

TEST_F(FrameWidgetsTest, PressOnOneToolbarButtonAndReleaseOnAnotherDoesNothing) {
    ASSERT_TRUE(Run(4, 4));
    HWND view = g_viewWindows[1];
    RecordCommandsOf(view);
    Hover(view);
    // Buttons: 0 view modes, 1 playback, 2 snapshot, 3 cameras, 4 full screen.
    Click(70, 40);          // snapshot down, playback up
    Click(70, 70, 40);      // released below the bar
    Click(40, 170);         // released past the last button
    PumpMessages();
    EXPECT_TRUE(CommandsOf(view).empty());
    Click(70, 75);
    Click(40, 40);
    EXPECT_EQ(CommandsOf(view), (std::vector<int>{920, 910}));
    EXPECT_EQ(GetFocus(), view) << "the served view has the keyboard";
}

TEST_F(FrameWidgetsTest, FullScreenButtonSendsTheToggleAndForgetsTheView) {
    ASSERT_TRUE(Run(4, 4));
    HWND view = g_viewWindows[2];
    RecordCommandsOf(view);
    Hover(view);
    Click(140, 140);
    g_soloView.active = 1;
    Hover(view, 3);
    Click(140, 140);
    g_soloView = SoloViewState{};
    EXPECT_EQ(CommandsOf(view), (std::vector<int>{916, 917}));
    EXPECT_EQ(g_toolbar.servedView, nullptr);
    EXPECT_FALSE(Parked()) << "placed once more, over the view";
}

TEST_F(FrameWidgetsTest, CameraMenuListsEverySlotAndSwitchesTheView) {
    ASSERT_TRUE(Run(4, 4));
    HWND view = g_viewWindows[1];
    RecordCommandsOf(view);
    Hover(view);
    {
        PopupMenuDriver menu(28002);
        Click(100, 100);
        ASSERT_TRUE(menu.Seen());
        ASSERT_EQ(menu.Items().size(), 3u);
        EXPECT_EQ(menu.Commands(), (std::vector<int>{28000, 28001, 28002}));
        EXPECT_EQ(menu.Items()[0].text, L"North");
        EXPECT_EQ(menu.Items()[2].text, L"R&&D") << "shown as typed";
        EXPECT_TRUE(menu.Items()[1].checked) << "the view's own camera (its view id's slot)";
    }
    PumpMessages();
    EXPECT_EQ(g_scratchRecord.cameraId, 12);
    EXPECT_EQ(CommandsOf(view), (std::vector<int>{904}));
    EXPECT_EQ(g_toolbar.menuOpen, 0);

    // Commands past the list change nothing.
    g_scratchRecord.cameraId = 0;
    SendMessageA(ToolbarWindow(), WM_COMMAND, 28003, 0);
    PumpMessages();
    EXPECT_EQ(g_scratchRecord.cameraId, 0);
    EXPECT_EQ(CommandsOf(view).size(), 1u);
}

TEST_F(FrameWidgetsTest, ViewModeMenuOffersTheOtherModesToTheView) {
    ASSERT_TRUE(Run(4, 4));
    HWND view = g_viewWindows[0];
    ViewContext* context = ViewOf(view);
    ASSERT_TRUE(context);
    RecordCommandsOf(view);
    context->record.lensType = 2;
    context->record.viewMode360 = 14;  // invalid: taken as 0
    Hover(view);
    {
        PopupMenuDriver menu(2661);
        Click(10, 10);
        ASSERT_TRUE(menu.Seen());
        EXPECT_EQ(menu.Commands(), (std::vector<int>{2657, 2659, 0, 2661, 2662, 2671, 2672, 0, 2673, 2656, 931,
                                                     2668, 0, 2660}));
        EXPECT_FALSE(menu.Items()[0].text.empty()) << "the language library's text";
    }
    PumpMessages();
    EXPECT_EQ(context->record.viewMode360, 0);
    EXPECT_EQ(CommandsOf(view), (std::vector<int>{2661})) << "the choice reaches the view";

    // 180-degree lenses mark their current mode; plain pictures have no menu.
    context->record.lensType = 8;
    context->record.wideMode = 1;
    {
        PopupMenuDriver menu;
        Click(10, 10);
        ASSERT_TRUE(menu.Seen());
        ASSERT_EQ(menu.Items().size(), 7u);
        EXPECT_EQ(menu.Items()[1].command, 2664);
        EXPECT_TRUE(menu.Items()[1].checked && menu.Items()[1].grayed);
    }
    context->record.lensType = 1;
    {
        PopupMenuDriver menu(0, 1000);
        Click(10, 10);
        EXPECT_FALSE(menu.Seen());
    }
}

TEST_F(FrameWidgetsTest, MissingOrSingleCameraStoreHasNoCameraButton) {
    DeleteFileA(folder_.File(kCameraStoreFile).c_str());
    LoadCameraConfigFile();
    EXPECT_EQ(g_cameraList.count, 0);
    EXPECT_EQ(g_cameraList.slots, nullptr);
    // 5899 bytes: one slot, and too few bytes behind it to make another.
    std::vector<unsigned char> bytes(5899, 0);
    CameraRecord r = PlainCameraRecord(5, "Only");
    std::memcpy(bytes.data(), &r, sizeof r);
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder_.File(kCameraStoreFile), bytes.data(), bytes.size()));
    SetCurrentDirectoryA(program_folder_.c_str());
    LoadCameraConfigFile();
    EXPECT_EQ(g_cameraList.count, 1) << "from the module folder, whatever the current directory";
    EXPECT_EQ(g_cameraList.slots[0].record.cameraId, 5);
    LayoutToolbarButtons();
    EXPECT_EQ(g_toolbar.layout.count, 3);
    FreeCameraConfigArray();
    EXPECT_EQ(g_cameraList.count, 0);
}

// ---------------------------------------------------------------------------
// Tray icon

TEST_F(FrameWidgetsTest, BackgroundModeGivesTheFrameBackThroughTheTray) {
    SetKey("Panorama", "Background", "1");
    ASSERT_TRUE(Run(4, 0));
    HWND tray = SysTrayWindow();
    ASSERT_TRUE(tray) << "only the tray icon shows";
    char name[64];
    GetClassNameA(tray, name, sizeof name);
    EXPECT_STREQ(name, kSysTrayClassName);
    EXPECT_FALSE(IsWindowVisible(tray));
    ASSERT_TRUE(SysTrayIconShown());
    EXPECT_FALSE(IsWindowVisible(frame_));
    EXPECT_FALSE(IsWindowVisible(host_));
    EXPECT_EQ(g_backgroundMode, 1);

    // The operator right-clicks the icon and picks the monitoring window.
    {
        PopupMenuDriver menu(915);
        SendMessageA(tray, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
        ASSERT_TRUE(menu.Seen());
        EXPECT_EQ(menu.Commands(), (std::vector<int>{915, 0, 910, 0, 907}));
        EXPECT_EQ(menu.Items()[2].text, std::wstring(L"") + LoadResString(912)) << "playback shows text 912";
    }
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(frame_));
    EXPECT_FALSE(SysTrayIconShown());
    EXPECT_EQ(g_backgroundMode, 0);
    EXPECT_EQ(GetKey("Panorama", "Background"), "0");
}

TEST_F(FrameWidgetsTest, RestoreIsForCallerZeroOnly) {
    ASSERT_TRUE(Run(4, 4));
    ShowWindow(frame_, SW_HIDE);
    ASSERT_EQ(CreateSysTrayIcon(), 1);
    EXPECT_EQ(CreateSysTrayIcon(), 1) << "one icon, however often";
    SendMessageA(SysTrayWindow(), WM_COMMAND, 915, 0);
    EXPECT_FALSE(IsWindowVisible(frame_));
    EXPECT_TRUE(SysTrayIconShown());
    EXPECT_EQ(GetKey("Panorama", "Background"), "<absent>");
    // Destroying the frame takes its icon away.
    DestroyWindow(frame_);
    EXPECT_FALSE(SysTrayIconShown());
}

TEST_F(FrameWidgetsTest, WrongPasswordKeepsTrayCommandsFromRunning) {
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    SetKey("Panorama", "Background", "1");
    ASSERT_TRUE(Run(1, 0));
    HWND tray = SysTrayWindow();
    ASSERT_TRUE(tray);
    HWND player = Keep(MakeRecorder(nullptr, 0, 0, 50, 50));
    g_dvrFrameWindow = player;
    g_protected = 1;
    for (int command : {915, 910, 907}) {
        SCOPED_TRACE(command);
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "wrong");
            DialogDriver::Press(dialog, IDOK);
            HWND box = d.WaitForWindow();
            ASSERT_TRUE(box);
            DialogDriver::Press(box, IDOK);
            ASSERT_TRUE(DialogDriver::WaitClosed(box));
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        SendMessageA(tray, WM_COMMAND, command, 0);
    }
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(frame_));
    EXPECT_TRUE(SysTrayIconShown());
    EXPECT_TRUE(CommandsOf(player).empty()) << "the player is not closed";

    // The right password lets the command through, asked once.
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            DialogDriver::SetText(dialog, Z360_IDC_PASSWORD_OLD, "Secret");
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
            EXPECT_TRUE(d.NoWindowFor(500));
        });
        SendMessageA(tray, WM_COMMAND, 910, 0);
    }
    EXPECT_EQ(CommandsOf(player), (std::vector<int>{907})) << "an open player is closed";
}

// The exit ends the process: it runs in a child process of the test.
constexpr char kExitFolderVariable[] = "ZENTRI_TRAY_EXIT_FOLDER";

void RunTrayExitInChild(const std::string& folder) {
    std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder.c_str());
    SetKey("Panorama", "Background", "1");
    HWND frame = RunHalvornik(nullptr, 0, 1, nullptr, 0, nullptr, 0, nullptr);
    HWND tray = SysTrayWindow();
    if (!frame || !tray) return;
    SendMessageA(tray, WM_COMMAND, 907, 0);
}

TEST_F(FrameWidgetsTest, ExitFromTheTrayEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv(kExitFolderVariable);
    const std::string folder = inherited ? inherited : folder_.path();
    if (!inherited) SetEnvironmentVariableA(kExitFolderVariable, folder.c_str());
    EXPECT_EXIT(RunTrayExitInChild(folder), ::testing::ExitedWithCode(1), "");
    SetEnvironmentVariableA(kExitFolderVariable, nullptr);
}

}  // namespace
