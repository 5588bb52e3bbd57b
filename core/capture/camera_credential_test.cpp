// The account of a view's record as the capture side uses it.
#include "core/capture/camera_credential.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/capture/capture_loops.h"
#include "core/view/view_context.h"

namespace {

// Copies the given Base64 texts into the record with strcpy, so each must fit its field along with
// its terminator.
std::unique_ptr<ViewContext> ViewWithAccount(const char* user64, const char* password64) {
    auto view = std::make_unique<ViewContext>();
    std::strcpy(view->record.user, user64);
    std::strcpy(view->record.password, password64);
    return view;
}

TEST(CameraCredential, AccountAndToken) {
    const auto view = ViewWithAccount("cm9vdA==", "cGFzcw==");  // root, pass
    CameraAccount account;
    DecodeCameraAccount(*view, &account);
    EXPECT_STREQ(account.user, "root");
    EXPECT_STREQ(account.password, "pass");
    char token[kBasicTokenSize];
    // The nine bytes of "root:pass" encode to 4 × ceil(9/3) = 12 Base64 characters.
    EXPECT_EQ(BuildCameraToken(*view, token, sizeof token), 12u);
    EXPECT_STREQ(token, "cm9vdDpwYXNz");
    // Eight bytes cannot hold 12 characters plus a terminator, so the call returns 0 and the
    // earlier "x" is cleared.
    char small[8] = "x";
    EXPECT_EQ(BuildCameraToken(*view, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

TEST(CameraCredential, HeaderBlockNeedsAccountAndPassword) {
    struct Case {
        const char* user64;
        const char* password64;
        const char* block;
    };
    // Only the first case has both fields, so only it gets the token line; the others get the bare
    // empty line.
    const Case cases[] = {
        {"cm9vdA==", "cGFzcw==", "cm9vdDpwYXNz\r\n\r\n"},
        {"cm9vdA==", "", "\r\n\r\n"},
        {"", "cGFzcw==", "\r\n\r\n"},
        {"", "", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const auto view = ViewWithAccount(c.user64, c.password64);
        // Room for the 12-character token, "\r\n\r\n" and the terminator, with some to spare.
        char block[kBasicTokenSize + 8];
        EXPECT_EQ(BuildAuthorizationHeader(*view, block, sizeof block), std::strlen(c.block));
        EXPECT_STREQ(block, c.block);
    }
}

// Twenty Base64 characters fill the field with no NUL and decode to 15 bytes. A result of exactly
// 15 characters shows that decoding stopped at the field's end and did not run into the following
// field.
TEST(CameraCredential, FieldsWithoutTerminatorDecodeWithinTheRecord) {
    auto view = std::make_unique<ViewContext>();
    std::memcpy(view->record.user, "YWFhYWFhYWFhYWFhYWFh", 20);  // 20 Base64 characters, no NUL
    view->record.videoPort = 0x41414141;                      // the next field is not text
    CameraAccount account;
    DecodeCameraAccount(*view, &account);
    EXPECT_STREQ(account.user, "aaaaaaaaaaaaaaa");
}

// Type 252 takes its port from videoPort. Type 27 has no RTSP pattern, so the test expects the
// earlier address to be kept.
TEST(CameraCredential, RtspUrlOfTheView) {
    const auto view = ViewWithAccount("cm9vdA==", "cGFzcw==");
    view->record.cameraType = 252;
    view->record.videoPort = 8554;
    std::strcpy(view->record.host, "192.0.2.9");
    BuildRtspUrl(*view);
    EXPECT_STREQ(view->rtspUrl, "rtsp://192.0.2.9:8554/h264");
    view->record.cameraType = 27;
    BuildRtspUrl(*view);
    EXPECT_STREQ(view->rtspUrl, "rtsp://192.0.2.9:8554/h264");  // unchanged
}

}  // namespace
