// The view's rules on plain values: sizes, the watchdog, the copies for a
// host and the owner handles of records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/view/frame_convert.h"
#include "core/view/owner_view.h"
#include "core/view/view_context.h"
#include "core/view/view_geometry.h"
#include "core/view/watchdog.h"

namespace {

// With the view's own capture (true), 641 x 481 rounds up to 642 x 482; the thirds come from that
// output, so 482 / 3 = 160, 482 - 160 = 322 and 642 / 3 = 214, while a host-fed view keeps 641 x
// 481 and 481 - 160 = 321.
TEST(ViewGeometry, OutputSidesRoundUpToEven) {
    const ViewSizes s = ViewSizesFor(641, 481, true);
    EXPECT_EQ(s.outputWidth, 642);
    EXPECT_EQ(s.outputHeight, 482);
    EXPECT_EQ(s.layoutWidth, 642);
    EXPECT_EQ(s.thirdHeight, 160);
    EXPECT_EQ(s.twoThirdsHeight, 322);
    EXPECT_EQ(s.thirdWidth, 214);

    const ViewSizes even = ViewSizesFor(640, 480, true);
    EXPECT_EQ(even.outputWidth, 640);
    EXPECT_EQ(even.outputHeight, 480);

    const ViewSizes hostFed = ViewSizesFor(641, 481, false);
    EXPECT_EQ(hostFed.outputWidth, 641);
    EXPECT_EQ(hostFed.outputHeight, 481);
    EXPECT_EQ(hostFed.twoThirdsHeight, 321);
}

// Both sides must exceed 32 for a resize to rebuild; the map size expected for 642 x 482 is each
// side plus 5, 647 x 487 entries.
TEST(ViewGeometry, OnlyAreasAbove32By32Rebuild) {
    EXPECT_FALSE(ResizeRebuilds(32, 100));
    EXPECT_FALSE(ResizeRebuilds(100, 32));
    EXPECT_FALSE(ResizeRebuilds(0, 0));
    EXPECT_TRUE(ResizeRebuilds(33, 33));
    EXPECT_EQ(LookupMapEntries(642, 482), 647u * 487u);
}

// Ticks until the first action other than None, with the capture thread's
// resets applied before each tick.
struct TickResult {
    int ticks;
    WatchdogAction action;
};
// Ticks are counted from 1; when data arrives, idle is cleared before every tick as the capture
// thread would, and reaching the limit without an action returns the limit with None.
TickResult TickUntilAction(int* idle, int* counter, bool dataArrives, int limit = 500) {
    for (int tick = 1; tick <= limit; ++tick) {
        if (dataArrives) *idle = 0;
        const WatchdogAction a = WatchdogTick(idle, counter);
        if (a != WatchdogAction::None) return {tick, a};
    }
    return {limit, WatchdogAction::None};
}

// From zero with no data, tick 15 brings the first action, a cancel only, and leaves both counters
// at 15 rather than clearing them.
TEST(Watchdog, FifteenSecondsOnlyCancel) {
    int idle = 0, counter = 0;
    const TickResult first = TickUntilAction(&idle, &counter, false);
    EXPECT_EQ(first.ticks, 15);
    EXPECT_EQ(first.action, WatchdogAction::CancelBlockingCall);
    EXPECT_EQ(idle, 15) << "nothing else happens at 15";
    EXPECT_EQ(counter, 15);
}

// Starting where the previous test stopped, 15 + 16 = 31 idle seconds cancel and reload, and both
// counters go back to 0.
TEST(Watchdog, ReloadsAfterThirtyOneSecondsWithoutData) {
    int idle = 15, counter = 15;
    const TickResult next = TickUntilAction(&idle, &counter, false);
    EXPECT_EQ(next.ticks, 16) << "at 31 seconds";
    EXPECT_EQ(next.action, WatchdogAction::CancelAndReload);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(counter, 0);
}

// Idle stays at 0 while the frame counter climbs, so only the counter reaches its limit, at tick
// 121.
TEST(Watchdog, ReloadsAfter121SecondsWithoutAFrameWhileDataArrives) {
    int idle = 0, counter = 0;
    const TickResult r = TickUntilAction(&idle, &counter, true);
    EXPECT_EQ(r.ticks, 121);
    EXPECT_EQ(r.action, WatchdogAction::Reload);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(counter, 0);
}

// Clearing both counters every tick, as arriving frames do, keeps the watchdog quiet for 1000
// ticks.
TEST(Watchdog, FramesKeepTheViewAlive) {
    int idle = 0, counter = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        idle = 0;
        counter = 0;
        ASSERT_EQ(WatchdogTick(&idle, &counter), WatchdogAction::None);
    }
}

// Idle 14 becomes 15 on this tick; the cancel is returned even though a counter of 200 is already
// past 121.
TEST(Watchdog, FifteenWinsOverTheFrameCount) {
    int idle = 14, counter = 200;
    EXPECT_EQ(WatchdogTick(&idle, &counter), WatchdogAction::CancelBlockingCall);
}

// Two pixels per row, two rows; bytes blue, green, red, alpha.
const uint8_t kSource[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}};

// The calls pass a 2 x 2 image with stride 8 in and out; format 0 drops alpha in the same order,
// format 1 also reverses the rows and swaps red and blue, format 3 swaps them but keeps alpha, and
// format 2 refuses.
TEST(FrameConvert, FormatsOfTheHostCopy) {
    EXPECT_EQ(ConvertedBitsPerPixel(0), 24);
    EXPECT_EQ(ConvertedBitsPerPixel(1), 24);
    EXPECT_EQ(ConvertedBitsPerPixel(3), 32);
    EXPECT_EQ(ConvertedBitsPerPixel(2), 0);
    EXPECT_EQ(ConvertedBitsPerPixel(4), 0);

    uint8_t out24[2][8] = {};
    ASSERT_TRUE(ConvertOutputRows(&kSource[0][0], 8, 2, 2, 0, &out24[0][0], 8));
    EXPECT_EQ(std::vector<uint8_t>(out24[0], out24[0] + 6), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(std::vector<uint8_t>(out24[1], out24[1] + 6), (std::vector<uint8_t>{11, 12, 13, 15, 16, 17}));

    ASSERT_TRUE(ConvertOutputRows(&kSource[0][0], 8, 2, 2, 1, &out24[0][0], 8));
    EXPECT_EQ(std::vector<uint8_t>(out24[0], out24[0] + 6), (std::vector<uint8_t>{13, 12, 11, 17, 16, 15}))
        << "rows reversed, red and blue exchanged";
    EXPECT_EQ(std::vector<uint8_t>(out24[1], out24[1] + 6), (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));

    uint8_t out32[2][8] = {};
    ASSERT_TRUE(ConvertOutputRows(&kSource[0][0], 8, 2, 2, 3, &out32[0][0], 8));
    EXPECT_EQ(std::vector<uint8_t>(out32[0], out32[0] + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    EXPECT_EQ(std::vector<uint8_t>(out32[1], out32[1] + 8), (std::vector<uint8_t>{13, 12, 11, 14, 17, 16, 15, 18}));

    EXPECT_FALSE(ConvertOutputRows(&kSource[0][0], 8, 2, 2, 2, &out32[0][0], 8));
}

// Every context is forgotten before it is deleted, so no live handle refers to freed memory;
// forgetting null is accepted too.
TEST(OwnerView, HandlesLeadBackToLiveContextsOnly) {
    auto* a = new ViewContext();
    auto* b = new ViewContext();
    const uint32_t ha = OwnerViewHandle(a);
    const uint32_t hb = OwnerViewHandle(b);
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    // Asking again for a registered context returns its first handle instead of a new one.
    EXPECT_EQ(OwnerViewHandle(a), ha) << "one handle per registration";
    EXPECT_EQ(OwnerViewContext(ha), a);
    EXPECT_EQ(OwnerViewContext(hb), b);
    EXPECT_EQ(OwnerViewContext(0), nullptr);

    // The owner written into the record is the same handle the registry gave out.
    SetRecordOwner(a);
    EXPECT_EQ(a->record.ownerView, ha);

    ForgetOwnerView(a);
    EXPECT_EQ(OwnerViewContext(ha), nullptr);
    // The freed entry serves the next context under a new handle; the old
    // one still finds nothing.
    auto* c = new ViewContext();
    const uint32_t hc = OwnerViewHandle(c);
    EXPECT_NE(hc, ha);
    EXPECT_EQ(OwnerViewContext(ha), nullptr);
    EXPECT_EQ(OwnerViewContext(hc), c);
    ForgetOwnerView(b);
    ForgetOwnerView(c);
    EXPECT_EQ(OwnerViewContext(hc), nullptr);
    ForgetOwnerView(nullptr);
    delete a;
    delete b;
    delete c;
}

// None of these values was handed out in this process, so each must look up to null.
TEST(OwnerView, StaleAndForeignValuesFindNothing) {
    for (uint32_t v : {1u, 2u, 1024u, 1025u, 0xFFFFFFFFu, 0x12345678u}) EXPECT_EQ(OwnerViewContext(v), nullptr) << v;
}

}  // namespace
