// The motion mask editor on a live view whose core folder (and so its
// mask files, "<core folder>\Temp") lies on the tests' small drive R:
// (core/storage/test_drives.py), filled for real: what the operator is
// told, what the drive keeps and which mask the detector uses.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/capture/motion_view_fixture.h"
#include "core/motion/mask_editor.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/motion/motion_mask_file.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/mask_editor_driver.h"
#include "tests/support/operator_window.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::DialogDriver;
using namespace capture_test;

// The tests' small drive.
constexpr char kSmallDrive[] = "R:\\";
constexpr int kWidth = 640, kHeight = 480;  // the loopback camera's pictures
constexpr int kColumns = kWidth / 8, kRows = kHeight / 8;

// Cells of the camera's grid with the blocks of the given inclusive ranges
// (first and last column, first and last row) masked.
std::vector<uint8_t> Cells(std::initializer_list<RECT> blocks) {
    std::vector<uint8_t> cells(static_cast<size_t>(kColumns) * kRows);
    for (const RECT& b : blocks)
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) cells[static_cast<size_t>(r) * kColumns + c] = 1;
    return cells;
}

// Fills the drive of the file for real: the file grows until the drive has
// no room left for a new file. True when the drive is full.
bool FillDriveWith(const std::string& file) {
    HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const std::vector<char> bytes(1 << 20, 'f');
    for (DWORD piece = 1 << 20; piece >= 512; piece /= 2) {
        DWORD written = 0;
        while (WriteFile(f, bytes.data(), piece, &written, nullptr) && written == piece) {
        }
    }
    CloseHandle(f);
    ULARGE_INTEGER free{};
    return GetDiskFreeSpaceExA(kSmallDrive, &free, nullptr, nullptr) && free.QuadPart < 4096;
}

class MaskOnFullDriveTest : public MotionViewFixture {
protected:
    void SetUp() override {
        MotionViewFixture::SetUp();
        if (HasFatalFailure()) return;
        ULARGE_INTEGER total{};
        ASSERT_TRUE(GetDiskFreeSpaceExA(kSmallDrive, nullptr, &total, nullptr))
            << "the tests' small drive R: (test_drives.py) is not mapped";
        ASSERT_LE(total.QuadPart, 64ull << 20) << "R: is not small: test_drives.py mounts it when run as root";
        // The core's folder on the small drive; the mask files go into its
        // "Temp" folder.
        drive_ = std::make_unique<zentri_test::TempFolder>(kSmallDrive);
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", drive_->path().c_str());
    }
    void TearDown() override {
        if (HWND editor = MotionMaskEditorWindow()) DestroyWindow(editor);
        MotionViewFixture::TearDown();
        drive_.reset();  // the filler with it: the drive is free for the next test
    }

    // A live view recording on motion, of a camera with a mask file name,
    // whose mask file holds `cells` when the view starts.
    HWND MaskedView(const loopback::Camera& camera, const std::vector<uint8_t>& cells) {
        record_ = LoopbackRecord(41, "Dock door", camera.port);
        record_.motionRecording = 1;
        record_.motionSensitivity = 20;
        char mac[kBase64EncodedSize];
        EncodeBase64Text("00:1A:2B:3C:4D:5E", 17, mac, sizeof mac);
        SetFieldText(record_.macText, mac);
        return WriteMotionMaskFile(record_, kWidth, kHeight, cells.data()) ? LiveView(record_) : nullptr;
    }

    std::string MaskPath() const {
        char name[64] = "";
        MotionMaskFileName(record_, name, sizeof name);
        return drive_->File("Temp") + "\\" + name;
    }

    // The detector's mask as the capture thread sees it.
    static std::vector<uint8_t> DetectorMask(ViewContext* view) {
        std::vector<uint8_t> cells;
        WithViewMutex(*view, [&] {
            const MotionDetector* d = view->motionDetector;
            if (d && d->mask() && d->maskColumns == kColumns && d->maskRows == kRows)
                cells.assign(d->mask(), d->mask() + static_cast<size_t>(kColumns) * kRows);
        });
        return cells;
    }

    static HWND MaskDialog() { return FindWindowExA(nullptr, nullptr, "#32770", "Motion Detection Settings"); }

    std::unique_ptr<zentri_test::TempFolder> drive_;
    CameraRecord record_{};
};

// The operator masks more blocks of a live view and presses OK while the
// drive of the mask files is full. The earlier mask file is there byte for
// byte and nothing else is left beside it; a message over the "Mask"
// dialog, on the screen and with the keyboard, names the file and says the
// disk is full; the detector keeps the earlier mask, the record its
// sensitivity, and the editor stays open with the blocks as drawn. Once
// the drive has room again, OK stores them.
TEST_F(MaskOnFullDriveTest, AMaskThatDoesNotFitKeepsTheEarlierOneAndSaysWhy) {
    const loopback::Camera camera = loopback::NewCamera("frames=0,1,2,3&fps=10");
    ASSERT_NE(camera.id, 0);
    const std::vector<uint8_t> earlierCells = Cells({RECT{10, 5, 19, 9}});
    HWND window = MaskedView(camera, earlierCells);
    ASSERT_TRUE(window);
    ViewContext* view = ViewOf(window);
    const std::string maskPath = MaskPath();
    const std::vector<unsigned char> earlier = zentri_test::ReadWholeFile(maskPath);
    ASSERT_EQ(earlier.size(), kMotionMaskHeaderSize + earlierCells.size());
    ASSERT_TRUE(PumpUntil([&] { return HasFrame(window) && DetectorMask(view) == earlierCells; }))
        << "the view runs, and its detector took the earlier mask";

    SendMessageA(window, WM_COMMAND, Z360_ID_EDIT_MOTION_MASK, 0);
    ASSERT_TRUE(IsMotionMaskEditorOpen());
    PumpMessages(100);
    HWND editor = MotionMaskEditorWindow();
    HWND dialog = MaskDialog();
    ASSERT_TRUE(dialog);
    // Picture 400..430 x 300..320: blocks 49..54 x 37..40.
    zentri_test::DragOnMaskEditor(true, {400, 300}, {430, 320}, kWidth, kHeight);
    SendDlgItemMessageA(dialog, Z360_IDC_SPIN_A, WM_SPIN_SETVALUE, 33, 1);
    ASSERT_TRUE(FillDriveWith(drive_->File("filler"))) << "R: could not be filled";

    std::wstring said, caption;
    HWND owner = nullptr;
    std::string met = "<not met>";
    std::atomic<bool> done{false};
    {
        DialogDriver driver(
            [&](DialogDriver& d) {
                HWND box = d.WaitForWindow(20000);
                if (box) {
                    said = DialogDriver::MessageText(box);
                    caption = DialogDriver::Caption(box);
                    owner = GetWindow(box, GW_OWNER);
                    met = zentri_test::OperatorMeets(box, false);
                }
                done = true;
            },
            dialog);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        PumpUntil([&] { return done.load(); });
        PumpMessages(100);
    }
    const std::wstring file(maskPath.begin(), maskPath.end());
    EXPECT_EQ(said, file + L"\n" + zentri_test::SystemText(ERROR_DISK_FULL)) << std::string(said.begin(), said.end());
    EXPECT_EQ(caption, L"Motion Detection Settings");
    EXPECT_EQ(owner, dialog) << "the message is not over the \"Mask\" dialog";
    EXPECT_EQ(met, "") << "the message as the operator meets it";
    // On the drive: the earlier mask as it was, and nothing beside it.
    EXPECT_TRUE(zentri_test::ReadWholeFile(maskPath) == earlier) << "the earlier mask file was changed";
    EXPECT_EQ(zentri_test::NamesIn(drive_->File("Temp")),
              std::vector<std::string>{maskPath.substr(maskPath.rfind('\\') + 1)});
    // Nothing else changed, and the editor is there to try again.
    EXPECT_EQ(DetectorMask(view), earlierCells) << "the detector does not use the earlier mask";
    EXPECT_EQ(view->record.motionSensitivity, 20);
    ASSERT_TRUE(IsWindow(editor) && IsWindow(dialog)) << "the editor closed";
    ASSERT_TRUE(IsMotionMaskEditorOpen());

    // Room again: OK stores the blocks as drawn.
    ASSERT_TRUE(DeleteFileA(drive_->File("filler").c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsMotionMaskEditorOpen(); }));
    const std::vector<uint8_t> drawn = Cells({RECT{10, 5, 19, 9}, RECT{49, 37, 54, 40}});
    const std::vector<unsigned char> stored = zentri_test::ReadWholeFile(maskPath);
    MotionMaskFileHeader header{};
    const uint8_t* cells = nullptr;
    ASSERT_TRUE(ParseMotionMaskFile(stored.data(), stored.size(), kPushType, &header, &cells));
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + drawn.size()), drawn);
    EXPECT_EQ(DetectorMask(view), drawn);
    EXPECT_EQ(view->record.motionSensitivity, 33);
    EXPECT_EQ(zentri_test::NamesIn(drive_->File("Temp")),
              std::vector<std::string>{maskPath.substr(maskPath.rfind('\\') + 1)});
}

}  // namespace
