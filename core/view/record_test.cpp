// Camera record defaults, CreateConfigure, Base64 and the Basic credential.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/startup/caller_id.h"
#include "core/view/base64.h"
#include "core/view/credential.h"
#include "core/view/record_defaults.h"
#include "core/view/view_context.h"
#include "tests/support/caller_id_scope.h"

namespace {

using zentri_test::CallerIdScope;

// Compares bytes, not fields, so it also covers padding and arrays of any element type; n is a
// byte count.
bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(CameraRecordDefaults, LensTypeFollowsCallerId) {
    const struct {
        int callerId;
        int lensType;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {16, 2}, {128, 8}};
    for (const auto& c : cases) {
        CallerIdScope caller(c.callerId);
        // The caller id is read on every call, so one process checks each id in turn.
        EXPECT_EQ(DefaultCameraRecord()->lensType, c.lensType) << "caller id " << c.callerId;
    }
}

TEST(CameraRecordDefaults, NewRecordFields) {
    CallerIdScope caller(0);
    // Copied at once, because the next DefaultCameraRecord call overwrites the static record.
    const CameraRecord r = *DefaultCameraRecord();
    EXPECT_EQ(r.httpPort, 80);
    EXPECT_STREQ(r.host, kDefaultCameraHost);
    EXPECT_EQ(r.videoPort, 554);
    EXPECT_EQ(r.autoPanSpeed, 3);
    EXPECT_EQ(r.lensModel, 2);
    EXPECT_EQ(r.outputProjection, 1);
    EXPECT_EQ(r.fovHalf, 90);
    EXPECT_EQ(r.effectiveAngle, 60);
    EXPECT_EQ(r.lowerAngle, -90);
    EXPECT_EQ(r.perspectiveDistance, 10);
    EXPECT_EQ(r.wideAnglePresets, 1);
    EXPECT_STREQ(r.alias, "Unknown Camera");
    EXPECT_STREQ(r.location, "Unknown - Camera");
    const double limits180[4] = {125, -125, 90, -90};
    const double limits90[4] = {90, -90, 125, -125};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.limits180[i], limits180[i]);
        EXPECT_EQ(r.limits90[i], limits90[i]);
    }
    // Presets stay zero: the view's checks supply usable values.
    EXPECT_TRUE(AllZero(r.presets360, sizeof r.presets360));
    EXPECT_TRUE(AllZero(r.widePresets, sizeof r.widePresets));
    // Bytes that no field names are zero in a new record.
    EXPECT_TRUE(AllZero(r.unnamed4, sizeof r.unnamed4));
    EXPECT_TRUE(AllZero(r.unnamed880, sizeof r.unnamed880));
    EXPECT_TRUE(AllZero(r.unnamed2968, sizeof r.unnamed2968));
    // A new record belongs to no view.
    EXPECT_EQ(r.ownerView, 0u);
}

TEST(CameraRecordDefaults, WidePresentationPerLensType) {
    // half field of view or distance, vertical, horizontal, offset
    const double for180[7][4] = {{90, 135, 180, 0}, {90, 140, 180, 0}, {90, 140, 180, 0}, {90, 140, 180, 0},
                                 {90, 140, 180, 0}, {48, 70, 80, 0},   {30, 145, 180, 0}};
    const double for90[7][4] = {{90, 110, 180, 0}, {90, 120, 180, 0}, {90, 120, 180, 0}, {90, 120, 180, 0},
                                {90, 90, 180, 0},  {48, 75, 96, 0},   {30, 125, 180, 0}};
    for (int lensType : {8, 9}) {
        // Starts from a zeroed record: DefaultWidePresentation reads only lensType and no caller
        // id.
        CameraRecord r{};
        r.lensType = lensType;
        DefaultWidePresentation(&r);
        EXPECT_EQ(r.wideAnglePresets, 1);
        const auto& expected = lensType == 9 ? for90 : for180;
        for (int m = 0; m < 7; ++m) {
            const LensModelParams& p = r.lensModelParams[m];
            EXPECT_EQ(p.fovHalfOrDistance, expected[m][0]) << lensType << " model " << m;
            EXPECT_EQ(p.verticalAngle, expected[m][1]) << lensType << " model " << m;
            EXPECT_EQ(p.horizontalAngle, expected[m][2]) << lensType << " model " << m;
            EXPECT_EQ(p.offset, expected[m][3]) << lensType << " model " << m;
        }
    }
}

TEST(CameraRecordDefaults, PresentationPresets) {
    CallerIdScope caller(0);
    CameraRecord r{};
    // A non-zero tilt in slot 5 shows that presentation 1 leaves this one tilt alone while slots 0
    // to 4 get -30.
    r.presets360[5].tilt = 12.5;
    DefaultPTZPresentation1(&r);
    const double pans[6] = {0, -120, 120, 90, 180, 45};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.presets360[i].zoom, 90);
        EXPECT_EQ(r.presets360[i].pan, pans[i]);
    }
    EXPECT_EQ(r.presets360[0].tilt, -30);
    EXPECT_EQ(r.presets360[5].tilt, 12.5) << "slot 5 keeps its tilt";
    EXPECT_EQ(r.presets180[4].zoom, 0.5);
    EXPECT_EQ(r.presets180[4].tilt, 0.3);
    EXPECT_EQ(r.presets90[0].pan, 0.3);
    EXPECT_EQ(r.widePresets[1].pan, -120);
    EXPECT_EQ(r.widePresets[4].zoom, 80);
    EXPECT_EQ(r.widePresets[4].tilt, -30);
    // Taken from caller id 0, not from the zeroed record.
    EXPECT_EQ(r.lensType, 2);

    // Presentation 2 replaces the legacy 180 presets that presentation 1 just set; slot 0 zoom
    // goes from 0.7 to 0.6.
    DefaultPTZPresentation2(&r);
    EXPECT_EQ(r.presets180[0].zoom, 0.6);
    EXPECT_EQ(r.presets180[2].pan, -45);
    EXPECT_EQ(r.presets180[3].tilt, 45);
    EXPECT_EQ(r.limits180[0], 125);

    // Likewise for the 90 presets: slot 3 zoom goes from 0.7 to 0.6 and slot 4 pan from 0.8 to 0.
    DefaultPTZPresentation3(&r);
    EXPECT_EQ(r.presets90[3].zoom, 0.6);
    EXPECT_EQ(r.presets90[2].tilt, -45);
    EXPECT_EQ(r.presets90[4].pan, 0);
    EXPECT_EQ(r.limits90[2], 125);
}

TEST(CreateConfigure, NamedRecordForSourceSize) {
    CallerIdScope caller(0);
    const CameraRecord r = *CreateConfigure(2, 1280, 960, "Lobby");
    EXPECT_STREQ(r.location, "Lobby_1280_960");
    EXPECT_STREQ(r.alias, "Lobby_1280_960");
    // 1280 * 480 / 960 = 640.
    EXPECT_EQ(r.referenceWidth, 640);
    EXPECT_EQ(r.referenceHeight, 480);
    EXPECT_EQ(r.sourceWidth, 1280);
    EXPECT_EQ(r.sourceHeight, 960);
    EXPECT_EQ(r.centerX, 320);
    EXPECT_EQ(r.centerY, 240);
    EXPECT_EQ(r.outerRadius, 240);
    EXPECT_EQ(r.innerRadius, 60);
    EXPECT_EQ(r.lensType, 2);
    EXPECT_EQ(r.presets360[1].pan, -120);
    // 0.6 rather than presentation 1's 0.7 shows that the presentations run in order.
    EXPECT_EQ(r.presets180[0].zoom, 0.6) << "presentation 2 follows presentation 1";
}

TEST(CreateConfigure, LongNameAndZeroHeightStayInTheirFields) {
    CallerIdScope caller(0);
    const std::string longName(200, 'N');
    // The bytes after location must not change: they belong to the
    // annotation tail.
    CameraRecord* r = CreateConfigure(9, -2000000000, 0, longName.c_str());
    // The 200-character name is cut to 60 first; the number suffix is then cut by the field size,
    // which keeps its last byte as the terminator.
    EXPECT_EQ(std::string(r->location, 60), std::string(60, 'N'));
    EXPECT_EQ(r->location[sizeof r->location - 1], '\0');
    EXPECT_LE(std::strlen(r->location), sizeof r->location - 1);
    EXPECT_TRUE(AllZero(r->annotationTail, sizeof r->annotationTail));
    // Height 0 leaves referenceWidth at 0, whatever the width.
    EXPECT_EQ(r->referenceWidth, 0);
    EXPECT_EQ(r->lensType, 9);

    // A 70-character name keeps its first 60, and the whole suffix still fits.
    r = CreateConfigure(2, 640, 480, std::string(70, 'x').c_str());
    EXPECT_EQ(std::string(r->location), std::string(60, 'x') + "_640_480");
    // A null name skips the naming but still sets the source size.
    r = CreateConfigure(2, 640, 480, nullptr);
    EXPECT_EQ(r->sourceWidth, 640);
}

TEST(Base64, Table) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"admin", "YWRtaW4="},
        {"123456789012", "MTIzNDU2Nzg5MDEy"},  // the longest account a record holds
        {"aa:bb:cc:dd:ee:ff", "YWE6YmI6Y2M6ZGQ6ZWU6ZmY="},
        {"\xff\xfe", "//4="},
    };
    // Each case runs both ways: the plain text encodes to the expected text, and that text decodes
    // back.
    for (const auto& c : cases) {
        char out[kBase64EncodedSize];
        EXPECT_STREQ(EncodeBase64(c.plain, out), c.encoded) << c.plain;
        char back[kBase64DecodedSize];
        EXPECT_STREQ(DecodeBase64(c.encoded, back), c.plain) << c.encoded;
    }
}

TEST(Base64, DecodingEdgeCases) {
    const struct {
        const char* text;
        size_t length;  // bytes decoded
        const char* plain;
    } cases[] = {
        {"QUJD", 3, "ABC"},
        {"QUJDRA", 3, "ABC"},     // a trailing incomplete group is ignored
        {"QUI=", 2, "AB"},        // one "=" loses one byte
        {"QQ==", 1, "A"},         // two lose two
        {"QUJD=", 2, "AB"},       // "=" counts only among the last two characters
        {"QUJDRA==x", 5, "ABCD"},  // only "=x" counts: one byte less of two groups
        {"=", 0, ""},             // more pads than bytes never gives a negative length
        {"==", 0, ""},
        {"A=", 0, ""},
        {"Q", 0, ""},
        {"Q!JD", 3, "@\x02" "C"},  // strangers decode as zero bits
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        char out[kBase64DecodedSize];
        // The fill shows which bytes the decoder wrote and where it put its terminator.
        std::memset(out, 0x55, sizeof out);
        EXPECT_EQ(DecodeBase64Text(c.text, std::strlen(c.text), out, sizeof out), c.length) << c.text;
        EXPECT_EQ(std::string(out, c.length), std::string(c.plain, c.length)) << c.text;
        // Every decode ends with a terminator right after its length, even when the length is 0.
        EXPECT_EQ(out[c.length], '\0') << c.text;
    }
}

TEST(Base64, InputAndOutputAreBounded) {
    // Texts longer than 100 characters are cut; outputs never run past
    // their buffers.
    const std::string plain(300, 'a');
    // Sixteen spare bytes after kBase64EncodedSize hold a fill that must survive the encoder.
    char encoded[kBase64EncodedSize + 16];
    std::memset(encoded, 0x55, sizeof encoded);
    EncodeBase64(plain.c_str(), encoded);
    // 300 characters are cut to 100: 33 full groups plus one leftover byte make 34 groups, and 34
    // * 4 = 136.
    EXPECT_EQ(std::strlen(encoded), 136u);
    EXPECT_EQ(static_cast<unsigned char>(encoded[kBase64EncodedSize]), 0x55);

    const std::string longText(400, 'Q');
    char decoded[kBase64DecodedSize + 16];
    std::memset(decoded, 0x55, sizeof decoded);
    // 400 characters decode into a buffer of kBase64DecodedSize, and the byte just past that size
    // must keep its fill.
    DecodeBase64(longText.c_str(), decoded);
    EXPECT_EQ(static_cast<unsigned char>(decoded[kBase64DecodedSize]), 0x55);

    char small[5];
    std::memset(small, 0x55, sizeof small);
    // A four-byte buffer takes three bytes and the terminator, so one whole group is decoded and
    // the fifth byte keeps its fill.
    EXPECT_EQ(DecodeBase64Text("QUJDREVG", 8, small, 4), 3u);
    EXPECT_STREQ(small, "ABC");
    EXPECT_EQ(static_cast<unsigned char>(small[4]), 0x55);
    // A five-byte buffer takes one four-character group and the terminator.
    EXPECT_EQ(EncodeBase64Text("ABCDEF", 6, small, 5), 4u);
    EXPECT_STREQ(small, "QUJD");
}

TEST(Base64, UnterminatedRecordField) {
    CameraRecord r{};
    std::memcpy(r.user, "YWRtaW4xMjM0NTY3ODkw", 20);  // 20 characters, no terminator
    r.videoPort = 0x41414141;                         // the next field, not text
    char out[kBase64DecodedSize];
    // Five groups of four give 15 bytes. Reading stops at the field's end, so the videoPort bytes
    // after it are not taken as more text.
    EXPECT_EQ(DecodeBase64Field(r.user, out, sizeof out), 15u);
    EXPECT_STREQ(out, "admin1234567890");
}

TEST(BasicCredential, JoinsDecodedAccountAndPassword) {
    auto view = std::make_unique<ViewContext>();
    char field[kBase64EncodedSize];
    EncodeBase64("admin", field);
    std::memcpy(view->record.user, field, std::strlen(field) + 1);
    EncodeBase64("s3cret", field);
    std::memcpy(view->record.password, field, std::strlen(field) + 1);
    char token[kBase64EncodedSize];
    // The token is the Base64 of the decoded account, a colon and the decoded password.
    EXPECT_STREQ(BuildBasicCredential(view.get(), token), "YWYupZ89ylIgqfR0");

    *view = ViewContext{};
    // With both fields empty, only the colon is encoded.
    EXPECT_STREQ(BuildBasicCredential(view.get(), token), "Og==");  // ":"
}

}  // namespace
