// The properties dialogs' rules on records and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/record_rules.h"
#include "core/view/base64.h"

namespace {

TEST(RecordRulesTest, MacTextsArePairedOrLeftAlone) {
    const struct {
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"0011223344AA", 1, "00:11:22:33:44:AA"},
        {"00-11-22-33-44-aa", 1, "00:11:22:33:44:aa"},  // colons in place, case kept
        {"00:11:22:33:44:55", 1, "00:11:22:33:44:55"},
        {"zzzzzzzzzzzz", 1, "zz:zz:zz:zz:zz:zz"},      // no digit test
        {"0011223344AAB", 0, "0011223344AAB"},         // 13 characters
        {"00112233445566778899", 1, "00:12:33:45:66:78"},  // cut to 17, colons over what stood there
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        char text[32];
        // Each input is copied into a 32-byte buffer, so the 18 bytes NormalizeMacText may write
        // always fit.
        std::strcpy(text, c.in);
        const int result = NormalizeMacText(text);
        EXPECT_EQ(result, c.result) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

// Every listed separator and the tab (below 32) are refused. The apostrophe, dots, spaces, an
// empty name and byte 0xE9 are accepted.
TEST(RecordRulesTest, CameraNamesAreCheckedByTheirCharacters) {
    for (const char* good : {"Gate", "Unknown - Camera", "Lobby 2.East", "a'b", "", "Caf\xe9"})
        EXPECT_EQ(CheckCameraName(good), 1) << good;
    for (const char* bad : {"Gate\\West", "C:", "a/b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "tab\there"})
        EXPECT_EQ(CheckCameraName(bad), 0) << bad;
    // A null name is refused rather than read.
    EXPECT_EQ(CheckCameraName(nullptr), 0);
}

TEST(RecordRulesTest, LensDefaultsByLensType) {
    const struct {
        int lensType;
        int storedType;
        double fovHalf, effectiveAngle;
        int flips;
    } cases[] = {
        {1, 1, 33, 44, 0},   {2, 2, 33, 44, 0},   {3, 3, 112, 70, 0}, {4, 4, 112, 70, 0},
        {5, 5, 100, 55, 0},  {6, 6, 100, 55, 0},  {7, 7, 90, 70, 0},  {8, 8, 33, 44, 0},
        {10, 10, 33, 44, 0}, {102, 2, 33, 44, 1}, {11, 11, 33, 44, 0},
    };
    for (const auto& c : cases) {
        CameraRecord r{};
        r.lensType = c.lensType;
        // Each record starts with 33, 44 and both flips set. A case that keeps 33 and 44 shows its
        // type has no defaults, and flips of 0 show they were cleared.
        r.fovHalf = 33;
        r.effectiveAngle = 44;
        r.flipH = r.flipV = 1;
        ApplyLensDefaults(&r);
        EXPECT_EQ(r.lensType, c.storedType) << c.lensType;
        EXPECT_EQ(r.fovHalf, c.fovHalf) << c.lensType;
        EXPECT_EQ(r.effectiveAngle, c.effectiveAngle) << c.lensType;
        EXPECT_EQ(r.flipH, c.flips) << c.lensType;
        EXPECT_EQ(r.flipV, c.flips) << c.lensType;
        // The reversed fisheye shows as its own entry again.
        EXPECT_EQ(LensEntryOf(r), c.lensType == 102 ? 102 : r.lensType);
    }
}

// The RTSP ranges are probed at their edges (250, 303, 340) and just past them (256). PTZ type 131
// has no video port kind at all.
TEST(RecordRulesTest, VideoPortsByCameraType) {
    const struct {
        int type;
        bool newRecord;
        int before, after;
        VideoPortKind kind;
    } cases[] = {
        {110, true, 7000, 6002, VideoPortKind::ActiStream},   // a new ACTi camera always shows 6002
        {111, false, 7000, 7000, VideoPortKind::ActiStream},  // an edited one keeps its port
        {111, false, 0, 6002, VideoPortKind::ActiStream},
        {33, true, 0, 554, VideoPortKind::Rtsp},
        {250, false, -3, 554, VideoPortKind::Rtsp},
        {303, true, 8554, 8554, VideoPortKind::Rtsp},
        {340, false, 0, 554, VideoPortKind::Rtsp},
        {160, false, 0, 554, VideoPortKind::Rtsp},
        {55, true, 0, 0, VideoPortKind::None},
        {256, true, 0, 0, VideoPortKind::None},
        {131, true, 554, 554, VideoPortKind::None},
    };
    for (const auto& c : cases) {
        CameraRecord r{};
        r.cameraType = c.type;
        r.videoPort = c.before;
        EXPECT_EQ(VideoPortKindOf(c.type), c.kind) << c.type;
        PrepareVideoPort(&r, c.newRecord);
        EXPECT_EQ(r.videoPort, c.after) << c.type;
    }
    // Only 131, 198 and 199 count as PTZ. Their neighbours 130, 197 and 200 do not.
    for (int t : {131, 198, 199}) EXPECT_TRUE(IsPtzCameraType(t));
    for (int t : {130, 197, 200, 0}) EXPECT_FALSE(IsPtzCameraType(t));
}

TEST(RecordRulesTest, CredentialsFitTheirFields) {
    CameraRecord r{};
    std::memset(r.user, 'x', sizeof r.user);
    // Twelve characters give 12 / 3 * 4 = 16 Base64 characters, leaving room in the 20 bytes for
    // the terminator.
    EXPECT_TRUE(SetCredentialField(r.user, "operator1234"));  // 12 characters: 16 of Base64
    EXPECT_STREQ(r.user, "b3BlcmF0b3IxMjM0");
    // The field was filled with 'x' first, so these zeros show it was cleared in full, not just
    // terminated.
    for (size_t i = std::strlen(r.user); i < sizeof r.user; ++i) EXPECT_EQ(r.user[i], 0);
    char back[kBase64DecodedSize];
    // Decoding restores the text, so the field round-trips.
    DecodeBase64Field(r.user, back, sizeof back);
    EXPECT_STREQ(back, "operator1234");

    // Thirteen characters would need 20 bytes and no terminator: refused,
    // the field cleared, the neighbours untouched.
    r.videoPort = 1234;
    // The field is filled with 'y' so that any byte the refusal failed to clear would show.
    std::memset(r.password, 'y', sizeof r.password);
    EXPECT_FALSE(SetCredentialField(r.password, "operator12345"));
    for (char c : r.password) EXPECT_EQ(c, 0);
    EXPECT_EQ(r.videoPort, 1234);

    // An empty text clears the field that held the encoded "operator1234" and still reports
    // success.
    EXPECT_TRUE(SetCredentialField(r.user, ""));
    for (char c : r.user) EXPECT_EQ(c, 0);
}

TEST(RecordRulesTest, NewConfigurationSizes) {
    // Both bounds are inclusive, for width and height alike.
    EXPECT_TRUE(PictureSizeAccepted(100, 16000));
    EXPECT_TRUE(PictureSizeAccepted(16000, 100));
    EXPECT_FALSE(PictureSizeAccepted(99, 480));
    EXPECT_FALSE(PictureSizeAccepted(640, 16001));
    EXPECT_FALSE(PictureSizeAccepted(-640, 480));
    // 1280 * 480 = 614400, plus 512 is 614912, and over 1024 that is exactly 600.
    EXPECT_EQ(ReferenceWidthFor(1280, 1024), 600);
    EXPECT_EQ(ReferenceWidthFor(1920, 1080), 853);
    EXPECT_EQ(ReferenceWidthFor(1000, 700), 686);  // 685.7 rounds up
    // For the narrowest accepted picture, 48000 + 8000 = 56000, and over 16000 that is 3.5, which
    // integer division cuts to 3.
    EXPECT_EQ(ReferenceWidthFor(100, 16000), 3);

    CameraRecord r{};
    // The reference width comes out as 600, yet centerX is the fixed 320 that
    // ApplyNewConfiguration writes.
    ApplyNewConfiguration(&r, 1280, 1024, "New Camera");
    EXPECT_STREQ(r.location, "New Camera");
    EXPECT_STREQ(r.alias, "New Camera");
    EXPECT_EQ(r.sourceWidth, 1280);
    EXPECT_EQ(r.sourceHeight, 1024);
    EXPECT_EQ(r.referenceWidth, 600);
    EXPECT_EQ(r.referenceHeight, 480);
    EXPECT_EQ(r.outerRadius, 240);
    EXPECT_EQ(r.innerRadius, 60);
    EXPECT_EQ(r.centerX, 320);
    EXPECT_EQ(r.centerY, 240);
}

// A camera's own picture size: the circle of a new camera of that size,
// centred in its reference; the same size changes nothing.
TEST(RecordRulesTest, PictureSizeOfACamera) {
    // centerX is half the reference width, rounded down: 853 / 2 = 426 and 3 / 2 = 1.
    const struct {
        int width, height, referenceWidth, centerX;
    } cases[] = {{960, 960, 480, 240}, {1280, 1024, 600, 300}, {1920, 1080, 853, 426}, {100, 16000, 3, 1}};
    for (const auto& c : cases) {
        // The record starts at 1280x960, a size no case uses, so every case goes through the
        // relayout. The outerRadius of 230 shows the radius is overwritten.
        CameraRecord r{};
        r.sourceWidth = 1280;
        r.sourceHeight = 960;
        r.outerRadius = 230;
        ApplyPictureSize(&r, c.width, c.height);
        EXPECT_EQ(r.sourceWidth, c.width);
        EXPECT_EQ(r.sourceHeight, c.height);
        EXPECT_EQ(r.referenceWidth, c.referenceWidth) << c.width << "x" << c.height;
        EXPECT_EQ(r.referenceHeight, 480);
        EXPECT_EQ(r.centerX, c.centerX);
        EXPECT_EQ(r.centerY, 240);
        EXPECT_EQ(r.outerRadius, 240);
        EXPECT_EQ(r.innerRadius, 60);
    }
    // A record already at 960x960 carries a radius of 230 and a centre of 250, which no relayout
    // would produce. The byte comparison shows the early return kept all of them.
    CameraRecord same{};
    same.sourceWidth = 960;
    same.sourceHeight = 960;
    same.outerRadius = 230;
    same.centerX = 250;
    const CameraRecord before = same;
    ApplyPictureSize(&same, 960, 960);
    EXPECT_EQ(std::memcmp(&same, &before, sizeof same), 0);
}

}  // namespace
