// The view window in real windows: creation, the store lookup, resizing,
// the watchdog driven by timer messages, the capture thread's hold and stop,
// status lines and the host-fed variant.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/dib_blocks.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/capture/capture_kind.h"
#include "core/dvr/dvr_file.h"
#include "core/view/owner_view.h"
#include "core/view/status_lines.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "core/view/watchdog.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/core_in_process.h"
#include "tests/support/recording_folder.h"
#include "tests/support/settings_file.h"
#include "tests/support/status_line_screen.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::CoreInProcessTest;
using zentri_test::PlainCameraRecord;
using zentri_test::PumpMessages;
using zentri_test::SettingsKeys;

// Fixture for every view test: each test gets a fresh host window as the parent of the views it
// makes.
class ViewWindowTest : public CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        // The host sits at 40,40 and measures 900 by 700, so it is large enough for the 641 by 481
        // default view and the status line cells read later.
        parent_ = MakeHost(40, 40, 900, 700);
    }

    // A view child with a creation record (or none) and a control id.
    HWND MakeView(const CameraRecord* record, int id, int width = 641, int height = 481) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                    height, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    g_moduleHandle, const_cast<CameraRecord*>(record)));
    }

    static void Tick(HWND view, int times) {
        for (int i = 0; i < times; ++i) SendMessageA(view, WM_TIMER, kWatchdogTimer, 0);
    }

    // A view's own capture thread tries its camera (none answers here) and
    // writes the view's fields meanwhile: a test that looks at those fields
    // ends the thread first. The view stays live, without a thread.
    static ViewContext* Quiet(HWND window) {
        // Null when the window carries no context, and callers then fail their own ASSERT_TRUE.
        ViewContext* view = ViewOf(window);
        if (!view) return nullptr;
        // EndCaptureThread returns 1 once the thread has ended.
        EXPECT_EQ(EndCaptureThread(view), 1);
        // The stop request is cleared again so that a later capture thread, which loops while
        // stopRequest is 0, can run on this context.
        InterlockedExchange(&view->stopRequest, 0);
        return view;
    }

    SettingsKeys keys_{{"SCCTV", "CCTV0"}, {"SCCTV", "CCTV1"}, {"CCTV", "CCTV2"}, {"CCTV", "CCTV3"}};
    HWND parent_ = nullptr;
};

TEST_F(ViewWindowTest, CreationFromARecord) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    record.presets360[0].zoom = 60;
    record.presets360[0].pan = 12;
    record.presets360[4].zoom = 5;
    HWND window = MakeView(&record, 3);
    ASSERT_TRUE(window);
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->viewWindow, window);
    EXPECT_EQ(view->viewId, 3);
    EXPECT_EQ(view->ptzMode, 3);
    EXPECT_EQ(view->timerOn, 1);
    EXPECT_EQ(view->toolbarHover, 1);
    EXPECT_EQ(view->stopped, 0);
    EXPECT_STREQ(view->record.location, "Gate");
    // Ten bytes compare the nine letters and the terminating zero.
    EXPECT_EQ(std::memcmp(view->record.recordTag, "HALVORNIK", 10), 0);
    EXPECT_EQ(OwnerViewContext(view->record.ownerView), view) << "the record leads back to its context";
    // A 641 by 481 window gives a 642 by 482 output. The thirds follow from those: 482 / 3 = 160,
    // 482 - 160 = 322 and 642 / 3 = 214.
    EXPECT_EQ(view->outputWidth, 642);
    EXPECT_EQ(view->outputHeight, 482);
    EXPECT_EQ(view->thirdHeight, 160);
    EXPECT_EQ(view->twoThirdsHeight, 322);
    EXPECT_EQ(view->thirdWidth, 214);
    EXPECT_EQ(view->record.wideAnglePresets, 1);
    EXPECT_EQ(view->record.upperAngle, 0);
    EXPECT_EQ(view->record.lowerAngle, -90);
    EXPECT_TRUE(view->mapCoords);
    EXPECT_TRUE(view->mapFractions);
    EXPECT_TRUE(view->viewMutex);
    EXPECT_EQ(g_activeView, view);
    // These checks pin where each preset group starts in the slot table: the 360 presets at 0, the
    // 180 presets at 6, the 90 presets at 11, and slot 20 holds the fifth wide preset.
    EXPECT_EQ(view->presetSlots[0], &view->record.presets360[0]);
    EXPECT_EQ(view->presetSlots[6], &view->record.presets180[0]);
    EXPECT_EQ(view->presetSlots[11], &view->record.presets90[0]);
    EXPECT_EQ(view->presetSlots[20], &view->record.widePresets[4]);
    EXPECT_EQ(view->record.presets360[4].zoom, 60) << "a fifth preset below zoom 10 becomes the first";
    EXPECT_EQ(view->record.presets360[4].pan, 12);
    // DLGC_WANTALLKEYS keeps dialog navigation from taking the view's keys, and 1 from
    // WM_ERASEBKGND tells the system that the background needs no erasing.
    EXPECT_EQ(SendMessageA(window, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(ViewWindowTest, MechanicalPtzCamerasBecomePlainPictures) {
    CameraRecord record = PlainCameraRecord(8, "Dome");
    record.cameraType = 198;
    record.lensType = 2;
    HWND window = MakeView(&record, 4);
    ASSERT_TRUE(window);
    // Camera type 198 maps to the MJPEG push capture kind, and for such a camera a lens type of 2
    // becomes 10.
    EXPECT_EQ(CaptureKindOf(198), CaptureKind::MjpegPush);
    EXPECT_EQ(Quiet(window)->record.lensType, 10);
}

TEST_F(ViewWindowTest, ResizingRebuildsOnlyAbove32By32) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 3);
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);
    // Its capture thread asks for a rebuild when it starts: ended first.
    ASSERT_EQ(EndCaptureThread(view), 1);
    const int16_t* maps = view->mapCoords;
    view->rebuildLevel = 0;

    // Only one side has to be 32 or less for the size to be ignored: 32 by 100 leaves the output,
    // the maps and the rebuild level as they were.
    SetWindowPos(window, nullptr, 0, 0, 32, 100, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(view->outputWidth, 642) << "32 x 100 changes nothing";
    EXPECT_EQ(view->outputHeight, 482);
    EXPECT_EQ(view->mapCoords, maps);
    EXPECT_EQ(view->rebuildLevel, 0);

    // At 33 by 33 both sides pass, so the output becomes 34 by 34 and thirdHeight becomes 34 / 3 =
    // 11.
    SetWindowPos(window, nullptr, 0, 0, 33, 33, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(view->outputWidth, 34);
    EXPECT_EQ(view->outputHeight, 34);
    EXPECT_EQ(view->thirdHeight, 11);
    EXPECT_NE(view->mapCoords, maps) << "new maps for the new size";
    EXPECT_EQ(view->rebuildLevel, 2);
    for (int dirty : view->subViewDirty) EXPECT_EQ(dirty, 1);

    // Only an odd side is rounded up: 301 becomes 302, while 200 stays 200.
    SetWindowPos(window, nullptr, 0, 0, 301, 200, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(view->outputWidth, 302);
    EXPECT_EQ(view->outputHeight, 200);
}

TEST_F(ViewWindowTest, GridViewsLoadTheirCameraFromTheStore) {
    WriteStore({PlainCameraRecord(10, "North"), PlainCameraRecord(11, "South")});
    // Caller id 4 holds for the rest of the test, which covers both views below.
    CallerIdScope caller(4);
    // With no record, view id 1 takes store slot 1, the second record "South".
    HWND bySlot = MakeView(nullptr, 1);
    ASSERT_TRUE(bySlot);
    Quiet(bySlot);
    EXPECT_STREQ(ViewOf(bySlot)->record.location, "South") << "the slot of the view id";
    EXPECT_EQ(OwnerViewContext(ViewOf(bySlot)->record.ownerView), ViewOf(bySlot));

    // SCCTV/CCTV0 names camera id 11, so view 0 finds the record with that id ("South") rather
    // than slot 0's "North".
    zentri_test::SetKey("SCCTV", "CCTV0", "11");
    HWND byKey = MakeView(nullptr, 0);
    ASSERT_TRUE(byKey);
    Quiet(byKey);
    EXPECT_STREQ(ViewOf(byKey)->record.location, "South") << "the camera id the key names";
}

// No camera store: the view is made at once (nothing waits on the window's
// thread), without a camera, and shows the store's message; once a store is
// there its watchdog finds it and the view gets its camera.
TEST_F(ViewWindowTest, WithoutAStoreAViewSaysSoAndFindsTheStoreLater) {
    // Topmost, so that pixel reads see the view and not another window lying over it.
    SetWindowPos(parent_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND window = MakeView(nullptr, 1, 400, 300);
    ASSERT_TRUE(window);
    KillTimer(window, kWatchdogTimer);  // the test is the clock
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->storeMissing, 1);
    EXPECT_FALSE(view->threadHandle) << "no camera, no capture thread";
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    int black = 0, grey = 0;
    // Every other pixel of a 400 by 300 view gives 200 x 150 = 30000 samples, so more than 20000
    // black means about two thirds of the view.
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 400; x += 2) {
            const COLORREF c = GetPixel(dc, x, y);
            black += c == RGB(0, 0, 0);
            grey += c == RGB(192, 192, 192);
        }
    ReleaseDC(window, dc);
    EXPECT_GT(black, 20000) << "a black view";
    EXPECT_GT(grey, 20) << "with the store's message";

    // The owner handle outlives the context, and OwnerViewContext resolves it to the context while
    // that context exists and to null once it has been freed.
    const uint32_t handle = view->record.ownerView;
    // Five watchdog seconds without a store keep the same context.
    Tick(window, 5);
    EXPECT_EQ(OwnerViewContext(handle), view) << "still no store";
    WriteStore({PlainCameraRecord(10, "North"), PlainCameraRecord(11, "South")});
    // Two seconds after the store is written, the watchdog has found it and rebuilt the view under
    // a new context.
    Tick(window, 2);
    EXPECT_EQ(OwnerViewContext(handle), nullptr) << "built anew";
    ViewContext* fresh = Quiet(window);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->storeMissing, 0);
    EXPECT_STREQ(fresh->record.location, "South") << "the slot of the view id";
}

TEST_F(ViewWindowTest, DisabledGridViewsPaintTheStopText) {
    zentri_test::SetKey("CCTV", "CCTV2", "-1");
    // The layout count is 4 only while the view is created and is restored straight after, so
    // other tests see their own value.
    const int layout = g_layoutCount;
    g_layoutCount = 4;
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 2, 300, 200);
    g_layoutCount = layout;
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    // View id 2 meets the "-1" under CCTV/CCTV2, so it is created stopped, without maps and
    // without a thread.
    EXPECT_EQ(view->stopped, 1);
    EXPECT_FALSE(view->mapCoords) << "a disabled view has no maps";
    EXPECT_FALSE(view->threadHandle);

    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    int black = 0, grey = 0;
    // Every row and every other column of 300 by 200 gives 200 x 150 = 30000 samples, so more than
    // 25000 black leaves room only for the stop text.
    for (int y = 0; y < 200; y += 1)
        for (int x = 0; x < 300; x += 2) {
            const COLORREF c = GetPixel(dc, x, y);
            black += c == RGB(0, 0, 0);
            grey += c == RGB(192, 192, 192);
        }
    ReleaseDC(window, dc);
    EXPECT_GT(black, 25000) << "a black view";
    EXPECT_GT(grey, 5) << "with the stop text in light grey";

    // IsViewDisabled reads the key again on each call. With the key removed it returns 0 and
    // clears stopped.
    EXPECT_EQ(IsViewDisabled(view), 1);
    zentri_test::SetKey("CCTV", "CCTV2", nullptr);
    EXPECT_EQ(IsViewDisabled(view), 0);
    EXPECT_EQ(view->stopped, 0);
}

TEST_F(ViewWindowTest, WatchdogCancelsAtFifteenAndReloadsAfterThirty) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    KillTimer(window, kWatchdogTimer);  // the test is the clock
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);
    SetViewCell(window, 1, 16, 24, 320, 240);
    const uint32_t oldHandle = view->record.ownerView;

    // Fifteen idle seconds cancel without a rebuild, and another fifteen still keep the context.
    Tick(window, 15);
    ASSERT_EQ(ViewOf(window), view) << "15 seconds only cancel";
    EXPECT_EQ(view->idleSeconds, 15);
    Tick(window, 15);
    ASSERT_EQ(ViewOf(window), view);
    EXPECT_EQ(view->idleSeconds, 30);

    // The 31st idle second rebuilds the view with a copy of its current record and resets
    // idleSeconds to 0.
    Tick(window, 1);
    ViewContext* fresh = Quiet(window);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->record.ownerView, oldHandle) << "a new context after 31 seconds";
    EXPECT_EQ(OwnerViewContext(oldHandle), nullptr) << "the old one is gone";
    EXPECT_EQ(OwnerViewContext(fresh->record.ownerView), fresh);
    EXPECT_STREQ(fresh->record.location, "Gate") << "with a copy of the current record";
    EXPECT_EQ(fresh->record.cameraId, 7);
    EXPECT_EQ(fresh->idleSeconds, 0);
    EXPECT_EQ(fresh->cellRect[0], 16);
    EXPECT_EQ(fresh->cellRect[1], 24);
    EXPECT_EQ(fresh->cellRect[2], 320);
    EXPECT_EQ(fresh->cellRect[3], 240);
    EXPECT_EQ(fresh->monitorIndex, 1);
    EXPECT_EQ(fresh->inputLock, 1) << "a grid view keeps obeying the input lock";
}

TEST_F(ViewWindowTest, WatchdogReloadsAfter120SecondsWithoutAFrame) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    KillTimer(window, kWatchdogTimer);
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);
    const uint32_t handle = view->record.ownerView;
    // idleSeconds is cleared before every tick, so only secondCounter advances: through 120 ticks
    // the context stays the same.
    for (int second = 1; second <= 120; ++second) {
        view->idleSeconds = 0;  // data keeps arriving
        Tick(window, 1);
        ASSERT_EQ(OwnerViewContext(handle), view) << second;
    }
    EXPECT_EQ(view->secondCounter, 120);
    view->idleSeconds = 0;
    // The 121st second reloads even though data keeps arriving, and the new context starts its
    // second counter at 0.
    Tick(window, 1);
    EXPECT_EQ(OwnerViewContext(handle), nullptr) << "reloaded at 121";
    ASSERT_TRUE(Quiet(window));
    EXPECT_EQ(ViewOf(window)->secondCounter, 0);
}

TEST_F(ViewWindowTest, WatchdogDoesNotCountWhilePausedHeldOrStopped) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    KillTimer(window, kWatchdogTimer);
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);

    // Forty ticks would pass the 30-second reload if counted, so each of paused, held and stopped
    // must stop idleSeconds from growing.
    view->pauseState = 1;
    Tick(window, 40);
    EXPECT_EQ(view->idleSeconds, 0);
    view->pauseState = 0;

    HoldCaptureThread(view);
    Tick(window, 40);
    EXPECT_EQ(view->idleSeconds, 0);
    // One resume matches the single hold, so the thread is no longer held.
    ResumeCaptureThread(view);
    EXPECT_FALSE(CaptureThreadHeld(view));

    view->stopped = 1;
    Tick(window, 40);
    EXPECT_EQ(view->idleSeconds, 0);
    view->stopped = 0;

    // Once none of the three applies, each tick advances idleSeconds and secondCounter together.
    Tick(window, 3);
    EXPECT_EQ(view->idleSeconds, 3);
    EXPECT_EQ(view->secondCounter, 3);
}

// A capture thread of the test: passes its safe point and counts hand-offs
// until it is asked to stop.
struct Probe {
    // A counter that grows with each hand-off completed under the view mutex.
    std::atomic<int> handOffs{0};
    // Set as the probe thread returns, so tests can see that it really ended.
    std::atomic<bool> ended{false};
    HANDLE release = nullptr;  // a stuck thread waits for it before it ends
};
// One probe is shared by every test that starts ProbeCapture.
Probe g_probe;

DWORD WINAPI ProbeCapture(LPVOID parameter) {
    auto* view = static_cast<ViewContext*>(parameter);
    while (!view->stopRequest) {
        // Blocks here while the view is held, which is why the hand-off count freezes during a
        // hold.
        WaitAtSafePoint(view);
        // A stop may arrive while the thread waits at its safe point, so it is checked again
        // before the next hand-off.
        if (view->stopRequest) break;
        // The counter is changed under the view mutex, as the view's own capture thread does when
        // it shows a frame.
        WaitForSingleObject(view->viewMutex, INFINITE);
        ++g_probe.handOffs;
        ReleaseMutex(view->viewMutex);
        Sleep(2);
    }
    // With a release event set, the thread blocks after its stop request, so it outlives any
    // bounded wait in DestroyWindow.
    if (g_probe.release) WaitForSingleObject(g_probe.release, INFINITE);
    g_probe.ended = true;
    return 1;
}

bool WaitFor(const std::atomic<bool>& flag, int milliseconds) {
    // Polls every 10 ms until the flag is set or the time is up, and returns the flag as it stands
    // then.
    for (int waited = 0; waited < milliseconds && !flag; waited += 10) Sleep(10);
    return flag;
}

TEST_F(ViewWindowTest, HeldThreadsWaitAtTheirSafePoint) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    ViewContext* view = ViewOf(window);
    // The view's own capture thread makes way for the test's.
    ASSERT_EQ(EndCaptureThread(view), 1);
    InterlockedExchange(&view->stopRequest, 0);
    // StartCaptureThread returns 1 once the given procedure runs as the view's capture thread.
    ASSERT_EQ(StartCaptureThread(view, ProbeCapture), 1);
    while (g_probe.handOffs < 5) Sleep(1);

    HoldCaptureThread(view);
    HoldCaptureThread(view);  // holds nest
    // The 30 ms let a hand-off that is already under the mutex complete before the count is
    // sampled.
    Sleep(30);
    const int held = g_probe.handOffs;
    Sleep(100);
    EXPECT_EQ(g_probe.handOffs, held) << "no hand-off while held";
    ResumeCaptureThread(view);
    Sleep(50);
    EXPECT_EQ(g_probe.handOffs, held) << "still held once";
    // The second resume undoes the outer hold. The loop below then waits up to 200 x 5 ms = 1 s
    // for a new hand-off.
    ResumeCaptureThread(view);
    const int resumed = g_probe.handOffs;
    for (int i = 0; i < 200 && g_probe.handOffs == resumed; ++i) Sleep(5);
    EXPECT_GT(g_probe.handOffs, resumed);
}

// A capture thread of the test whose hand-offs decode for a while outside
// the view mutex, then show their frame under it and repaint the window
// through a message to the window's thread.
struct SlowHandOffs {
    // Frames shown under the view mutex after each 300 ms decode.
    std::atomic<int> shown{0};
    // An auto-reset event, so each wait sees only the next hand-off to begin.
    HANDLE decoding = nullptr;  // set once a hand-off has begun
};
SlowHandOffs g_slow;

DWORD WINAPI SlowHandOffCapture(LPVOID parameter) {
    auto* view = static_cast<ViewContext*>(parameter);
    while (!view->stopRequest) {
        const HandOffScope handOff(view);
        if (view->stopRequest) break;
        SetEvent(g_slow.decoding);
        // The decode is simulated outside the view mutex.
        Sleep(300);
        WaitForSingleObject(view->viewMutex, INFINITE);
        ++g_slow.shown;
        ReleaseMutex(view->viewMutex);
        // SendMessageA blocks until the window's thread takes the message, and that thread is the
        // one waiting in HoldCaptureThread, so the hold returns only after it has served this call
        // while waiting.
        if (HWND window = view->viewWindow) SendMessageA(window, WM_NULL, 0, 0);
    }
    return 1;
}

TEST_F(ViewWindowTest, AHoldWaitsForTheHandOffUnderWayToShowItsFrame) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    ViewContext* view = ViewOf(window);
    // The view's own capture thread makes way for the test's.
    ASSERT_EQ(EndCaptureThread(view), 1);
    InterlockedExchange(&view->stopRequest, 0);
    g_slow.shown = 0;
    g_slow.decoding = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(StartCaptureThread(view, SlowHandOffCapture), 1);
    // Waits until the first hand-off has begun decoding, so the hold below starts in the middle of
    // it.
    ASSERT_EQ(WaitForSingleObject(g_slow.decoding, 10000), WAIT_OBJECT_0);

    // Held while the frame is still being decoded: the hold returns once it
    // is shown, and no frame follows it while held.
    HoldCaptureThread(view);
    const int held = g_slow.shown;
    EXPECT_EQ(held, 1) << "the frame under way was shown before the hold began";
    // 700 ms covers more than two 300 ms decodes, so a frame would have arrived had the hold not
    // kept the thread at bay.
    Sleep(700);
    EXPECT_EQ(g_slow.shown, held) << "no frame lands while held";
    ResumeCaptureThread(view);
    EXPECT_EQ(EndCaptureThread(view), 1);
    CloseHandle(g_slow.decoding);
    g_slow.decoding = nullptr;
}

TEST_F(ViewWindowTest, DestroyingTheViewEndsItsThreadAndFreesItsContext) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    ViewContext* view = ViewOf(window);
    const uint32_t handle = view->record.ownerView;
    // The view's own capture thread makes way for the test's.
    ASSERT_EQ(EndCaptureThread(view), 1);
    InterlockedExchange(&view->stopRequest, 0);
    ASSERT_EQ(StartCaptureThread(view, ProbeCapture), 1);
    // A held thread still ends when its window is destroyed.
    HoldCaptureThread(view);  // a held thread ends too
    DestroyWindow(window);
    EXPECT_TRUE(g_probe.ended) << "the thread has ended when the window is gone";
    EXPECT_EQ(OwnerViewContext(handle), nullptr) << "and its context is freed";
    // Destroying the view also clears the active view that creation had set.
    EXPECT_EQ(g_activeView, nullptr);
}

TEST_F(ViewWindowTest, AThreadThatDoesNotEndKeepsItsContextUntilItDoes) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    ViewContext* view = ViewOf(window);
    const uint32_t handle = view->record.ownerView;
    g_probe.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The view's own capture thread makes way for the test's.
    ASSERT_EQ(EndCaptureThread(view), 1);
    InterlockedExchange(&view->stopRequest, 0);
    ASSERT_EQ(StartCaptureThread(view, ProbeCapture), 1);
    DestroyWindow(window);  // gives up waiting after a bounded time
    EXPECT_FALSE(g_probe.ended);
    // The context stays allocated while its thread still runs, so the thread never sees it freed.
    EXPECT_EQ(OwnerViewContext(handle), view) << "not freed under a running thread";
    SetEvent(g_probe.release);
    ASSERT_TRUE(WaitFor(g_probe.ended, 5000));
    // The freeing happens after the thread ends and apart from this call, so it is waited for, up
    // to 500 x 10 ms = 5 s.
    for (int i = 0; i < 500 && OwnerViewContext(handle); ++i) Sleep(10);
    EXPECT_EQ(OwnerViewContext(handle), nullptr) << "freed once the thread has ended";
    CloseHandle(g_probe.release);
    g_probe.release = nullptr;
}

TEST_F(ViewWindowTest, ReloadWithoutContextDoesNothing) {
    // The host window has no view context, so both calls return 0.
    EXPECT_EQ(ReloadViewCamera(parent_, nullptr), 0);
    EXPECT_EQ(RefreshView(parent_), 0);
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    Quiet(window);
    EXPECT_EQ(RefreshView(window), 0) << "no frame yet";
}

TEST_F(ViewWindowTest, FramesHandedToTheViewBecomeCurrent) {
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, 5);
    ViewContext* view = Quiet(window);
    ASSERT_TRUE(view);
    // Two frames of one size and one of another drive the size-change flag both ways.
    DibHandle first = NewDib24(321, 240);
    DibHandle second = NewDib24(321, 240);
    DibHandle third = NewDib24(640, 480);
    ASSERT_TRUE(first && second && third);

    view->sourceSizeChanged = 0;
    ASSERT_EQ(MakeFrameCurrent(view, first), 1);
    EXPECT_EQ(view->currentFrame, first);
    EXPECT_EQ(view->frameWidth, 321);
    EXPECT_EQ(view->frameHeight, 240);
    // A row of 321 pixels at 3 bytes is 963 bytes, padded to the next multiple of 4: 964.
    EXPECT_EQ(view->sourceStride, 964);
    EXPECT_TRUE(view->sourceBits);
    // The first frame differs from no frame at all, so it counts as a size change.
    EXPECT_EQ(view->sourceSizeChanged, 1);

    view->sourceSizeChanged = 0;
    ASSERT_EQ(MakeFrameCurrent(view, second), 1);
    EXPECT_EQ(view->previousFrame, first);
    EXPECT_EQ(view->sourceSizeChanged, 0) << "same size";
    // The current frame moves to previousFrame, the older one is freed, and previousWidth keeps
    // the old width, 321.
    ASSERT_EQ(MakeFrameCurrent(view, third), 1);
    EXPECT_EQ(view->previousFrame, second) << "the oldest is freed";
    EXPECT_EQ(view->previousWidth, 321);
    EXPECT_EQ(view->sourceSizeChanged, 1);

    // Not a 24-bit picture: refused, the view unchanged.
    HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * 4);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(bad));
    header->biSize = 40;
    header->biWidth = 2;
    header->biHeight = 2;
    header->biPlanes = 1;
    header->biBitCount = 32;
    GlobalUnlock(bad);
    EXPECT_EQ(MakeFrameCurrent(view, bad), 0);
    EXPECT_EQ(view->currentFrame, third);
    GlobalFree(bad);
}

// A still picture handed to a view through its context, rendered through the
// view's maps and painted: the window's pixels are read back.
struct Still {
    int width, height;
    DibHandle image;
};

// fn(x, y) gives red, green, blue with y counted from the top.
template <typename Colour>
Still MakeStill(int width, int height, Colour fn) {
    // Each colour is written into the new 24-bit DIB, which is then handed to a view.
    Still still{width, height, NewDib24(width, height)};
    auto* block = static_cast<uint8_t*>(GlobalLock(still.image));
    // The bits follow the header directly, at biSize bytes, with no colour table.
    uint8_t* bits = block + reinterpret_cast<BITMAPINFOHEADER*>(block)->biSize;
    // Rows are padded to 4 bytes: 320 pixels give 960 bytes.
    const int stride = ((width * 24 + 31) / 32) * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = fn(x, y);
            // DIB rows run bottom-up and store blue, green, red, so y is flipped and the channels
            // are reversed.
            uint8_t* p = bits + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    GlobalUnlock(still.image);
    return still;
}

// The output image's pixel (x, y from the top) as a COLORREF.
COLORREF OutputPixel(const ViewContext* view, int x, int y) {
    // The output image is bottom-up at 4 bytes a pixel, with blue first.
    const uint8_t* p = view->outputBits + static_cast<size_t>(view->outputHeight - 1 - y) * view->outputStride + 4 * x;
    return RGB(p[2], p[1], p[0]);
}

struct PaintedColours {
    int red = 0, green = 0, blue = 0, black = 0, other = 0;
    // Painted pixels that differ from the output image; 0 means the window shows that image pixel
    // for pixel.
    int mismatches = 0;  // painted pixels that differ from the output image
};

PaintedColours ReadPainted(HWND window, const ViewContext* view) {
    PaintedColours c;
    HDC dc = GetDC(window);
    // Samples every 7th pixel in both directions and stops short of the last row and column.
    for (int y = 0; y < view->outputHeight - 1; y += 7)
        for (int x = 0; x < view->outputWidth - 1; x += 7) {
            const COLORREF p = GetPixel(dc, x, y);
            if (p != OutputPixel(view, x, y)) ++c.mismatches;
            if (p == RGB(255, 0, 0)) ++c.red;
            else if (p == RGB(0, 255, 0)) ++c.green;
            else if (p == RGB(0, 0, 255)) ++c.blue;
            else if (p == RGB(0, 0, 0)) ++c.black;
            else ++c.other;
        }
    ReleaseDC(window, dc);
    return c;
}

TEST_F(ViewWindowTest, AStillPictureIsRenderedThroughTheMapsAndPainted) {
    SetWindowPos(parent_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // No position text over the picture.
    const auto showLocation = g_showLocation;
    // Location text would add pixels of its own and break the colour counts.
    g_showLocation = 0;
    // A view without a camera (control id -1): maps and image, no thread.
    CameraRecord plain = PlainCameraRecord(7, "Plain");
    HWND window = MakeView(&plain, -1);
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->threadHandle);
    // The engine exists right after creation, even for a view without a camera.
    ASSERT_TRUE(view->engine) << "the dewarping engine is built at creation";

    // Left half red, right half blue: shown whole, scaled to the window.
    Still halves = MakeStill(320, 240, [](int x, int) { return x < 160 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    ASSERT_EQ(MakeFrameCurrent(view, halves.image), 1);
    ASSERT_EQ(RefreshView(window), 1);
    PaintedColours c = ReadPainted(window, view);
    EXPECT_EQ(c.mismatches, 0) << "the window shows the output image unscaled";
    HDC dc = GetDC(window);
    // The 320-wide picture fills the 642-wide output, so the red half ends near x 321: x 100 is
    // red, while x 540 and the corner at 640,480 are blue.
    EXPECT_EQ(GetPixel(dc, 100, 240), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 540, 240), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 640, 480), RGB(0, 0, 255));
    ReleaseDC(window, dc);
    // No green and no black: the picture covers the whole output without a border.
    EXPECT_EQ(c.green + c.black, 0);
    DestroyWindow(window);

    // A fisheye: red within half the radius, green to the rim, blue outside
    // the circle. The full panorama unrolls the ring between the inner and
    // outer radius: red and green bands, nothing from outside the circle.
    CameraRecord fisheye = PlainCameraRecord(8, "Fisheye");
    fisheye.lensType = 2;
    fisheye.viewMode360 = 6;
    fisheye.centerX = 160;
    fisheye.centerY = 120;
    fisheye.outerRadius = 110;
    fisheye.innerRadius = 20;
    fisheye.fovHalf = 100;
    HWND round = MakeView(&fisheye, -1);
    ASSERT_TRUE(round);
    ViewContext* fish = ViewOf(round);
    ASSERT_TRUE(fish);
    // Red within radius 65, green up to 115, blue beyond. The ring from the inner radius 20 to the
    // outer radius 110 holds red from 20 to 65 and green from 65 to 110, and never reaches the
    // blue beyond 115.
    Still ring = MakeStill(320, 240, [](int x, int y) {
        const int dx = x - 160, dy = y - 120;
        const int d2 = dx * dx + dy * dy;
        if (d2 < 65 * 65) return RGB(255, 0, 0);
        if (d2 < 115 * 115) return RGB(0, 255, 0);
        return RGB(0, 0, 255);
    });
    ASSERT_EQ(MakeFrameCurrent(fish, ring.image), 1);
    ASSERT_EQ(RefreshView(round), 1);
    c = ReadPainted(round, fish);
    EXPECT_EQ(c.mismatches, 0);
    const int total = c.red + c.green + c.blue + c.black + c.other;
    EXPECT_GT(c.red, total / 5) << "the inner band";
    EXPECT_GT(c.green, total / 5) << "the outer band";
    EXPECT_EQ(c.blue, 0) << "nothing from outside the lens circle";
    // The bands run across the panorama: a row is all of one colour.
    dc = GetDC(round);
    // Rows 30 and 450 fall in different bands, so their colours differ, and each row is checked
    // every 37 pixels.
    const COLORREF top = GetPixel(dc, 321, 30);
    const COLORREF bottom = GetPixel(dc, 321, 450);
    EXPECT_NE(top, bottom);
    for (int x = 0; x < 640; x += 37) {
        EXPECT_EQ(GetPixel(dc, x, 30), top) << x;
        EXPECT_EQ(GetPixel(dc, x, 450), bottom) << x;
    }
    ReleaseDC(round, dc);
    g_showLocation = showLocation;
}

// Colours within the status line's cell.
struct LineColours {
    int red = 0, yellow = 0, white = 0, other = 0;
};
// Counts the 60 by 14 = 840 pixels of one status line's cell, starting at kStatusLineX and
// StatusLineY(line).
LineColours ColoursAt(HWND window, int line) {
    LineColours c;
    HDC dc = GetDC(window);
    for (int y = StatusLineY(line); y < StatusLineY(line) + 14; ++y)
        for (int x = kStatusLineX; x < kStatusLineX + 60; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            if (p == RGB(255, 0, 0)) ++c.red;
            else if (p == RGB(255, 255, 0)) ++c.yellow;
            else if (p == RGB(255, 255, 255)) ++c.white;
            else ++c.other;
        }
    ReleaseDC(window, dc);
    return c;
}

TEST_F(ViewWindowTest, StatusLinesOnTheWindowAndNowhereElse) {
    UpdateWindow(parent_);
    // DrawViewText paints yellow text on an opaque red background.
    DrawViewText(parent_, L"WWWWWWWW", 0);
    const LineColours text = ColoursAt(parent_, 0);
    EXPECT_GT(text.red, 50) << "an opaque red background";
    EXPECT_GT(text.yellow, 20) << "yellow text";

    // DrawViewLabel paints red text and leaves the host's white background around it.
    DrawViewLabel(parent_, L"WWWWWWWW", 2);
    const LineColours label = ColoursAt(parent_, 2);
    EXPECT_GT(label.red, 20) << "red text";
    EXPECT_GT(label.white, 200) << "on a transparent background";
    EXPECT_EQ(label.yellow, 0);

    DrawViewTextA(parent_, "", 1);
    DrawViewText(parent_, L"", 1);
    // With nothing drawn, the cell keeps all 840 white pixels of the host.
    EXPECT_EQ(ColoursAt(parent_, 1).white, 60 * 14) << "an empty text draws nothing";

    // A child over the parent's first lines, then gone: its status lines
    // land nowhere.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, parent_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // The child's handle is now invalid. Text drawn for it on lines -2 to 3 must leave the
    // parent's cells white.
    DestroyWindow(child);
    InvalidateRect(parent_, nullptr, TRUE);
    UpdateWindow(parent_);
    for (int line = -2; line <= 3; ++line) {
        DrawViewText(child, L"WWWWWWWW", line);
        DrawViewTextA(child, "WWWWWWWW", line);
        DrawViewLabel(child, L"WWWWWWWW", line);
    }
    HDC screen = GetDC(nullptr);
    int notWhite = 0;
    for (int line = -2; line <= 3; ++line) notWhite += 60 * 14 - ColoursAt(parent_, line).white;
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(notWhite, 0);
}

// A status line written at the top of a view (a receive error) leaves the
// view's camera name readable on the screen.
TEST_F(ViewWindowTest, AStatusLineLeavesTheCameraNameReadable) {
    SetWindowPos(parent_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const int showLocation = g_showLocation;
    g_showLocation = 1;
    const CameraRecord record = PlainCameraRecord(12, "Gate Seven");
    HWND window = MakeView(&record, 2, 320, 240);
    ASSERT_TRUE(window);
    ASSERT_TRUE(Quiet(window));
    KillTimer(window, kWatchdogTimer);
    RECT client;
    GetClientRect(window, &client);

    // The name as the view draws it: white, in the view's font, on the
    // black of a view without picture.
    HDC dc = GetDC(window);
    // The reference image: the name drawn white on black in the window's current font, read back
    // as pixel values.
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
    SIZE extent{};
    GetTextExtentPoint32A(memory, record.location, static_cast<int>(std::strlen(record.location)), &extent);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, extent.cx, extent.cy);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, extent.cx, extent.cy};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(memory, RGB(255, 255, 255));
    SetBkMode(memory, TRANSPARENT);
    TextOutA(memory, 0, 0, record.location, static_cast<int>(std::strlen(record.location)));
    const std::vector<uint32_t> name = zentri_test::ReadDcPixels(memory, extent.cx, extent.cy);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    ASSERT_FALSE(name.empty());

    const std::wstring error = L"Receving Error !      ";
    bool nameShown = false;
    // A window of another program passing over the view spoils a reading:
    // painted and read again, a few times at most.
    for (int attempt = 0; attempt < 5 && !nameShown; ++attempt) {
        // Each attempt repaints the host and every child and pumps messages before drawing the
        // error text on line -2.
        RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpMessages(100);
        DrawViewText(window, error.c_str(), -2);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        const std::vector<uint32_t> shown =
            zentri_test::ReadScreenPixels(RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
        // Wherever the view puts the name: somewhere it reads whole.
        for (int y = 0; y + extent.cy <= client.bottom && !nameShown; ++y) {
            // The name is searched at every row and at column offsets 0 to 12. The screen buffer
            // has client.right pixels per row, and 0xFFFFFF is white.
            for (int x = 0; x <= 12 && x + extent.cx <= client.right && !nameShown; ++x) {
                int same = 0;
                for (int j = 0; j < extent.cy; ++j)
                    for (int i = 0; i < extent.cx; ++i)
                        same += (shown[static_cast<size_t>(y + j) * client.right + x + i] == 0xFFFFFF) ==
                                (name[static_cast<size_t>(j) * extent.cx + i] == 0xFFFFFF);
                // A spot matches when at least 98 percent of the pixels agree with the reference
                // on white or not white.
                nameShown = same * 100 >= extent.cx * extent.cy * 98;
            }
        }
    }
    g_showLocation = showLocation;
    EXPECT_TRUE(nameShown) << "the camera's name reads on the screen beside it";
}

// The recorder's and the player's messages reach the view's own window, on
// the status lines they name, through the system's real drawing (a file
// call made to fail stands for a full disk).
TEST_F(ViewWindowTest, RecorderAndPlayerMessagesShowOnTheViewsStatusLines) {
    SetWindowPos(parent_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    zentri_test::RecordingFolder recordings;
    CameraRecord record = PlainCameraRecord(7, "Gate");
    HWND window = MakeView(&record, -1, 400, 300);
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    // Wraps the default file I/O so that a chosen call can fail.
    dvrtest::FailingFileIO io(DefaultDvrFileIO());
    view->dvrFile = CreateDVRFileObject(view, &io);
    ASSERT_TRUE(view->dvrFile);
    const uint8_t frame[64] = {0xFF, 0xD8, 1, 2, 3};
    auto cleared = [&] {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return ColoursAt(window, 0).yellow + ColoursAt(window, -2).yellow == 0;
    };
    // A shown message has the text line's colours: a red background with yellow text.
    auto shown = [&](int line) {
        const LineColours c = ColoursAt(window, line);
        return c.red > 50 && c.yellow > 10;
    };

    // The disk fills while a frame is appended: "cannot write" on line 0.
    ASSERT_EQ(RecordDVRFrame(view, frame, sizeof frame), 1);
    ASSERT_TRUE(cleared());
    // failAt set to the next call number makes the next file call fail, which stands for the full
    // disk.
    io.failAt = io.calls + 1;
    EXPECT_EQ(RecordDVRFrame(view, frame, sizeof frame), 0);
    EXPECT_TRUE(shown(0)) << "the write failure is shown";
    // It stays through a repaint while the failure lasts, and goes once a
    // frame is recorded again.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_TRUE(shown(0)) << "the write failure outlives a repaint";
    // 0 turns off the failure, so the next frame is recorded and returns 1.
    io.failAt = 0;
    EXPECT_EQ(RecordDVRFrame(view, frame, sizeof frame), 1);

    // The hour's file cannot be made (its folder is gone): line 0 again.
    ReleaseDVRFileObject(view->dvrFile);
    view->dvrFile = CreateDVRFileObject(view, &io);
    // The storage folder does not exist, and the rescan makes recording use it, so the hour's file
    // cannot be created.
    SetDVRNetworkStorage(1, recordings.folder().File("missing\\").c_str());
    ScanDVRDrives();
    ASSERT_TRUE(cleared());
    EXPECT_EQ(RecordDVRFrame(view, frame, sizeof frame), 0);
    EXPECT_TRUE(shown(0)) << "the creation failure is shown";

    // The player opens a file that is no recording: line -2.
    const std::string junk = recordings.folder().File("junk.Z360");
    // 20000 bytes of one letter under a .Z360 name: a file with the player's extension that is not
    // a recording.
    ASSERT_TRUE(zentri_test::WriteWholeFile(junk, std::string(20000, 'j').data(), 20000));
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    ASSERT_EQ(ColoursAt(window, -2).yellow, 0);
    EXPECT_EQ(OpenDVRFileForReading(view->dvrFile, junk.c_str(), view), 0);
    EXPECT_TRUE(shown(-2)) << "the player's message is shown";
    ReleaseDVRFileObject(view->dvrFile);
    view->dvrFile = nullptr;
}

TEST_F(ViewWindowTest, HostFedViews) {
    CallerIdScope caller(0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HalvornikNewWndProc;
    // Twelve bytes of window extra leave room for window longs 0 to 8, among them the MDI child
    // flag at 8.
    wc.cbWndExtra = 12;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Zentri Test Fed View";
    ASSERT_TRUE(RegisterClassA(&wc));
    auto make = [&](const CameraRecord* record) {
        return Keep(CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 641, 481, parent_, nullptr,
                                    wc.hInstance, const_cast<CameraRecord*>(record)));
    };
    EXPECT_FALSE(make(nullptr)) << "no view without a record";
    // Caller id 0 set above becomes 2 after the attempt, even though that creation failed.
    EXPECT_EQ(GetCallerId(), 2) << "the process is a host-fed one now";

    CameraRecord record = PlainCameraRecord(7, "Fed");
    HWND window = make(&record);
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    ASSERT_TRUE(view);
    // A host-fed view runs no watchdog, starts no capture thread, and begins at rebuild level 2.
    EXPECT_EQ(view->timerOn, 0) << "no watchdog";
    EXPECT_TRUE(view->viewMutex);
    EXPECT_EQ(view->rebuildLevel, 2);
    EXPECT_EQ(OwnerViewContext(view->record.ownerView), view);
    EXPECT_FALSE(view->threadHandle);

    // With hostFed set, the reload goes through HalvornikNewWndProc and skips the stop.
    view->hostFed = 1;
    ASSERT_EQ(ReloadViewCamera(window, nullptr), 1);
    // The same context is reused: the mutex stays, no stop is requested, and with a null record
    // the current "Fed" record is kept.
    EXPECT_EQ(ViewOf(window), view) << "re-created in place, without a stop";
    EXPECT_NE(view->viewMutex, nullptr);
    EXPECT_FALSE(view->stopRequest);
    EXPECT_STREQ(view->record.location, "Fed");

    CameraRecord other = PlainCameraRecord(8, "Other");
    // A given record is copied into the context, and its owner handle still leads back to that
    // context.
    ASSERT_EQ(ReloadViewCamera(window, &other), 1);
    EXPECT_STREQ(view->record.location, "Other") << "with the record given";
    EXPECT_EQ(OwnerViewContext(view->record.ownerView), view);
}

TEST(ViewMutex, EachViewHasItsOwnUnnamedMutex) {
    HANDLE a = CreateViewMutex();
    HANDLE b = CreateViewMutex();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // A zero-timeout wait that succeeds shows the mutex was created unowned. The wait takes it, so
    // it is released again.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "unowned";
    ReleaseMutex(a);
    // No name that another process of the session could open.
    HANDLE named = OpenMutexA(SYNCHRONIZE, FALSE, "Halvornik0");
    EXPECT_EQ(named, nullptr);
    CloseHandle(a);
    CloseHandle(b);
}

}  // namespace
