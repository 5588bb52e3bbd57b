// Gradients through the image library's exports: the records of the
// gradient table library, the preview control painted in a real window and
// the chooser run by SetupGradient, driven from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "imagelib/controls.h"
#include "imagelib/gradient_chooser.h"
#include "imagelib/qvdib7.h"
#include "tests/support/window_pixels.h"

namespace {

// A record of n segments on the heap of the library (freed with FreeGradient).
struct OwnedGradient {
    // Null is allowed here: FreeGradient skips a null pointer, so wrapping a failed
    // DuplicateGradient still destructs without effect.
    GradientRecord* record = nullptr;
    explicit OwnedGradient(GradientRecord* r) : record(r) {}
    ~OwnedGradient() { FreeGradient(record); }
};

// The vector is value-initialised, so the 36 leading bytes, blendType and coloring stay zero: a
// linear blend with RGB colouring, with the middle fixed at 0.5.
std::vector<uint8_t> OneSegment(double r0, double g0, double b0, double a0, double r1, double g1, double b1,
                                double a1) {
    std::vector<uint8_t> bytes(40 + 96);
    auto* g = reinterpret_cast<GradientRecord*>(bytes.data());
    g->segmentCount = 1;
    GradientSegment& s = g->segments[0];
    s.left = 0;
    s.middle = 0.5;
    s.right = 1;
    const double c0[4] = {r0, g0, b0, a0}, c1[4] = {r1, g1, b1, a1};
    std::memcpy(s.leftColor, c0, sizeof c0);
    std::memcpy(s.rightColor, c1, sizeof c1);
    return bytes;
}

// The pointer views the vector's own bytes, so writes through it change the vector. It stays valid
// only while the vector is not resized.
GradientRecord* AsRecord(std::vector<uint8_t>& bytes) { return reinterpret_cast<GradientRecord*>(bytes.data()); }

// Drains every message already queued for this thread without waiting, and returns as soon as the
// queue is empty.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(GradientExports, EvaluateCopyAndShift) {
    std::vector<uint8_t> bytes = OneSegment(0, 0, 0, 1, 1, 1, 1, 1);
    double r = -1, g = -1, b = -1, a = -1;
    // Black to white with a linear blend: 0.25 of the way from 0 to 1 gives red 0.25. Alpha is 1
    // at both ends, so it stays 1.
    grad_get_color_at(AsRecord(bytes), 0.25, &r, &g, &b, &a);
    EXPECT_DOUBLE_EQ(r, 0.25);
    EXPECT_DOUBLE_EQ(a, 1.0);
    r = -1;
    // With no record, grad_get_color_at returns before writing anything, so r keeps its -1.
    grad_get_color_at(nullptr, 0.25, &r, &g, &b, &a);
    EXPECT_EQ(r, -1);

    // The copy takes exactly 40 + 96 x 1 = 136 bytes on the process heap, so both the memcmp and
    // HeapSize match the vector.
    OwnedGradient copy(DuplicateGradient(AsRecord(bytes)));
    ASSERT_NE(copy.record, nullptr);
    EXPECT_EQ(std::memcmp(copy.record, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, copy.record), bytes.size());
    EXPECT_EQ(DuplicateGradient(nullptr), nullptr);
    // -5 falls outside 1 ... 4096, so DuplicateGradient refuses the record. The count is put back
    // because the HSV calls below use this record.
    AsRecord(bytes)->segmentCount = -5;
    EXPECT_EQ(DuplicateGradient(AsRecord(bytes)), nullptr);
    AsRecord(bytes)->segmentCount = 1;
    FreeGradient(nullptr);

    // Different segment counts: nothing changes.
    std::vector<uint8_t> two(40 + 2 * 96);
    AsRecord(two)->segmentCount = 2;
    // A snapshot, compared byte for byte after the call.
    std::vector<uint8_t> before(bytes);
    GradientHSV(AsRecord(bytes), AsRecord(two), 0.5, 0, 0);
    EXPECT_EQ(bytes, before);
    GradientHSV(copy.record, AsRecord(bytes), 0, 0, -1);  // lightness to 0: black
    EXPECT_EQ(copy.record->segments[0].rightColor[0], 0.0);
}

TEST(GradientExports, ColourSpaceAndSquareRoot) {
    float h = 7, s = 7, v = 7;
    // Black has no defined hue: the hue comes back as -1 and the saturation as 0.
    MYRGBtoHSV(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    // A grey has no hue either; its value is the shared channel level, 0.4.
    MYRGBtoHSV(0.4f, 0.4f, 0.4f, &h, &s, &v);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(v, 0.4f);
    float r, g, b;
    // As expected here, hue 1.0 with full saturation and value lands on pure red, the same place
    // as hue 0.
    MYHSVtoRGB(&r, &g, &b, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // Each pair is the input and its square root rounded down. For example, 255 gives 15 because
    // 16 x 16 = 256, and INT_MAX gives 46340 because 46341 squared exceeds it.
    const int cases[][2] = {{0, 0}, {1, 1}, {255, 15}, {256, 16}, {65535, 255}, {65536, 256}, {2147483647, 46340}};
    for (const auto& c : cases) EXPECT_EQ(isqrt(c[0]), c[1]) << c[0];
}

// The table library's list, as the chooser fills it, and its records.
TEST(GradientTable, EveryListedGradientIsAValidRecord) {
    HMODULE table = LoadLibraryA("QvGrad.DLL");
    ASSERT_NE(table, nullptr);
    using LoadTable = int(__stdcall*)(HWND);
    auto load = reinterpret_cast<LoadTable>(reinterpret_cast<void*>(GetProcAddress(table, "LoadGradientTable")));
    ASSERT_NE(load, nullptr);
    // A hidden, sorted list box that keeps its strings; each item's data is read below as the
    // item's resource name.
    HWND list = CreateWindowExA(0, "LISTBOX", "", LBS_SORT | LBS_HASSTRINGS | WS_POPUP, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    const int added = load(list);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_GE(count, 5);
    EXPECT_EQ(added, count);
    // With no list box to fill, the loader adds nothing and returns 0.
    EXPECT_EQ(load(nullptr), 0);
    std::set<std::string> titles;
    for (int i = 0; i < count; ++i) {
        char title[64] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(title));
        titles.insert(title);
        // The item data is passed straight to FindResourceA, which takes either a name string or
        // an integer ID.
        const auto name = reinterpret_cast<LPCSTR>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        SCOPED_TRACE(title);
        HRSRC found = FindResourceA(table, name, "GRADIENT");
        ASSERT_NE(found, nullptr);
        const DWORD size = SizeofResource(table, found);
        // A locked resource needs no freeing and stays valid until FreeLibrary at the end of the
        // test.
        const auto* record = static_cast<const GradientRecord*>(LockResource(LoadResource(table, found)));
        ASSERT_NE(record, nullptr);
        // The size is checked before segmentCount is read at offset 36.
        ASSERT_GE(size, 40u);
        EXPECT_GE(record->segmentCount, 1);
        // A record must be exactly header plus segments; three segments, for example, make 40 +
        // 288 = 328 bytes.
        EXPECT_EQ(size, 40u + 96u * static_cast<DWORD>(record->segmentCount));
        // Segments cover 0 ... 1 in order and colours stay in range.
        EXPECT_EQ(record->segments[0].left, 0.0);
        EXPECT_EQ(record->segments[record->segmentCount - 1].right, 1.0);
        for (int k = 0; k < record->segmentCount; ++k) {
            const GradientSegment& s = record->segments[k];
            EXPECT_LE(s.left, s.middle);
            EXPECT_LE(s.middle, s.right);
            if (k > 0) {
                // Neighbouring segments must share their boundary exactly, leaving no gap and no
                // overlap.
                EXPECT_EQ(s.left, record->segments[k - 1].right);
            }
            for (int c = 0; c < 4; ++c) {
                // Each test is one boolean, so a NaN, for which both comparisons are false, also
                // fails.
                EXPECT_TRUE(s.leftColor[c] >= 0 && s.leftColor[c] <= 1);
                EXPECT_TRUE(s.rightColor[c] >= 0 && s.rightColor[c] <= 1);
            }
        }
    }
    // The set drops repeats, so this checks that no two listed gradients share a title.
    EXPECT_EQ(static_cast<int>(titles.size()), count);
    DestroyWindow(list);
    FreeLibrary(table);
}

// A visible top-level window that records the commands and gradient
// notifications it receives.
class Owner {
public:
    // The notification message handed to SetupGradient: wParam carries the code and lParam a
    // record or null.
    static constexpr UINT kMessage = WM_APP + 7;
    struct Note {
        WPARAM code;
        // Set to -1 when the notification carried no record.
        int segments;          // of the record received
        // PICKED records are freed in Proc at once, so this pointer may only be compared, never
        // read through.
        GradientRecord* record;
    };

    Owner() {
        // The class is registered once per process; if registration fails, the next Owner tries
        // again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = "Gradient Test Owner";
            registered = RegisterClassA(&wc) != 0;
        }
        // Visible and topmost, so the child controls it hosts are on screen to be painted.
        window_ = CreateWindowExA(WS_EX_TOPMOST, "Gradient Test Owner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // Set only after creation. Messages sent during CreateWindowExA find no pointer, which is
        // why Proc tests self before using it.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Owner() { DestroyWindow(window_); }
    HWND window() const { return window_; }

    std::vector<Note> notes;
    std::vector<WPARAM> commands;
    // Atomic because the driver thread polls it while the UI thread increments it. notes and
    // commands are read only after the driver thread has been joined.
    std::atomic<int> picked{0};

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && msg == kMessage) {
            auto* record = reinterpret_cast<GradientRecord*>(lp);
            self->notes.push_back({wp, record ? record->segmentCount : -1, record});
            // Only the picked record becomes the owner's to free. OK and cancel carry the caller's
            // own record, which the tests compare against `given`.
            if (wp == GRADIENT_NOTIFY_PICKED) {
                FreeGradient(record);  // the owner's to free
                ++self->picked;
            }
            return 0;
        }
        // Commands are recorded and still passed on to DefWindowProcA.
        if (self && msg == WM_COMMAND) self->commands.push_back(wp);
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND window_;
};

TEST(GradientPreview, PaintsTheCheckerboardAndTheHueShift) {
    Owner parent;
    // Alpha is 0 at both ends, so the colours stay hidden and only the backdrop pattern shows.
    std::vector<uint8_t> clear = OneSegment(1, 0, 0, 0, 0, 1, 0, 0);
    // The record goes in as the creation parameter, and 42 becomes the control's ID.
    HWND preview = CreateWindowExA(0, QVDIB_CLASS_GRADIENT, "", WS_CHILD | WS_VISIBLE, 10, 10, 8, 8, parent.window(),
                                   reinterpret_cast<HMENU>(42), nullptr, AsRecord(clear));
    ASSERT_NE(preview, nullptr);
    UpdateWindow(preview);
    Pump();
    std::vector<uint32_t> px = zentri_test::ReadWindowPixels(preview, 8, 8);
    // The first row in memory is the bottom one on the screen.
    EXPECT_EQ(px[7 * 8 + 0], 0x555555u);
    EXPECT_EQ(px[7 * 8 + 4], 0xAAAAAAu);
    EXPECT_EQ(px[0 * 8 + 0], 0xAAAAAAu);
    EXPECT_EQ(px[0 * 8 + 4], 0x555555u);

    std::vector<uint8_t> red = OneSegment(1, 0, 0, 1, 1, 0, 0, 1);
    EXPECT_EQ(SendMessageA(preview, WM_GRADIENT_SET, 0, reinterpret_cast<LPARAM>(AsRecord(red))), 0);
    float shift = 1.0f / 3;
    // A null shift leaves opaque red, checked at pixel 9 (row 1, column 1).
    EXPECT_EQ(SendMessageA(preview, WM_GRADIENT_SETHUE, 0, 0), 0);
    UpdateWindow(preview);
    EXPECT_EQ(zentri_test::ReadWindowPixels(preview, 8, 8)[9] & 0xFF0000, 0xFF0000u);
    // A third of a turn moves red to green. The green check allows 254 for rounding.
    SendMessageA(preview, WM_GRADIENT_SETHUE, 0, reinterpret_cast<LPARAM>(&shift));
    UpdateWindow(preview);
    const uint32_t green = zentri_test::ReadWindowPixels(preview, 8, 8)[9];
    EXPECT_EQ(green >> 16, 0u);
    EXPECT_GE((green >> 8) & 0xFF, 254u);

    // The command is checked straight after SendMessageA, so the control must notify its parent
    // synchronously, with its ID 42 as wParam.
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], 42u);
    // Once style bit 0x1 is set, a click sends no command.
    SetWindowLongA(preview, GWL_STYLE, GetWindowLongA(preview, GWL_STYLE) | 1);
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(parent.commands.size(), 1u);
    // The preview is destroyed before its parent, which the Owner destructor destroys when the
    // test ends.
    DestroyWindow(preview);
}

// Runs SetupGradient on this thread while `script` drives the chooser from
// another; the script gets the chooser's window (null when none appeared).
int RunChooser(Owner& owner, GradientRecord* gradient, HWND* dialogOut,
               const std::function<void(HWND dialog)>& script) {
    // Set by this thread once SetupGradient returns; it stops the driver's fallback wait early.
    std::atomic<bool> done{false};
    // Captured so the driver accepts only a chooser owned by the thread running SetupGradient.
    const DWORD uiThread = GetCurrentThreadId();
    std::thread driver([&] {
        HWND dialog = nullptr;
        // Polls every 20 ms for up to 20 s for a visible chooser window.
        for (int waited = 0; waited < 20000 && !dialog; waited += 20) {
            Sleep(20);
            HWND w = FindWindowA(GRADIENT_DIALOG_CLASS, "Gradient Editor");
            if (w && GetWindowThreadProcessId(w, nullptr) == uiThread && IsWindowVisible(w)) dialog = w;
        }
        // Runs on the driver thread. A failed ASSERT inside the script only leaves the lambda, so
        // the fallback below still ends the chooser.
        script(dialog);
        // Whatever the script left open ends, so the loop returns.
        for (int waited = 0; waited < 15000 && !done; waited += 50) Sleep(50);
        // After 15 s, a still-open chooser is ended with OK so that SetupGradient can return.
        if (!done && dialog) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    // Runs the chooser's loop on this thread and returns only when the chooser has ended.
    const int result = SetupGradient(owner.window(), Owner::kMessage, gradient, dialogOut);
    done = true;
    // The join happens before `done` and `script` go out of scope, since the thread captures them
    // by reference.
    driver.join();
    return result;
}

// Checks every 20 ms; after the timeout it checks one last time, so a condition that turns true at
// the very end still counts.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (condition()) return true;
        Sleep(20);
    }
    return condition();
}

TEST(GradientChooser, PickingShowsAndHandsOverAGradientAndOkEndsWithOne) {
    Owner owner;
    std::vector<uint8_t> given = OneSegment(0, 0, 0, 1, 1, 1, 1, 1);
    // Starts non-null, so the null check after the run shows that SetupGradient wrote it.
    HWND dialogOut = reinterpret_cast<HWND>(1);
    int listCount = -1;
    std::vector<uint32_t> previewPixels;
    HWND seen = nullptr;
    const int result = RunChooser(owner, AsRecord(given), &dialogOut, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = dialog;
        HWND list = GetDlgItem(dialog, IDC_GRADIENT_LIST);
        listCount = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        // LB_SETCURSEL does not notify the parent, so the selection change is posted by hand.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_GRADIENT_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // The picked notification arrives on the UI thread; this waits up to 15 s for it.
        ASSERT_TRUE(WaitFor([&] { return owner.picked == 1; }, 15000));
        // The preview repaints once the chooser's loop gets to it.
        HWND preview = GetDlgItem(dialog, IDC_GRADIENT_PREVIEW);
        RECT r;
        GetClientRect(preview, &r);
        WaitFor(
            [&] {
                previewPixels = zentri_test::ReadWindowPixels(preview, r.right, r.bottom);
                // More than 20 distinct pixel values means a real gradient has been drawn, not a
                // flat fill.
                return std::set<uint32_t>(previewPixels.begin(), previewPixels.end()).size() > 20;
            },
            15000);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_GE(listCount, 5);
    EXPECT_EQ(dialogOut, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    // Two notes are expected: a fresh heap copy marked PICKED, then IDOK carrying the caller's own
    // record.
    ASSERT_EQ(owner.notes.size(), 2u);
    EXPECT_EQ(owner.notes[0].code, static_cast<WPARAM>(GRADIENT_NOTIFY_PICKED));
    EXPECT_GE(owner.notes[0].segments, 1);
    EXPECT_NE(owner.notes[0].record, AsRecord(given));
    EXPECT_EQ(owner.notes[1].code, static_cast<WPARAM>(IDOK));
    EXPECT_EQ(owner.notes[1].record, AsRecord(given));
    // The picked gradient is shown: many colours across the preview.
    std::set<uint32_t> colours(previewPixels.begin(), previewPixels.end());
    EXPECT_GT(colours.size(), 20u);
}

TEST(GradientChooser, CloseBoxCancelsAndQuitEndsTheLoop) {
    Owner owner;
    std::vector<uint8_t> given = OneSegment(0, 0, 0, 1, 1, 1, 1, 1);
    int result = RunChooser(owner, AsRecord(given), nullptr, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // Closing from the close box ends the chooser with an IDCANCEL note and result 0.
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].code, static_cast<WPARAM>(IDCANCEL));
    EXPECT_EQ(owner.notes[0].record, AsRecord(given));

    // A quit request ends the chooser (no OK: result 0) and reaches the
    // caller's own loop.
    owner.notes.clear();
    HWND seen = nullptr;
    const DWORD uiThread = GetCurrentThreadId();
    result = RunChooser(owner, AsRecord(given), nullptr, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = dialog;
        // The exit code 3 is used to recognise this quit when it is found again in the test's own
        // queue.
        PostThreadMessageA(uiThread, WM_QUIT, 3, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsWindow(seen));
    MSG msg;
    // PeekMessageA finds the WM_QUIT with its exit code 3 still waiting in this thread's queue.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
