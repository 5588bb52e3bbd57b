// The host program's command line and its answers to the core's commands.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/host_commands.h"

namespace {

bool Parse(std::vector<const char*> args, HostOptions* out) {
    args.insert(args.begin(), "ZentriHost.exe");
    return ParseHostOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), out);
}

TEST(HostOptions, CommandLine) {
    HostOptions o;
    ASSERT_TRUE(Parse({}, &o));
    EXPECT_EQ(o.layout, 1);
    EXPECT_EQ(o.callerId, 0);
    EXPECT_STREQ(o.logPath, "");

    ASSERT_TRUE(Parse({"16", "-caller", "1", "-log", "C:\\t\\host.log"}, &o));
    EXPECT_EQ(o.layout, 16);
    EXPECT_EQ(o.callerId, 1);
    EXPECT_STREQ(o.logPath, "C:\\t\\host.log");

    ASSERT_TRUE(Parse({"-caller", "0", "9"}, &o));
    EXPECT_EQ(o.layout, 9);

    for (const auto& bad : std::vector<std::vector<const char*>>{
             {"x"}, {"4", "5"}, {"-caller"}, {"-caller", "one"}, {"-log"}, {"-verbose"}, {"4x"}})
        EXPECT_FALSE(Parse(bad, &o)) << bad[0];
}

TEST(HostCommands, AnswersToTheCore) {
    EXPECT_EQ(HostCommandOf(999).action, HostAction::End);
    EXPECT_EQ(HostCommandOf(1004).action, HostAction::End);
    EXPECT_EQ(HostCommandOf(2210).action, HostAction::FullScreen);
    const int layouts[][2] = {{2000, 1}, {2002, 4}, {2003, 6}, {2004, 9}, {2005, 12},
                              {2006, 15}, {2007, 16}, {2008, 20}, {2009, 24}};
    for (const auto& l : layouts) {
        const HostCommand c = HostCommandOf(l[0]);
        EXPECT_EQ(c.action, HostAction::Layout) << l[0];
        EXPECT_EQ(c.layout, l[1]) << l[0];
    }
    for (int other : {0, 907, 1000, 2001, 2010, 2211}) EXPECT_EQ(HostCommandOf(other).action, HostAction::None) << other;
}

}  // namespace
