// The image library's controls in real windows: driven by messages, their
// notifications recorded by a parent window, their painting read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagelib/controls.h"
#include "imagelib/qvdib7.h"
#include "tests/support/window_pixels.h"

namespace {

// The library handle as already loaded in this test program, or null when it is not.
HMODULE Library() { return GetModuleHandleA("QvDib7.dll"); }

// One recorded WM_COMMAND: the control id in wParam and the notification data in lParam.
struct Command {
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window that records the WM_COMMAND messages of its children.
class Parent {
public:
    Parent(int width = 300, int height = 200) {
        // The class is registered once per process and shared by every Parent.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = "Controls Test Parent";
            registered = RegisterClassA(&wc) != 0;
        }
        // Topmost and visible, so the pixels read back from the screen are the controls' own.
        window_ = CreateWindowExA(WS_EX_TOPMOST, "Controls Test Parent", "", WS_POPUP | WS_VISIBLE,
                                  20, 20, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), this);
        // The pointer is stored only after creation, so messages sent during CreateWindowExA find
        // no Parent and go to DefWindowProcA.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Destroying the parent destroys its child controls with it.
    ~Parent() { DestroyWindow(window_); }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    HWND window() const { return window_; }
    std::vector<Command> commands;

    HWND Child(const char* cls, int id, int x, int y, int w, int h, DWORD style = 0) {
        // The id travels in the menu handle, as child windows take it, and comes back in each
        // WM_COMMAND's wParam.
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
    }

    // Values of the WM_COMMAND notifications received (lParam, sign-extended).
    std::vector<int> Values() const {
        std::vector<int> v;
        for (const Command& c : commands) v.push_back(static_cast<int>(c.lParam));
        return v;
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // Only WM_COMMAND is recorded; everything else goes to the default procedure.
        if (msg == WM_COMMAND && self) {
            self->commands.push_back({wp, lp});
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND window_;
};

void Pump() {
    MSG msg;
    // Dispatches everything already queued and returns without waiting.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps messages until `done` holds or `ms` milliseconds have passed.
template <typename F>
bool PumpUntil(F done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
        if (GetTickCount() - start > ms) return false;
        // Waits up to 20 ms or until input arrives, so the spin's 100 ms timer messages get
        // pumped.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    return true;
}

void PumpFor(DWORD ms) {
    // A condition that never holds makes PumpUntil run the full time.
    PumpUntil([] { return false; }, ms);
}

// The window's client pixels as 0xRRGGBB, read back from the screen.
class Pixels {
public:
    explicit Pixels(HWND window) {
        // Pending paints are done before the screen is read.
        UpdateWindow(window);
        Pump();
        RECT r;
        GetClientRect(window, &r);
        width_ = r.right;
        height_ = r.bottom;
        px_ = zentri_test::ReadWindowPixels(window, width_, height_);
    }
    // Row-major index y * width + x; the top byte is dropped before comparing.
    uint32_t at(int x, int y) const { return px_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF; }
    // Counts pixels of one colour in the half-open box x0..x1 by y0..y1.
    int Count(int x0, int y0, int x1, int y1, uint32_t rgb) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == rgb;
        return n;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> px_;
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080, kLightGrey = 0xC0C0C0,
                   kYellow = 0xFFFF00, kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;

DibHandle SolidDib(int w, int h, BYTE r, BYTE g, BYTE b) {
    // Fills a new 24-bit DIB with one colour; each pixel is stored blue, green, red.
    DibHandle dib = CreateDIB(static_cast<DWORD>(w), h, 24);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    BYTE* bits = FindDIBBits(header);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored in 16.
    int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bits[y * stride + x * 3] = b;
            bits[y * stride + x * 3 + 1] = g;
            bits[y * stride + x * 3 + 2] = r;
        }
    GlobalUnlock(dib);
    return dib;
}

int SpinValue(HWND spin) { return static_cast<int>(SendMessageA(spin, WM_SPIN_GETVALUE, 0, 0)); }
void SetRange(HWND spin, int lo, int hi) {
    // Each bound is cut to 16 bits first, so -10 travels as 0xFFF6 and the control reads it back
    // signed.
    SendMessageA(spin, WM_SPIN_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
void SetValue(HWND spin, int v, LPARAM force = 0) {
    SendMessageA(spin, WM_SPIN_SETVALUE, static_cast<WPARAM>(static_cast<WORD>(v)), force);
}
const LPARAM kUpper = MAKELPARAM(5, 5);   // a point in the upper half of a 20 x 40 spin
// y 35 lies below the middle line at 20 of a 40-high spin.
const LPARAM kLower = MAKELPARAM(5, 35);

// Checks each global class's style, background, cursor and room for a state pointer, then the
// forwarding class separately.
TEST(Controls, ClassesAreRegisteredWithTheirLooks) {
    HMODULE lib = Library();
    ASSERT_NE(lib, nullptr);
    HCURSOR hit = LoadCursorA(lib, "Hit");
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(LoadCursorA(lib, "PView"), nullptr);
    struct Case {
        const char* name;
        UINT style;
        HBRUSH background;
        bool hitCursor;
    };
    const Case cases[] = {
        {QVDIB_CLASS_PROGRESS, CS_GLOBALCLASS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), false},
        {QVDIB_CLASS_GRADIENT, CS_GLOBALCLASS | CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), true},
        {QVDIB_CLASS_PAINT_DIB, CS_GLOBALCLASS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), false},
        {QVDIB_CLASS_SPIN, CS_GLOBALCLASS, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), false},
        {QVDIB_CLASS_PREVIEW, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
         static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), false},
        {QVDIB_CLASS_SHOW_COLOR, CS_GLOBALCLASS | CS_DBLCLKS, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), true},
    };
    for (const Case& c : cases) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        // Global classes are found from any module of the process.
        ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), c.name, &wc)) << c.name;
        EXPECT_EQ(wc.style, c.style) << c.name;
        EXPECT_EQ(wc.hbrBackground, c.background) << c.name;
        EXPECT_GE(wc.cbWndExtra, static_cast<int>(sizeof(void*))) << c.name;
        if (c.hitCursor) {
            EXPECT_EQ(wc.hCursor, hit) << c.name;
        } else {
            EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW))) << c.name;
        }
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // The forwarding class is found through the library's handle but not through the program's, so
    // it is not global.
    ASSERT_TRUE(GetClassInfoExA(lib, QVDIB_CLASS_ACTIVEX_CHILD, &wc));
    EXPECT_EQ(wc.style, 0u);
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), QVDIB_CLASS_ACTIVEX_CHILD, &wc))
        << "the forwarding class is the library's own, not global";
}

TEST(SpinControl, HeldUpperHalfFromMinus3StopsAtZero) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 77, 10, 10, 20, 40);
    ASSERT_NE(spin, nullptr);
    SetRange(spin, -10, 10);
    SetValue(spin, -3);
    parent.commands.clear();
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    // The press steps to -2 and the timer ticks reach 0, where stepping halts although 10 is the
    // limit.
    ASSERT_TRUE(PumpUntil([&] { return SpinValue(spin) == 0; }, 10000));
    PumpFor(400);  // several more ticks' worth: nothing may move
    EXPECT_EQ(SpinValue(spin), 0);
    EXPECT_EQ(parent.Values(), (std::vector<int>{-2, -1, 0}));
    for (const Command& c : parent.commands) EXPECT_EQ(c.wParam, 77u);
    // KillTimer fails when no timer exists, which shows the control stopped its own.
    EXPECT_FALSE(KillTimer(spin, SPIN_TIMER_ID)) << "the timer stops at zero";
    SendMessageA(spin, WM_LBUTTONUP, 0, kUpper);
    EXPECT_EQ(parent.Values().back(), 0);
    // Three steps plus the 0 that every button-up reports.
    EXPECT_EQ(parent.commands.size(), 4u);
}

TEST(SpinControl, StepsAccelerateWhileHeld) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 5, 10, 10, 20, 40);
    SetRange(spin, -32000, 32000);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    // With the real timer killed, each WM_TIMER below is one tick and the test does not depend on
    // timing.
    KillTimer(spin, SPIN_TIMER_ID);  // the ticks are sent by hand below
    std::vector<int> values = {SpinValue(spin)};
    for (int tick = 0; tick < 37; ++tick) {
        SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
        values.push_back(SpinValue(spin));
    }
    // The expected increase per tick, index 0 being the press: 1 for the press and three ticks,
    // then 2, 3, 5, 10, 30, 50, 100 and 200 as the hold grows.
    const int want[] = {1,  1,  1,  1,  2,  2,  2,  3,   3,   3,   3,   3,   5,
                        5,  5,  5,  5,  10, 10, 10, 10,  10,  30,  30,  30,  30,
                        30, 50, 50, 50, 50, 50, 100, 100, 100, 100, 100, 200};
    ASSERT_EQ(values.size(), sizeof want / sizeof want[0]);
    EXPECT_EQ(values[0], 1) << "the press itself steps once";
    // Steps are checked as differences between successive values.
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(values[i] - values[i - 1], want[i]) << "timer tick " << i;
    EXPECT_EQ(parent.Values(), values) << "every step is reported with its value";
    SendMessageA(spin, WM_LBUTTONUP, 0, kUpper);

    // The lower half counts down the same way.
    SetValue(spin, -5);
    parent.commands.clear();
    // From -5 the press gives -6 and one tick -7; the release then reports 0.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kLower);
    KillTimer(spin, SPIN_TIMER_ID);
    SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
    EXPECT_EQ(SpinValue(spin), -7);
    SendMessageA(spin, WM_LBUTTONUP, 0, kLower);
    EXPECT_EQ(parent.Values(), (std::vector<int>{-6, -7, 0}));
}

TEST(SpinControl, LimitWithoutWrapHoldsAndStops) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 5, 10, 10, 20, 40);
    SetRange(spin, 5, 10);
    SetValue(spin, 9);
    parent.commands.clear();
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    // The press steps 9 to the upper limit 10; the tick would go past it, so the value holds.
    EXPECT_EQ(SpinValue(spin), 10);
    SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
    EXPECT_EQ(SpinValue(spin), 10);
    EXPECT_FALSE(KillTimer(spin, SPIN_TIMER_ID)) << "the limit stops the timer";
    EXPECT_EQ(parent.Values(), (std::vector<int>{10})) << "an unchanged value is not reported";
    SendMessageA(spin, WM_LBUTTONUP, 0, kUpper);

    SetValue(spin, 6);
    // The press steps 6 to 5; the manual tick then finds the lower limit and stops the real timer.
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kLower);
    SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
    EXPECT_EQ(SpinValue(spin), 5);
    EXPECT_FALSE(KillTimer(spin, SPIN_TIMER_ID));
    SendMessageA(spin, WM_LBUTTONUP, 0, kLower);
}

TEST(SpinControl, WrapJumpsToTheOtherLimitAndKeepsStepping) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 5, 10, 10, 20, 40);
    SetRange(spin, 5, 10);
    EXPECT_EQ(SendMessageA(spin, WM_SPIN_SETWRAP, 1, 0), 1);
    SetValue(spin, 9);
    parent.commands.clear();
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
    SendMessageA(spin, WM_TIMER, SPIN_TIMER_ID, 0);
    // With wrap, a step past 10 lands on 5 and the next step continues to 6.
    EXPECT_EQ(parent.Values(), (std::vector<int>{10, 5, 6}));
    EXPECT_TRUE(KillTimer(spin, SPIN_TIMER_ID)) << "stepping goes on";
    SendMessageA(spin, WM_LBUTTONUP, 0, kUpper);

    SetValue(spin, 5);
    parent.commands.clear();
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kLower);
    SendMessageA(spin, WM_LBUTTONUP, 0, kLower);
    // Downward from 5 the press wraps to 10, and the release adds 0.
    EXPECT_EQ(parent.Values(), (std::vector<int>{10, 0}));
}

TEST(SpinControl, SetValueNotifiesOnlyInsideTheRange) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 9, 10, 10, 20, 40);
    SetRange(spin, -10, 10);
    parent.commands.clear();
    SetValue(spin, 50);
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(SpinValue(spin), 50) << "stored although outside";
    SetValue(spin, -7);
    EXPECT_EQ(SpinValue(spin), -7) << "sign-extended";
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].wParam, 9u);
    // A SETVALUE notification carries 1, not the value.
    EXPECT_EQ(parent.commands[0].lParam, 1);
    SetValue(spin, -7);  // unchanged: nothing
    EXPECT_EQ(parent.commands.size(), 1u);
    SetValue(spin, -7, 1);  // unchanged but forced
    EXPECT_EQ(parent.commands.size(), 2u);
}

TEST(SpinControl, SetRangeNormalisesAndClampsSilently) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 9, 10, 10, 20, 40);
    SetValue(spin, 150);
    parent.commands.clear();
    // An empty range is widened by SpinNormalizeRange; the clamp of 150 to 100 sends nothing.
    EXPECT_EQ(SendMessageA(spin, WM_SPIN_SETRANGE, 0, MAKELPARAM(5, 5)), 1);
    EXPECT_EQ(SpinValue(spin), 100) << "5..5 became 0..100";
    SetRange(spin, -120, -20);
    // 100 is clamped down to the new maximum -20.
    EXPECT_EQ(SpinValue(spin), -20);
    SetValue(spin, -120);
    SetRange(spin, 0, 10);
    // -120 is clamped up to the new minimum 0.
    EXPECT_EQ(SpinValue(spin), 0);
    EXPECT_EQ(parent.Values(), (std::vector<int>{1})) << "only the SETVALUE was reported";
}

TEST(SpinControl, CancelModeEndsThePress) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 9, 10, 10, 20, 40);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    EXPECT_EQ(GetCapture(), spin);
    // WM_CANCELMODE ends the press as a button-up would, except that no 0 is reported.
    SendMessageA(spin, WM_CANCELMODE, 0, 0);
    EXPECT_NE(GetCapture(), spin);
    EXPECT_FALSE(KillTimer(spin, SPIN_TIMER_ID)) << "no stepping after the press was cancelled";
    // Only the press's own step took place.
    EXPECT_EQ(SpinValue(spin), 1);
}

TEST(SpinControl, PaintsArrowsPressedHalfAndDisabledLook) {
    Parent parent;
    HWND spin = parent.Child(QVDIB_CLASS_SPIN, 9, 10, 10, 20, 40);
    {
        Pixels p(spin);
        EXPECT_EQ(p.at(0, 0), kBlack) << "outline";
        EXPECT_EQ(p.at(5, 20), kBlack) << "middle line";
        // Each arrow's middle row runs through x 10: at y 10 in the upper half, at y 30 in the
        // lower.
        EXPECT_EQ(p.at(10, 10), kBlack) << "upper arrow";
        EXPECT_EQ(p.at(10, 30), kBlack) << "lower arrow";
        EXPECT_EQ(p.at(1, 5), kWhite) << "raised: white highlight on the left";
        // The raised shadow is two columns wide, at x 17 and 18.
        EXPECT_EQ(p.at(18, 5), kGrey) << "raised: grey shadow on the right";
        EXPECT_EQ(p.at(5, 15), kLightGrey) << "face";
    }
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, kUpper);
    // The timer is killed so the picture is read with the press still shown.
    KillTimer(spin, SPIN_TIMER_ID);
    {
        Pixels p(spin);
        EXPECT_EQ(p.at(1, 5), kGrey) << "sunken: grey line on the left";
        EXPECT_NE(p.at(18, 5), kGrey) << "sunken: no shadow";
        // The sunken arrow is shifted by one, so its middle row is at y 11 and reaches x 11.
        EXPECT_EQ(p.at(11, 11), kBlack) << "the arrow moved right and down";
        EXPECT_EQ(p.at(1, 25), kWhite) << "the other half stays raised";
    }
    SendMessageA(spin, WM_LBUTTONUP, 0, kUpper);
    // EnableWindow sends WM_ENABLE, which sets the disabled look.
    EnableWindow(spin, FALSE);
    {
        Pixels p(spin);
        // The two boxes are the upper and lower faces inside the outline.
        EXPECT_EQ(p.Count(2, 2, 18, 19, kBlack), 0) << "no filled arrow when disabled";
        EXPECT_GT(p.Count(2, 2, 18, 19, kBlue), 0) << "blue outline";
        EXPECT_GT(p.Count(2, 21, 18, 38, kBlue), 0);
    }
}

TEST(ProgressControl, TextChangesColourWhereTheBarEnds) {
    Parent parent;
    HWND bar = parent.Child(QVDIB_CLASS_PROGRESS, 3, 10, 10, 200, 24);
    ASSERT_NE(bar, nullptr);
    // DLGC_STATIC tells dialogs to treat the bar like static text.
    EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // A changed percent returns 0.
    EXPECT_EQ(SendMessageA(bar, WM_PROGRESS_SETPERCENT, 50, 0), 0);
    Pixels p(bar);
    EXPECT_EQ(p.at(2, 2), kYellow) << "filled part";
    // (2,2) and (197,2) lie outside the centred text, so they show the two backgrounds.
    EXPECT_EQ(p.at(197, 2), kBlue) << "the rest";
    // The centred text "50 %" straddles the end of the bar at x = 100.
    EXPECT_GT(p.Count(80, 0, 100, 24, kBlue), 0) << "blue text on yellow";
    EXPECT_GT(p.Count(100, 0, 120, 24, kYellow), 0) << "yellow text on blue";
}

int g_paints = 0;
WNDPROC g_progressProc = nullptr;
// Counts WM_PAINT messages reaching the progress bar, then hands every message on to its own
// procedure.
LRESULT CALLBACK CountPaints(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) ++g_paints;
    return CallWindowProcA(g_progressProc, w, msg, wp, lp);
}

TEST(ProgressControl, SamePercentTwicePaintsOnce) {
    Parent parent;
    HWND bar = parent.Child(QVDIB_CLASS_PROGRESS, 3, 10, 10, 200, 24);
    // Pumping first lets the creation paint happen before counting starts.
    Pump();
    g_progressProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));
    g_paints = 0;
    EXPECT_EQ(SendMessageA(bar, WM_PROGRESS_SETPERCENT, 40, 0), 0);
    EXPECT_EQ(g_paints, 1) << "painted at once";
    EXPECT_EQ(SendMessageA(bar, WM_PROGRESS_SETPERCENT, 40, 0), 1);
    EXPECT_EQ(g_paints, 1);
    // lParam 1 forces a repaint of the same percent, which returns 0 like a change.
    EXPECT_EQ(SendMessageA(bar, WM_PROGRESS_SETPERCENT, 40, 1), 0) << "forced";
    EXPECT_EQ(g_paints, 2);
    // The original procedure is put back before the bar is destroyed.
    SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
}

TEST(PreviewControl, FitsTheSourceIntoItsSquare) {
    Parent parent;
    HWND preview = parent.Child(QVDIB_CLASS_PREVIEW, 12, 10, 10, 100, 130);
    ASSERT_NE(preview, nullptr);
    // A red 640 x 480 source; fitted into the 100-pixel square it gives 100 x 75.
    DibHandle source = SolidDib(640, 480, 255, 0, 0);
    EXPECT_EQ(SendMessageA(preview, WM_PREVIEW_SETSOURCE, reinterpret_cast<WPARAM>(source), 0), 1);
    DestroyDIB(source);  // not kept by the control
    auto dib = reinterpret_cast<DibHandle>(SendMessageA(preview, WM_PREVIEW_GETDIB, 0, 0));
    ASSERT_NE(dib, nullptr);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, 100);
    EXPECT_EQ(header->biHeight, 75);
    EXPECT_EQ(header->biBitCount, 24);
    GlobalUnlock(dib);
    auto* state = reinterpret_cast<PreviewState*>(SendMessageA(preview, WM_PREVIEW_GETSTATE, 0, 0));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->side, 100) << "the smaller of 100 x 130";
    EXPECT_EQ(state->offsetX, 0);
    // (100 - 75) / 2 rounds down to 12.
    EXPECT_EQ(state->offsetY, 12);
    EXPECT_EQ(state->previewWidth, 100);
    EXPECT_EQ(state->previewHeight, 75);

    // Clicked at y 62, the report is y 50 after subtracting the offset 12.
    SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(50, 62));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].wParam, 12u);
    EXPECT_EQ(LOWORD(parent.commands[0].lParam), 50);
    EXPECT_EQ(HIWORD(parent.commands[0].lParam), 50);
    // The control records the parent it reported to.
    EXPECT_EQ(state->parent, parent.window());

    EXPECT_EQ(SendMessageA(preview, WM_PREVIEW_SETCURSOR, 1, 0), 1);
    EXPECT_EQ(SendMessageA(preview, WM_PREVIEW_SETSOURCE, 0, 0), 0) << "no source";
    EXPECT_EQ(reinterpret_cast<DibHandle>(SendMessageA(preview, WM_PREVIEW_GETDIB, 0, 0)), dib)
        << "a bad source keeps the old preview";

    Pixels p(preview);
    EXPECT_EQ(p.at(50, 50), kRed) << "the picture";
    // The picture covers y 12 to 87, so 5 and 95 show the light grey class background.
    EXPECT_EQ(p.at(50, 5), kLightGrey) << "above the picture";
    EXPECT_EQ(p.at(50, 95), kLightGrey) << "below the picture";
}

TEST(PaintDibControl, StretchesOrShowsUnscaled) {
    Parent parent;
    HWND stretched = parent.Child(QVDIB_CLASS_PAINT_DIB, 1, 10, 10, 40, 40);
    // Style bit 0 asks for the unscaled look.
    HWND unscaled = parent.Child(QVDIB_CLASS_PAINT_DIB, 2, 60, 10, 40, 40, 1);
    DibHandle dib = SolidDib(4, 4, 0, 255, 0);
    // The same picture is shown by both controls, each holding a lock on it.
    EXPECT_EQ(SendMessageA(stretched, WM_PAINTDIB_SETDIB, reinterpret_cast<WPARAM>(dib), 0), 0);
    EXPECT_EQ(SendMessageA(unscaled, WM_PAINTDIB_SETDIB, reinterpret_cast<WPARAM>(dib), 0), 0);
    EXPECT_EQ(SendMessageA(stretched, WM_PAINTDIB_RESETPALETTE, 0, 0), 0);
    {
        Pixels p(stretched);
        EXPECT_EQ(p.at(2, 2), kGreen);
        EXPECT_EQ(p.at(37, 37), kGreen);
    }
    {
        Pixels p(unscaled);
        EXPECT_EQ(p.at(2, 2), kGreen);
        // The margin is compared with the class background, the system window colour, turned into
        // 0xRRGGBB.
        COLORREF window = GetSysColor(COLOR_WINDOW);
        uint32_t background = (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window);
        EXPECT_EQ(p.at(30, 30), background) << "outside the unscaled picture";
    }
    // The caller keeps owning the picture; the controls let go of it.
    SendMessageA(stretched, WM_PAINTDIB_SETDIB, 0, 0);
    DestroyWindow(unscaled);
    // Both locks were undone: one by a null SETDIB, one by destroying the window.
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 0u);
    DestroyDIB(dib);
}

TEST(ShowColorControl, PaintsItsColourAndReportsClicks) {
    Parent parent;
    HWND swatch = parent.Child(QVDIB_CLASS_SHOW_COLOR, 44, 10, 10, 30, 20);
    // Window extra bytes start at zero, so a new swatch is black.
    EXPECT_EQ(SendMessageA(swatch, WM_SHOWCOLOR_GET, 0, 0), 0) << "black at creation";
    EXPECT_EQ(SendMessageA(swatch, WM_SHOWCOLOR_SET, 0, RGB(255, 0, 0)), 0);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(swatch, WM_SHOWCOLOR_GET, 0, 0)), RGB(255, 0, 0));
    {
        Pixels p(swatch);
        EXPECT_EQ(p.at(5, 5), kRed);
        // The class brush is white and the fill stops one pixel inside the client.
        EXPECT_EQ(p.at(0, 0), kWhite) << "a one-pixel white border";
        EXPECT_EQ(p.at(29, 19), kWhite);
    }
    // SETALT sets the colour just as SET does.
    SendMessageA(swatch, WM_SHOWCOLOR_SETALT, 0, RGB(0, 0, 255));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(swatch, WM_SHOWCOLOR_GET, 0, 0)), RGB(0, 0, 255));
    SendMessageA(swatch, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(parent.commands.empty()) << "posted, not sent";
    Pump();
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].wParam, 44u);
    // A click carries no coordinates: lParam is 0.
    EXPECT_EQ(parent.commands[0].lParam, 0);
}

std::vector<UINT> g_forwarded;
// Records each forwarded message and answers 42 to WM_USER + 5 only.
LRESULT CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM) {
    g_forwarded.push_back(msg);
    return msg == WM_USER + 5 ? 42 : 0;
}

TEST(ActivexChild, HiddenChildForwardsToTheHostProcedure) {
    Parent parent;
    // The new child is created beside this sibling, under the same parent.
    HWND sibling = parent.Child("Static", 1, 0, 0, 10, 10);
    int parameter = 0;
    g_forwarded.clear();
    HWND child = CreateActivexChild(sibling, &parameter, HostProc);
    ASSERT_NE(child, nullptr);
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    EXPECT_STREQ(cls, QVDIB_CLASS_ACTIVEX_CHILD);
    EXPECT_EQ(GetParent(child), parent.window());
    EXPECT_FALSE(IsWindowVisible(child));
    // The caller's parameter is kept in the child's user data.
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&parameter));
    EXPECT_TRUE(g_forwarded.empty()) << "creation goes to the default procedure only";
    // The host's answer comes back as the result of SendMessage.
    EXPECT_EQ(SendMessageA(child, WM_USER + 5, 0, 0), 42);
    SetWindowTextA(child, "abc");  // the host answers 0: the default procedure does the work
    EXPECT_EQ(GetWindowTextLengthA(child), 3);
    ASSERT_GE(g_forwarded.size(), 2u);
    EXPECT_EQ(g_forwarded[0], static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(g_forwarded[1], static_cast<UINT>(WM_SETTEXT));
    DestroyWindow(child);
}

}  // namespace
