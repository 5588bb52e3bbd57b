// The text report of one camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/view/base64.h"
#include "core/view/camera_report.h"
#include "tests/support/temp_folder.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// user, password and macText are stored as Base64, as the store keeps them; host, alias and
// location are plain text.
CameraRecord SampleRecord() {
    CameraRecord r{};
    std::strcpy(r.host, "10.1.2.3");
    EncodeBase64("operator", r.user);
    EncodeBase64("hunter2", r.password);
    EncodeBase64("00:11:22:aa:bb:cc", r.macText);
    std::strcpy(r.alias, "Gate");
    std::strcpy(r.location, "North Gate");
    r.httpPort = 8080;
    r.lensType = 8;
    r.fovHalf = 92.5;
    r.effectiveAngle = 60;
    r.sourceWidth = 1280;
    r.sourceHeight = 960;
    r.flipH = 1;
    r.outerRadius = 240;
    r.innerRadius = 60;
    r.referenceWidth = 640;
    r.referenceHeight = 480;
    // PresetSlot's members are in the order unused, zoom, pan, tilt, so this is zoom 90, pan 120,
    // tilt -30. That is why the expected line reads "P = 120.00  T = -30.00   Z = 90.00".
    r.presets360[2] = PresetSlot{{}, 90, 120, -30};
    r.presets90[4] = PresetSlot{{}, 0.6, 0, 0};
    return r;
}

TEST(CameraReport, Lines) {
    const std::string report = FormatCameraReport(SampleRecord());
    // Each expected part may appear anywhere in the report, so the order between the parts is not
    // checked.
    const char* lines[] = {
        "Camera  : \n==========\t\tIP : \t10.1.2.3\n",
        "\tAccount : \tb3BlcmF0b3I=\n",
        "\tPassword : \t********\n",
        "\tHTTP Port : \t8080\n",
        "\tMAC Address : \t00:11:22:aa:bb:cc\n",
        "\tName : \t\tGate\n",
        "\tPosition : \tNorth Gate\n",
        "\n\nImage Type : \t\t8\t\t180 Degree Panorama Fisheye Lens\n",
        "\tLens FOV (Field of View) : \t185.00\n",
        "\tEffactive Angle : \t60.00\n",
        "\tSource Image width : \t 1280\n",
        "\tSource Image Height : \t 960\n",
        "\tFlip Horizontal : \t True\n",
        "\tFlip Vertical : \t False\n",
        "\n\nPanoramic Image Alignment\n=========================\n\tFirst Radius Length : \t 240\n"
        "\tSecond Radius Length : \t 60\n\tOval To Round(V) : \t 480\n\tOval To Round(H) : \t 640\n",
        "\n\nPTZ Presentation\n================\n\t360 Degree Panorama\n",
        "\t\tMode 2, P = 120.00  T = -30.00   Z = 90.00\n",
        "\t180 Degree Panorama\n",
        "\t\tMode 4, P = 0.00  T = 0.00   Z = 0.60\n",
    };
    // Streaming the part into the failure message shows which line was missing.
    for (const char* line : lines) EXPECT_TRUE(Contains(report, line)) << line;
    // The password appears neither in the clear nor as its Base64 text.
    EXPECT_FALSE(Contains(report, "hunter2"));
    // The Base64 password is taken as text up to its terminator.
    EXPECT_FALSE(Contains(report, SampleRecord().password));
}

TEST(CameraReport, EmptyFieldsAndOddValues) {
    CameraRecord r{};
    r.httpPort = 1;
    // Port 1 is just below the accepted range. Lens type 12 is past the last described type, so
    // its line has no description.
    r.lensType = 12;
    const std::string report = FormatCameraReport(r);
    for (const char* line : {"IP : \tN/A\n", "\tAccount : \tN/A\n", "\tPassword : \tN/A\n", "\tHTTP Port : \tN/A\n",
                             "\tMAC Address : \tN/A\n", "\tName : \t\tN/A\n", "\tPosition : \tN/A\n",
                             "Image Type : \t\t12\t\t\tLens FOV"})
        EXPECT_TRUE(Contains(report, line)) << line;
    // Both ends of the accepted port range must print as numbers.
    for (int port : {2, 65535}) {
        r.httpPort = port;
        EXPECT_TRUE(Contains(FormatCameraReport(r), "\tHTTP Port : \t" + std::to_string(port) + "\n")) << port;
    }
    r.httpPort = 65536;
    EXPECT_TRUE(Contains(FormatCameraReport(r), "\tHTTP Port : \tN/A\n"));

    // Fields without terminator are printed within their own bytes.
    std::memset(r.host, 'H', sizeof r.host);
    std::memset(r.alias, 'A', sizeof r.alias);
    std::memset(r.location, 'L', sizeof r.location);
    // annotationTail is filled too, so a location that ran on past its 80 bytes would show 'T'
    // characters.
    std::memset(r.annotationTail, 'T', sizeof r.annotationTail);
    const std::string cut = FormatCameraReport(r);
    EXPECT_TRUE(Contains(cut, "IP : \t" + std::string(40, 'H') + "\n"));
    EXPECT_TRUE(Contains(cut, "\tName : \t\t" + std::string(80, 'A') + "\n"));
    EXPECT_TRUE(Contains(cut, "\tPosition : \t" + std::string(80, 'L') + "\n"));
}

TEST(CameraReport, WrittenInTextMode) {
    zentri_test::TempFolder folder;
    const std::string path = folder.File(kCameraReportFile);
    ASSERT_EQ(WriteCameraReportFile(path.c_str(), SampleRecord()), 0u);
    const auto bytes = zentri_test::ReadWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(Contains(text, "\tName : \t\tGate\r\n"));
    // A missing subfolder makes CreateFileA fail, and its ERROR_PATH_NOT_FOUND is passed back
    // unchanged.
    EXPECT_EQ(WriteCameraReportFile(folder.File("missing\\x.tmp").c_str(), SampleRecord()),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Never over a file of that name: another report's stays as it was.
    EXPECT_EQ(WriteCameraReportFile(path.c_str(), CameraRecord{}), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The refused second write left the first report byte for byte.
    EXPECT_EQ(zentri_test::ReadWholeFile(path), bytes);
}

}  // namespace
