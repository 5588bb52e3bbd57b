// The host program's command line and its answers to the core's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/view/camera_record.h"

#include "platform/host/host_commands.h"

namespace {

// The program name is put first because ParseHostOptions starts reading at index 1; the const_cast
// is only to match argv's type, since the parser only reads the strings.
bool Parse(std::vector<const char*> args, HostOptions* out) {
    args.insert(args.begin(), "ZentriHost.exe");
    return ParseHostOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), out);
}

TEST(HostOptions, CommandLine) {
    HostOptions o;
    // An empty command line keeps every default.
    ASSERT_TRUE(Parse({}, &o));
    EXPECT_EQ(o.layout, 1);
    EXPECT_EQ(o.callerId, 0);
    EXPECT_STREQ(o.logPath, "");

    // Layout, caller and log in one line.
    ASSERT_TRUE(Parse({"16", "-caller", "1", "-log", "C:\\t\\host.log"}, &o));
    EXPECT_EQ(o.layout, 16);
    EXPECT_EQ(o.callerId, 1);
    EXPECT_STREQ(o.logPath, "C:\\t\\host.log");

    // The layout may also come after an option.
    ASSERT_TRUE(Parse({"-caller", "0", "9"}, &o));
    EXPECT_EQ(o.layout, 9);

    // Rejected lines: a word as the layout, a second layout, an option with no value, a caller
    // that is not a number, an unknown option, and a number with trailing characters.
    for (const auto& bad : std::vector<std::vector<const char*>>{
             {"x"}, {"4", "5"}, {"-caller"}, {"-caller", "one"}, {"-log"}, {"-verbose"}, {"4x"}})
        EXPECT_FALSE(Parse(bad, &o)) << bad[0];
}

TEST(HostCommands, AnswersToTheCore) {
    EXPECT_EQ(HostCommandOf(999).action, HostAction::End);
    EXPECT_EQ(HostCommandOf(1004).action, HostAction::End);
    EXPECT_EQ(HostCommandOf(2210).action, HostAction::FullScreen);
    // Every layout of the views' menu, two views among them.
    const int layouts[][2] = {{2000, 1}, {2001, 2}, {2002, 4}, {2003, 6}, {2004, 9}, {2005, 12},
                              {2006, 15}, {2007, 16}, {2008, 20}, {2009, 24}};
    for (const auto& l : layouts) {
        const HostCommand c = HostCommandOf(l[0]);
        EXPECT_EQ(c.action, HostAction::Layout) << l[0];
        EXPECT_EQ(c.layout, l[1]) << l[0];
        EXPECT_TRUE(ReplacesFrame(c.action)) << l[0];
    }
    EXPECT_TRUE(ReplacesFrame(HostAction::FullScreen));
    EXPECT_EQ(HostCommandOf(2011).action, HostAction::CameraList);
    EXPECT_EQ(HostCommandOf(2012).action, HostAction::NewCamera);
    EXPECT_EQ(HostCommandOf(2013).action, HostAction::DvrSettings);
    EXPECT_EQ(HostCommandOf(2014).action, HostAction::Backup);
    EXPECT_EQ(HostCommandOf(2015).action, HostAction::RootPassword);
    // The dialogs of the configuration library and of the core leave the
    // frame as it is.
    for (HostAction a : {HostAction::CameraList, HostAction::NewCamera, HostAction::DvrSettings, HostAction::Backup,
                         HostAction::RootPassword, HostAction::End, HostAction::None})
        EXPECT_FALSE(ReplacesFrame(a));
    // Neighbours of the known ranges, such as 2010 between the layouts and the camera list and
    // 2016 just past the dialogs, map to None.
    for (int other : {0, 907, 1000, 2010, 2016, 2211})
        EXPECT_EQ(HostCommandOf(other).action, HostAction::None) << other;
}

// A new camera goes after the cameras of the list, in a slot of its own,
// with an id no other camera of the list has; a list that is not whole
// slots is left alone.
TEST(HostCommands, NewCameraAppendedToTheList) {
    // Builds an expected slot: a record with this id and one location character, padded with zeros
    // to a whole slot.
    auto slotOf = [](int id, char mark) {
        std::vector<unsigned char> slot(kStoreSlotSize, 0);
        CameraRecord r{};
        r.cameraId = id;
        r.location[0] = mark;
        std::memcpy(slot.data(), &r, sizeof r);
        return slot;
    };
    CameraRecord fresh{};
    fresh.cameraId = 2;
    fresh.location[0] = 'N';
    const auto* bytes = reinterpret_cast<const unsigned char*>(&fresh);

    std::vector<unsigned char> list;
    // With no list yet, the record becomes the only slot and keeps its id.
    ASSERT_TRUE(AppendCameraSlot(&list, bytes, sizeof fresh)) << "a first camera, no list yet";
    EXPECT_EQ(list, slotOf(2, 'N'));

    struct Case {
        std::vector<int> ids;
        int expected;
    };
    // {7, 9} leaves id 2 free, so it stays 2; {2} takes it, giving 3; {9, 2, 4} gives 10, above
    // the highest, even though 3 is free.
    for (const Case& c : {Case{{7, 9}, 2}, Case{{2}, 3}, Case{{9, 2, 4}, 10}}) {
        std::vector<unsigned char> before;
        for (int id : c.ids) {
            const auto slot = slotOf(id, 'A');
            before.insert(before.end(), slot.begin(), slot.end());
        }
        list = before;
        ASSERT_TRUE(AppendCameraSlot(&list, bytes, sizeof fresh));
        ASSERT_EQ(list.size(), before.size() + kStoreSlotSize);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), list.begin())) << "the cameras before stay as they were";
        // The appended slot is compared byte for byte, so its zero padding is checked too.
        EXPECT_EQ(std::vector<unsigned char>(list.begin() + static_cast<long>(before.size()), list.end()),
                  slotOf(c.expected, 'N'))
            << c.expected;
    }

    // The length is one slot plus 17 bytes, so it is not whole slots; the list must come back
    // unchanged.
    std::vector<unsigned char> broken(kStoreSlotSize + 17, 0x5A);
    const auto kept = broken;
    EXPECT_FALSE(AppendCameraSlot(&broken, bytes, sizeof fresh)) << "a list cut short";
    EXPECT_EQ(broken, kept);
    std::vector<unsigned char> empty;
    // A record size one byte short is refused, and the empty list stays empty.
    EXPECT_FALSE(AppendCameraSlot(&empty, bytes, sizeof fresh - 1)) << "part of a record";
    EXPECT_TRUE(empty.empty());
    // A null list is refused.
    EXPECT_FALSE(AppendCameraSlot(nullptr, bytes, sizeof fresh));
}

}  // namespace
