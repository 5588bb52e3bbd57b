// The lens correction dialog, the privacy mask editor and the colour
// balance dialog in real windows on a view that shows a still picture, and
// privacy zones on the frames of a live loopback camera.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/calib/alignment.h"
#include "core/calib/balance_dialog.h"
#include "core/calib/colour_balance.h"
#include "core/calib/correction_test_support.h"
#include "core/calib/mask_zone_editor.h"
#include "core/capture/view_capture_test_support.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/picture_defaults.h"
#include "core/picture/settings_trailer.h"
#include "core/picture/snap_window.h"
#include "core/frame/frame_window.h"
#include "core/view/view_capture.h"
#include "core/view/record_defaults.h"
#include "core/startup/core_state.h"
#include "core/storage/packs.h"
#include "core/view/user_data.h"
#include "core/view/view_lock.h"
#include "imagelib/controls.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/picture_test_support.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/password_prompt.h"
#include "tests/support/real_input.h"
#include "tests/support/seen_when_moved.h"
#include "tests/support/on_screen.h"
#include "tests/support/screen_size.h"
#include "tests/support/settings_file.h"
#include "tests/support/still_view.h"
#include "tests/support/window_pixels.h"

namespace {

using zentri_test::CallerIdScope;
using zentri_test::CalibWindowTest;
using zentri_test::CorrectionWindows;
using zentri_test::DialogDriver;
using zentri_test::TurnSpin;
using zentri_test::WaitForCorrection;
using zentri_test::LensRecord;
using zentri_test::PumpMessages;

// --- Lens correction -----------------------------------------------------------

void Mouse(HWND w, UINT message, int x, int y, WPARAM keys = 0) {
    DialogDriver::Send(w, message, keys, MAKELPARAM(x, y));
}

// A drag on the circle editor as the operator makes it. The screen's own
// pointer waits at the drag's end: a move the system reports from it during
// the drag then lands where the drag ends anyway. The pointer's move goes
// through the display, slowly on a loaded machine: the drag begins once it
// has arrived, so that no move from where an earlier test left it comes
// amid the drag.
void EditorDrag(HWND editor, int x0, int y0, int x1, int y1) {
    POINT end{x1, y1};
    ClientToScreen(editor, &end);
    SetCursorPos(end.x, end.y);
    for (int i = 0; i < 200; ++i) {
        POINT at{};
        if (GetCursorPos(&at) && at.x == end.x && at.y == end.y) break;
        Sleep(10);
    }
    Sleep(50);
    Mouse(editor, WM_MOUSEMOVE, x0, y0);
    Mouse(editor, WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    Mouse(editor, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
    Mouse(editor, WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    Mouse(editor, WM_LBUTTONUP, x1, y1);
}

// One press of a spin's upper or lower half, as the mouse makes it: a step
// reported with the new value, then the release.
void PressSpin(HWND dialog, int id, bool lower) {
    HWND spin = GetDlgItem(dialog, id);
    RECT client{};
    GetClientRect(spin, &client);
    const int y = lower ? client.bottom - 2 : 1;
    DialogDriver::Send(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right / 2, y));
    DialogDriver::Send(spin, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 2, y));
}

int SpinOf(HWND dialog, int id) {
    return static_cast<int>(DialogDriver::Send(GetDlgItem(dialog, id), WM_SPIN_GETVALUE, 0, 0));
}

std::string TextOf(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The editor opens at 640 x 480 for a record without reference size; the
// outer circle follows a drag that starts within 8 pixels of it, a press
// further out drags nothing, a press inside moves the centre. Cancel puts
// the whole record back, circle included.
TEST_F(CalibWindowTest, CircleEditorDragsTheCircleAndCancelPutsTheRecordBack) {
    CameraRecord record = LensRecord(2, 640, 480, 200);
    record.referenceWidth = record.referenceHeight = 0;
    HWND w = ShowLens(record);
    ViewContext* v = ViewOf(w);
    const CameraRecord before = v->record;

    RECT editorSize{};
    int outerAfterDrag = 0, outerAfterMiss = 0, centreX = 0, centreY = 0;
    bool bothDialogs = false, visibleDuring = true;
    int result = -1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.host || !c.parameters || !c.editor) return;
            bothDialogs = true;
            visibleDuring = IsWindowVisible(w) != 0;
            GetClientRect(c.editor, &editorSize);
            EditorDrag(c.editor, 515, 240, 530, 240);  // 5 inside the circle, out to 210
            outerAfterDrag = v->record.outerRadius;
            EditorDrag(c.editor, 540, 240, 600, 240);  // 10 outside: no drag
            outerAfterMiss = v->record.outerRadius;
            EditorDrag(c.editor, 320, 240, 335, 250);  // the centre
            centreX = v->record.centerX;
            centreY = v->record.centerY;
            DialogDriver::Press(c.parameters, IDCANCEL);
            DialogDriver::WaitClosed(c.host);
        });
        result = DoAlignment(v);
    }
    ASSERT_TRUE(bothDialogs);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(visibleDuring) << "the grid's views are hidden while the dialog runs";
    EXPECT_TRUE(IsWindowVisible(w)) << "and shown again afterwards";
    EXPECT_EQ(editorSize.right, 640);
    EXPECT_EQ(editorSize.bottom, 480);
    EXPECT_EQ(outerAfterDrag, 210);
    EXPECT_EQ(outerAfterMiss, 210);
    EXPECT_EQ(centreX, 335);
    EXPECT_EQ(centreY, 250);
    EXPECT_EQ(std::memcmp(&before, &v->record, sizeof before), 0);
    EXPECT_EQ(IsAlignmentDialogOpen(), 0);
    EXPECT_EQ(GetAlignmentWindows().host, nullptr);
    EXPECT_EQ(v->pauseState, 0) << "the paused views run again";
}

// A ring lens: a press within 8 pixels of the inner circle drags the inner
// radius.
TEST_F(CalibWindowTest, RingLensDragsItsInnerCircle) {
    CameraRecord record = LensRecord(5, 640, 480, 200);  // inner radius 50
    HWND w = ShowLens(record);
    ViewContext* v = ViewOf(w);
    int inner = 0, outer = 0;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.editor || !c.parameters) return;
            EditorDrag(c.editor, 320 + 55, 240, 320 + 80, 240);
            inner = v->record.innerRadius;
            outer = v->record.outerRadius;
            DialogDriver::Press(c.parameters, IDCANCEL);
            DialogDriver::WaitClosed(c.host);
        });
        DoAlignment(v);
    }
    EXPECT_EQ(inner, 80);
    EXPECT_EQ(outer, 200);
}

// OK takes the parameter dialog's values into the view's record, keeps the
// view's own view modes and writes the started view into "Config.ure".
TEST_F(CalibWindowTest, OkStoresTheParametersInTheRecordAndTheStore) {
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);

    std::string shown;
    int result = -1, draggedTo = 0;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters || !c.editor) return;
            TurnSpin(c.parameters, Z360_IDC_SPIN_A, 70);
            shown = TextOf(c.parameters, Z360_IDC_SPIN_A_TEXT);
            DialogDriver::Send(GetDlgItem(c.parameters, Z360_IDC_FLIP_H), BM_CLICK, 0, 0);
            // The pointer is the whole desktop's: a test of another program
            // that moves it during the drag spoils that drag, which is made
            // again (a drag that does not work fails every time).
            for (int attempt = 0; attempt < 3 && draggedTo != 330; ++attempt) {
                EditorDrag(c.editor, 320, 240, 330, 240);
                draggedTo = v->record.centerX;
            }
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        result = DoAlignment(v);
    }
    v->captureStarted = 0;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, "140") << "the text shows the whole field of view";
    EXPECT_EQ(draggedTo, 330);
    EXPECT_EQ(v->record.fovHalf, 70);
    EXPECT_EQ(v->record.flipH, 1);
    EXPECT_EQ(v->record.centerX, 330);
    EXPECT_EQ(v->record.viewMode360, 4) << "the preview's view mode stays in the preview";
    const CameraRecord stored = StoredRecord(0);
    EXPECT_EQ(stored.fovHalf, 70);
    EXPECT_EQ(stored.flipH, 1);
    EXPECT_EQ(stored.centerX, 330);
}

// The correction command shows the view in a mode of its own while the
// dialog is open; what OK stores is the corrected record in the operator's
// view mode, not the correction's.
TEST_F(CalibWindowTest, TheCorrectionCommandStoresTheOperatorsViewMode) {
    HWND w = ShowStartedFisheye();
    ASSERT_TRUE(w);
    ViewContext* v = ViewOf(w);
    int modeDuring = -1;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters) return;
            modeDuring = v->record.viewMode360;
            TurnSpin(c.parameters, Z360_IDC_SPIN_A, 70);
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        SendMessageA(w, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    v->captureStarted = 0;
    EXPECT_EQ(modeDuring, 1) << "the correction shows the source and its sub-views";
    EXPECT_EQ(v->record.viewMode360, 4);
    const CameraRecord stored = StoredRecord(0);
    EXPECT_EQ(stored.fovHalf, 70) << "the correction was not stored";
    EXPECT_EQ(stored.viewMode360, 4) << "the correction's view mode was stored";
}

// How far a pixel of the ray curve's plot (0x00RRGGBB) lies from the pale
// paper of the "Curve" picture, channel by channel; its grey grid lies 105
// away.
int PaperDistance(uint32_t p) {
    return std::abs(static_cast<int>((p >> 16) & 0xFF) - 240) + std::abs(static_cast<int>((p >> 8) & 0xFF) - 250) +
           std::abs(static_cast<int>(p & 0xFF) - 250);
}

// The plot (320 x 320, rows top-down) shows a line an operator sees at
// column x of row a (from the bottom): a pixel far from the paper's colour
// there, and paper or grid a few columns to either side (a plot that is not
// on the screen, or not drawn, shows neither).
bool LineOnPaper(const std::vector<uint32_t>& plot, int x, int a) {
    if (plot.size() != 320u * 320u || x < 0 || x >= 320 || a < 0 || a >= 320) return false;
    const size_t row = static_cast<size_t>(319 - a) * 320;
    if (PaperDistance(plot[row + x]) < 200) return false;
    for (int side : {x - 6, x + 6})
        if (side > 0 && side < 319 && PaperDistance(plot[row + side]) > 110) return false;
    return true;
}

// The ray curve window's plot as the screen shows it, once it shows a line
// at column x of row a, or after a few seconds.
std::vector<uint32_t> CurveOnScreen(HWND curve, int x, int a) {
    RECT r{0, 0, 320, 320};
    MapWindowPoints(curve, nullptr, reinterpret_cast<POINT*>(&r), 2);
    std::vector<uint32_t> shown = zentri_test::ReadScreenPixels(r);
    for (int waited = 0; waited < 5000 && !LineOnPaper(shown, x, a); waited += 50) {
        Sleep(50);
        shown = zentri_test::ReadScreenPixels(r);
    }
    return shown;
}

// Column of row a of the curve 0.6 c + 0.5 c^2 - 0.2 c^3 + 0.1 c^4.
int CurveColumn(int a) {
    const double c = a * 0.003125;
    return static_cast<int>(320 * (0.6 * c + 0.5 * c * c - 0.2 * c * c * c + 0.1 * c * c * c * c));
}

// The advanced fisheye dialog: a stored polynomial that does not sum to 1
// is reset; the spins set k1..k3 in hundredths with k0 following, the ray
// curve window plots them.
TEST_F(CalibWindowTest, AdvancedFisheyeSetsTheRadiusPolynomial) {
    CameraRecord record = LensRecord(2, 640, 480, 200);
    record.rayCurve[0] = 0.51f;
    record.rayCurve[1] = 0.5f;  // sums to 1.01
    record.rayCurveOn = 0;
    HWND w = ShowLens(record);
    ViewContext* v = ViewOf(w);
    g_advancedCorrection = 1;

    int resetSpin = -99;
    bool curveShown = false, spinsOffFirst = false, spinsOnAfter = false;
    std::string texts[3];
    std::vector<uint32_t> before, after;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters) return;
            HWND curve = FindWindowA("Brenvik Ray Curve", nullptr);
            curveShown = curve && IsWindowVisible(curve);
            resetSpin = SpinOf(c.parameters, Z360_IDC_SPIN_COEF_B);
            spinsOffFirst = !IsWindowEnabled(GetDlgItem(c.parameters, Z360_IDC_SPIN_COEF_B));
            DialogDriver::Send(GetDlgItem(c.parameters, Z360_IDC_RAY_CURVE_ON), BM_CLICK, 0, 0);
            spinsOnAfter = IsWindowEnabled(GetDlgItem(c.parameters, Z360_IDC_SPIN_COEF_B)) != 0;
            if (curve) before = CurveOnScreen(curve, 100, 100);
            TurnSpin(c.parameters, Z360_IDC_SPIN_COEF_B, 50);
            TurnSpin(c.parameters, Z360_IDC_SPIN_COEF_C, -20);
            TurnSpin(c.parameters, Z360_IDC_SPIN_COEF_D, 10);
            for (int i = 0; i < 3; ++i) texts[i] = TextOf(c.parameters, Z360_IDC_COEF_B_TEXT + i);
            if (curve) after = CurveOnScreen(curve, CurveColumn(100), 100);
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        EXPECT_EQ(DoAlignment(v), 1);
    }
    EXPECT_TRUE(curveShown);
    EXPECT_EQ(resetSpin, 0);
    EXPECT_TRUE(spinsOffFirst) << "the polynomial's spins wait for the check box";
    EXPECT_TRUE(spinsOnAfter);
    EXPECT_EQ(texts[0], "0.50");
    EXPECT_EQ(texts[1], "-0.20");
    EXPECT_EQ(texts[2], "0.10");
    EXPECT_EQ(v->record.rayCurveOn, 1);
    EXPECT_NEAR(v->record.rayCurve[0], 0.60f, 1e-5);
    EXPECT_NEAR(v->record.rayCurve[1], 0.50f, 1e-5);
    EXPECT_NEAR(v->record.rayCurve[2], -0.20f, 1e-5);
    EXPECT_NEAR(v->record.rayCurve[3], 0.10f, 1e-5);
    // As the screen shows the plot: the straight diagonal first, then the
    // polynomial's curve (row a from the bottom at column
    // trunc(320 p(a / 320))), each a line the operator sees on the paper.
    ASSERT_EQ(before.size(), 320u * 320u);
    ASSERT_EQ(after.size(), before.size());
    int diagonal = 0, curveRows = 0, leftOver = 0;
    for (int a = 10; a <= 310; a += 10) {
        diagonal += LineOnPaper(before, a, a);
        curveRows += LineOnPaper(after, CurveColumn(a), a);
        leftOver += std::abs(CurveColumn(a) - a) > 8 && LineOnPaper(after, a, a);
    }
    EXPECT_EQ(diagonal, 31) << "the straight diagonal is seen on the paper";
    EXPECT_EQ(curveRows, 31) << "the curve is seen on the paper";
    EXPECT_EQ(leftOver, 0) << "the diagonal is gone";
}

// A 180-degree lens in the advanced dialog: pressing the field of view
// (half) down to 60 limits both angle spins to 40..120 and sets the
// horizontal one to 120; Default sets model 3 with Miller's projection.
TEST_F(CalibWindowTest, WideLensFieldOfViewLimitsTheAngles) {
    CameraRecord record = LensRecord(8, 640, 480, 200);
    record.verticalAngle180 = 100;
    HWND w = ShowLens(record);
    ViewContext* v = ViewOf(w);
    g_advancedCorrection = 1;
    int fov = 0, vertical = 0, horizontal = 0, verticalAfterPress = 0;
    bool defaultsChecked = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters) return;
            DialogDriver::Send(GetDlgItem(c.parameters, Z360_IDC_SPIN_WIDE_FOV), WM_SPIN_SETVALUE, 61, 1);
            PressSpin(c.parameters, Z360_IDC_SPIN_WIDE_FOV, true);
            // A busy machine may let the spin's timer step once more.
            fov = SpinOf(c.parameters, Z360_IDC_SPIN_WIDE_FOV);
            vertical = SpinOf(c.parameters, Z360_IDC_SPIN_VERT_ANGLE);
            horizontal = SpinOf(c.parameters, Z360_IDC_SPIN_HORZ_ANGLE);
            DialogDriver::Send(GetDlgItem(c.parameters, Z360_IDC_SPIN_VERT_ANGLE), WM_SPIN_SETVALUE,
                               static_cast<WPARAM>(horizontal), 1);
            PressSpin(c.parameters, Z360_IDC_SPIN_VERT_ANGLE, false);
            verticalAfterPress = SpinOf(c.parameters, Z360_IDC_SPIN_VERT_ANGLE);
            DialogDriver::Send(c.parameters, WM_COMMAND, Z360_IDC_DEFAULT, 0);
            defaultsChecked = IsDlgButtonChecked(c.parameters, Z360_IDC_MODEL_STEREOGRAPHIC) == BST_CHECKED &&
                              IsDlgButtonChecked(c.parameters, Z360_IDC_PROJ_MILLER) == BST_CHECKED;
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        EXPECT_EQ(DoAlignment(v), 1);
    }
    EXPECT_GE(fov, 58);
    EXPECT_LE(fov, 60);
    EXPECT_EQ(vertical, 100) << "within the new limit: unchanged";
    EXPECT_EQ(horizontal, 2 * fov);
    EXPECT_EQ(verticalAfterPress, 2 * fov) << "the vertical angle stops at twice the half field of view";
    EXPECT_TRUE(defaultsChecked);
    EXPECT_EQ(v->record.lensModel, 3);
    EXPECT_EQ(v->record.outputProjection, 4);
    EXPECT_EQ(v->record.fovHalf, 90);
}

// A view without a picture: no dialog, 0.
TEST_F(CalibWindowTest, NoPictureNoCorrection) {
    HWND w = MakeView(LensRecord(2, 640, 480, 200));
    ASSERT_TRUE(w);
    EXPECT_EQ(DoAlignment(ViewOf(w)), 0);
    EXPECT_EQ(IsAlignmentDialogOpen(), 0);
}

// Every window of a correction as the operator meets it, for the plain and
// advanced dialogs of a fisheye and of a 180-degree lens: the host with the
// circle editor, the parameter dialog and (advanced fisheye) the curve
// window lie side by side on the work area, each fully on the screen; the
// parameter dialog has the keyboard; Tab walks its controls; Esc closes
// the correction as Cancel does.
TEST_F(CalibWindowTest, EveryCorrectionWindowIsOnTheScreenAndEscCancels) {
    struct Case {
        int lensType;
        bool advanced;
    } cases[] = {{2, false}, {2, true}, {8, false}, {8, true}};
    const DWORD thread = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE("lens type " + std::to_string(c.lensType) + (c.advanced ? ", advanced" : ""));
        CameraRecord record = LensRecord(c.lensType, 640, 480, 200);
        HWND w = ShowLens(record);
        ASSERT_TRUE(w);
        g_advancedCorrection = c.advanced ? 1 : 0;
        std::vector<std::string> failures;
        bool tabbed = false;
        {
            DialogDriver driver([&](DialogDriver& d) {
                const CorrectionWindows found = WaitForCorrection(d);
                if (!found.host || !found.parameters) {
                    failures.push_back("the dialog did not open");
                    return;
                }
                HWND curve = nullptr;
                if (c.advanced && c.lensType == 2)
                    for (int i = 0; i < 250 && !(curve = FindWindowA("Brenvik Ray Curve", nullptr)); ++i) Sleep(20);
                bool keyboard = false;
                for (int i = 0; i < 250 && !(keyboard = zentri_test::TakesTheKeyboard(found.parameters, thread)); ++i)
                    Sleep(20);
                if (!keyboard) failures.push_back("the parameter dialog does not take the keyboard");
                std::vector<HWND> windows{found.host, found.parameters};
                if (c.advanced && c.lensType == 2) {
                    if (!curve) failures.push_back("no curve window");
                    else windows.push_back(curve);
                }
                for (size_t i = 0; i < windows.size(); ++i) {
                    // Each is given a few seconds to reach the screen.
                    double shown = zentri_test::ShownShare(windows[i]);
                    for (int waited = 0; shown < 0.95 && waited < 5000; waited += 100) {
                        Sleep(100);
                        shown = zentri_test::ShownShare(windows[i]);
                    }
                    if (shown < 0.95) failures.push_back("window " + std::to_string(i) + " shows " + std::to_string(shown));
                    if (!zentri_test::OnWorkArea(windows[i]))
                        failures.push_back("window " + std::to_string(i) + " runs off the work area");
                    for (size_t j = 0; j < i; ++j)
                        if (zentri_test::Overlap(windows[i], windows[j]))
                            failures.push_back("windows " + std::to_string(j) + " and " + std::to_string(i) + " overlap");
                }
                // Tab moves the focus on within the parameter dialog.
                const HWND before = zentri_test::InputOf(thread).focus;
                zentri_test::PostKey(before, VK_TAB);
                for (int i = 0; i < 100 && zentri_test::InputOf(thread).focus == before; ++i) Sleep(20);
                const HWND after = zentri_test::InputOf(thread).focus;
                tabbed = after != before && IsChild(found.parameters, after);
                zentri_test::PressEsc(thread);
                if (!DialogDriver::WaitClosed(found.host)) failures.push_back("Esc did not close the dialog");
                if (curve && !DialogDriver::WaitClosed(curve)) failures.push_back("the curve window stayed");
            });
            EXPECT_EQ(DoAlignment(ViewOf(w)), 0) << "Esc cancels";
        }
        g_advancedCorrection = 0;
        for (const std::string& f : failures) ADD_FAILURE() << f;
        EXPECT_TRUE(tabbed) << "Tab walks the parameter dialog's controls";
        EXPECT_EQ(ViewOf(w)->record.centerX, record.centerX);
        EXPECT_EQ(ViewOf(w)->record.fovHalf, record.fovHalf);
        EXPECT_EQ(IsAlignmentDialogOpen(), 0);
    }
}

// The correction on a small screen: the editor with the lens circle, the
// parameter dialog and the curve window each lie wholly on the work area,
// the parameter dialog is seen whole, and the rest stays in view as far as
// the screen allows: on a 1024 x 768 screen most of the editor, the
// circle's centre where the operator takes it, and the curve window whole
// beside the parameter dialog; on 800 x 600, where the three cannot lie
// apart, a part of the editor and most of the curve window. Esc ends the
// correction.
TEST_F(CalibWindowTest, OnASmallScreenEveryCorrectionWindowLiesOnItAndTheEditorStaysInView) {
    struct Screen {
        int width, height;
        double editorShown;  // the least share of the editor the screen shows
        bool apart;          // room for the curve window beside the parameter dialog
    } screens[] = {{1024, 768, 0.75, true}, {800, 600, 0.15, false}};
    struct Case {
        int lensType;
        bool advanced;
    } cases[] = {{2, true}, {2, false}, {8, true}, {8, false}};
    const DWORD thread = GetCurrentThreadId();
    for (const Screen& screen : screens) {
        zentri_test::ScreenSize display(screen.width, screen.height);
        ASSERT_TRUE(display.ok());
        const RECT work = zentri_test::WorkArea();
        for (const Case& c : cases) {
            const std::string what = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                                     ", lens type " + std::to_string(c.lensType) + (c.advanced ? ", advanced" : "");
            SCOPED_TRACE(what);
            HWND w = ShowLens(LensRecord(c.lensType, 640, 480, 200));
            ASSERT_TRUE(w);
            g_advancedCorrection = c.advanced ? 1 : 0;
            std::vector<std::string> failures;
            {
                DialogDriver driver([&](DialogDriver& d) {
                    const CorrectionWindows found = WaitForCorrection(d);
                    if (!found.host || !found.parameters) return failures.push_back("the dialog did not open");
                    HWND curve = nullptr;
                    if (c.advanced && c.lensType == 2)
                        for (int i = 0; i < 250 && !(curve = FindWindowA("Brenvik Ray Curve", nullptr)); ++i) Sleep(20);
                    for (int i = 0; i < 250 && !zentri_test::TakesTheKeyboard(found.parameters, thread); ++i) Sleep(20);
                    std::vector<std::pair<const char*, HWND>> windows{{"editor", found.host},
                                                                      {"parameter dialog", found.parameters}};
                    if (c.advanced && c.lensType == 2) windows.push_back({"curve window", curve});
                    for (const auto& [name, window] : windows) {
                        RECT r{};
                        if (!window || !GetWindowRect(window, &r)) {
                            failures.push_back(std::string(name) + " did not open");
                            continue;
                        }
                        if (!zentri_test::Within(r, work))
                            failures.push_back(std::string(name) + " runs off the work area: " +
                                               std::to_string(r.left) + "," + std::to_string(r.top) + " - " +
                                               std::to_string(r.right) + "," + std::to_string(r.bottom));
                        // Each is given a few seconds to reach the screen.
                        const double least = window == found.host    ? screen.editorShown
                                             : window == curve && !screen.apart ? 0.5
                                                                                 : 0.95;
                        double shown = zentri_test::ShownShare(window);
                        for (int waited = 0; shown < least && waited < 5000; waited += 100) {
                            Sleep(100);
                            shown = zentri_test::ShownShare(window);
                        }
                        if (shown < least) failures.push_back(std::string(name) + " shows " + std::to_string(shown));
                    }
                    if (screen.apart && curve && zentri_test::Overlap(curve, found.parameters))
                        failures.push_back("the curve window lies over the parameter dialog");
                    // The circle's centre, where the operator takes it.
                    POINT centre{320, 240};
                    ClientToScreen(found.editor, &centre);
                    if (screen.apart && !zentri_test::OnTopAt(found.editor, centre))
                        failures.push_back("the circle's centre is covered");
                    zentri_test::PressEsc(thread);
                    if (!DialogDriver::WaitClosed(found.host)) failures.push_back("Esc did not close the dialog");
                });
                EXPECT_EQ(DoAlignment(ViewOf(w)), 0) << "Esc cancels";
            }
            g_advancedCorrection = 0;
            for (const std::string& f : failures) ADD_FAILURE() << f;
            EXPECT_EQ(IsAlignmentDialogOpen(), 0);
        }
    }
}

// The correction of a snapshot window: OK writes the corrected record into
// the picture file's trailer.
class SnapshotCorrectionTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        std::snprintf(g_snapshotFolder, sizeof g_snapshotFolder, "%s\\", snapshots_.path().c_str());
    }
    void TearDown() override {
        CoreInProcessTest::TearDown();
        g_snapshotFolder[0] = '\0';
    }
    // A 640 x 480 fisheye camera's record (lens type 2, half field 100).
    static CameraRecord FisheyeRecord() {
        CameraRecord record{};
        DefaultPTZPresentation1(&record);
        SetPictureLensDefaults(&record, 640, 480, 4);
        record.lensType = 2;
        record.fovHalf = 100;
        return record;
    }
    // A snapshot file's bytes: a picture, `record` in its trailer.
    static Bytes SnapshotBytes(const CameraRecord& record) {
        Bytes bytes = MakeJpeg(MakeScene(640, 480), JpegMakeOptions{});
        uint8_t trailer[kTrailerSize];
        MakeTrailerBytes(record, trailer);
        bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
        return bytes;
    }

    zentri_test::SettingsKeys keys_{{"Panorama", "SnapPos"}, {"Halvornik", "MouseInvert"}};
    zentri_test::TempFolder snapshots_;
};

TEST_F(SnapshotCorrectionTest, OkWritesTheCorrectionIntoThePicturesTrailer) {
    CameraRecord record = FisheyeRecord();
    record.viewMode360 = 4;
    std::snprintf(record.location, sizeof record.location, "Roof");
    const Bytes bytes = SnapshotBytes(record);
    const std::string path = snapshots_.File("201102231405093Roof.360");
    ASSERT_TRUE(::WriteWholeFile(path, bytes));

    HWND frame = Keep(OpenSnapshot(nullptr, path.c_str()));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(capture_test::PumpUntil([&] { return ViewOf(frame) && ViewOf(frame)->currentFrame; }));
    bool ran = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters) return;
            ran = true;
            TurnSpin(c.parameters, Z360_IDC_SPIN_A, 75);
            DialogDriver::Press(c.parameters, IDOK);
            DialogDriver::WaitClosed(c.host);
        });
        SendMessageA(frame, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(ViewOf(frame)->record.fovHalf, 75);
    const Bytes written = ::ReadWholeFile(path);
    CameraRecord stored{};
    ASSERT_TRUE(ParseSnapshotTrailer(written.data(), written.size(), &stored));
    EXPECT_EQ(stored.fovHalf, 75);
    EXPECT_EQ(stored.viewMode360, 4) << "the file keeps the view mode it was shown in";
    EXPECT_EQ(written.size(), bytes.size()) << "the trailer is written over, not added";
}

// "Protected" and the snapshot window: its correction (it rewrites the
// file's trailer and saves the view settings) and its pack (a program shown
// to others) ask for the root password first, from the menu and from the
// view's context menu alike (both send the window the command); cancelled,
// nothing opens and the file stays as it was; given, or with "Protected"
// off without asking, they open.
int g_packChooserCalls = 0;
const char* CountingPackChooser(HWND) {
    ++g_packChooserCalls;
    return nullptr;  // the save dialog cancelled
}

TEST_F(SnapshotCorrectionTest, CorrectionAndPackAskForTheRootPasswordUnderProtected) {
    const Bytes bytes = SnapshotBytes(FisheyeRecord());
    const std::string path = snapshots_.File("201102231405093Gate.360");
    ASSERT_TRUE(::WriteWholeFile(path, bytes));
    HWND frame = Keep(OpenSnapshot(nullptr, path.c_str()));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(capture_test::PumpUntil([&] { return ViewOf(frame) && ViewOf(frame)->currentFrame; }));
    ASSERT_EQ(ChangeRootPassword("Secret"), 1);
    struct Restore {
        int wasProtected = g_protected;
        ~Restore() {
            g_protected = wasProtected;
            SetPackFileChooser(nullptr);
            ChangeRootPassword("");
        }
    } restore;
    SetPackFileChooser(CountingPackChooser);
    g_packChooserCalls = 0;
    const bool pack[] = {false, true};
    const int commands[] = {Z360_ID_CORRECTION, Z360_ID_CORRECTION_ADVANCED, Z360_ID_EXPORT_SNAPSHOT, Z360_ID_SNAPSHOT};
    g_protected = 1;
    for (int command : commands) {
        SCOPED_TRACE(command);
        {
            DialogDriver driver([](DialogDriver& d) { zentri_test::AnswerPasswordPrompt(d, nullptr); });
            SendMessageA(frame, WM_COMMAND, command, 0);
        }
        EXPECT_EQ(g_packChooserCalls, 0) << "no pack begun";
        EXPECT_EQ(::ReadWholeFile(path), bytes);
        EXPECT_EQ(ViewOf(frame)->busy, 0);
        EXPECT_EQ(g_advancedCorrection, 0);
    }
    // Given (and then without "Protected", unasked): the correction's
    // dialog opens (and is cancelled), the pack goes on to its save dialog.
    for (const char* given : {"Secret", static_cast<const char*>(nullptr)}) {
        g_protected = given != nullptr;
        for (bool packing : pack) {
            SCOPED_TRACE(std::string(given ? "given" : "not protected") + (packing ? ", pack" : ", correction"));
            const int before = g_packChooserCalls;
            bool corrected = false;
            {
                DialogDriver driver([&](DialogDriver& d) {
                    if (given && !zentri_test::AnswerPasswordPrompt(d, given)) return;
                    if (packing) {
                        EXPECT_TRUE(d.NoWindowFor(800));
                        return;
                    }
                    const CorrectionWindows c = WaitForCorrection(d);
                    EXPECT_FALSE(zentri_test::IsPasswordPrompt(c.host)) << "asked once";
                    if (!c.parameters) return;
                    corrected = true;
                    DialogDriver::Press(c.parameters, IDCANCEL);
                    DialogDriver::WaitClosed(c.host);
                });
                SendMessageA(frame, WM_COMMAND, packing ? Z360_ID_EXPORT_SNAPSHOT : Z360_ID_CORRECTION, 0);
            }
            EXPECT_EQ(g_packChooserCalls, before + (packing ? 1 : 0));
            EXPECT_EQ(corrected, !packing);
            EXPECT_EQ(::ReadWholeFile(path), bytes) << "both cancelled";
        }
    }
}

LRESULT CALLBACK StandInFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A correction opened from the snapshot window while a one-view live frame
// is open (the frame is hidden while the dialog runs): the parameter
// dialog has the keyboard, and after Cancel the snapshot window the
// operator was using is in front with the keyboard, the frame shown again
// behind it.
TEST_F(SnapshotCorrectionTest, CancelReturnsToTheSnapshotWindowAboveTheLiveFrame) {
    const CameraRecord record = FisheyeRecord();
    const Bytes bytes = SnapshotBytes(record);
    const std::string path = snapshots_.File("201102231405093Gate.360");
    ASSERT_TRUE(::WriteWholeFile(path, bytes));

    WNDCLASSA wc = {};
    wc.lpfnWndProc = StandInFrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Zentri Test Live Frame";
    RegisterClassA(&wc);
    HWND live = Keep(CreateWindowExA(0, wc.lpszClassName, "live", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 900,
                                     nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(live);
    struct FrameScope {
        HWND frame = g_frameWindow;
        int layout = g_layoutCount;
        ~FrameScope() {
            g_frameWindow = frame;
            g_layoutCount = layout;
        }
    } restore;
    g_frameWindow = live;
    g_layoutCount = 1;

    HWND browser = Keep(OpenSnapshot(nullptr, path.c_str()));
    ASSERT_TRUE(browser);
    ASSERT_TRUE(capture_test::PumpUntil([&] { return ViewOf(browser) && ViewOf(browser)->currentFrame; }));
    SetForegroundWindow(browser);
    SetActiveWindow(browser);
    PumpMessages(100);
    const DWORD thread = GetCurrentThreadId();
    bool keyboard = false;
    {
        DialogDriver driver([&](DialogDriver& d) {
            const CorrectionWindows c = WaitForCorrection(d);
            if (!c.parameters) return;
            for (int i = 0; i < 250 && !(keyboard = zentri_test::TakesTheKeyboard(c.parameters, thread)); ++i) Sleep(20);
            zentri_test::PressEsc(thread);
            DialogDriver::WaitClosed(c.host);
        });
        SendMessageA(browser, WM_COMMAND, Z360_ID_CORRECTION, 0);
    }
    PumpMessages(200);
    EXPECT_TRUE(keyboard) << "the correction's parameter dialog has the keyboard";
    EXPECT_TRUE(IsWindowVisible(live)) << "the live frame is shown again";
    EXPECT_TRUE(zentri_test::TakesTheKeyboard(browser, thread)) << "the snapshot window has the keyboard again";
    double browserShown = zentri_test::ShownShare(browser);
    for (int waited = 0; browserShown <= 0.9 && waited < 5000; waited += 100) {
        PumpMessages(100);
        browserShown = zentri_test::ShownShare(browser);
    }
    EXPECT_GT(browserShown, 0.9) << "the snapshot window is above the live frame";
    EXPECT_EQ(ViewOf(browser)->record.fovHalf, 100) << "Cancel keeps the record";
}

// The live frame's own correction while the frame's snapshot browser is
// open (a snapshot taken from its view): after Esc ends the correction the
// frame is shown again, and the browser it owns is still on the screen
// above it, untouched by the test, for a frame of one view (hidden while
// the correction runs) and for a grid.
TEST_F(SnapshotCorrectionTest, AfterTheFramesCorrectionItsSnapshotBrowserStaysAboveIt) {
    zentri_test::SettingsKeys frameKeys{{"Panorama", "WinPos"}, {"Panorama", "FullScreen"}, {"CCTV", "CCTV0"},
                                        {"CCTV", "DVR"}};
    CallerIdScope caller(0);
    CameraRecord record = FisheyeRecord();
    record.cameraId = 7;
    record.cameraType = 27;
    std::snprintf(record.location, sizeof record.location, "Gate");
    std::snprintf(record.host, sizeof record.host, "127.0.0.1");
    record.httpPort = 1;  // no camera answers: the view shows a still
    WriteStore({record});
    zentri_test::SetKey("CCTV", "DVR", "0");
    const DWORD thread = GetCurrentThreadId();
    for (int layout : {1, 4}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        HWND host = Keep(MakeHost(0, 0, 100, 100));
        HWND frame = RunHalvornik(host, 0, layout, nullptr, 0, nullptr, 0, nullptr);
        ASSERT_TRUE(frame);
        HWND view = g_viewWindows[0];
        ViewContext* v = view ? ViewOf(view) : nullptr;
        ASSERT_TRUE(v);
        ASSERT_EQ(EndCaptureThread(v), 1);
        InterlockedExchange(&v->stopRequest, 0);
        ASSERT_EQ(MakeFrameCurrent(v, zentri_test::GradientStill(640, 480)), 1);
        RebuildPanorama(v);
        RefreshView(view);
        SendMessageA(view, WM_COMMAND, Z360_ID_SNAPSHOT, 0);
        HWND browser = g_snapshotFrameWindow;
        ASSERT_TRUE(browser);
        ASSERT_EQ(GetWindow(browser, GW_OWNER), frame) << "the frame owns its snapshot browser";
        double shown = 0;
        for (int waited = 0; shown < 0.9 && waited < 5000; waited += 100) {
            PumpMessages(100);
            shown = zentri_test::ShownShare(browser);
        }
        ASSERT_GE(shown, 0.9) << "the browser is not on the screen at first";
        bool corrected = false;
        {
            DialogDriver driver([&](DialogDriver& d) {
                const CorrectionWindows c = WaitForCorrection(d);
                if (!c.parameters) return;
                for (int i = 0; i < 250 && !zentri_test::TakesTheKeyboard(c.parameters, thread); ++i) Sleep(20);
                zentri_test::RealInput::Key(VK_ESCAPE);
                corrected = DialogDriver::WaitClosed(c.host);
            });
            SendMessageA(view, WM_COMMAND, Z360_ID_CORRECTION_ADVANCED, 0);
        }
        EXPECT_TRUE(corrected) << "Esc ended the correction";
        EXPECT_TRUE(IsWindowVisible(frame)) << "the frame is shown again";
        // The screen as it settles, given a few seconds.
        double seen = 0;
        for (int waited = 0; seen < 0.9 && waited < 5000; waited += 100) {
            PumpMessages(100);
            seen = zentri_test::ShownShare(browser);
        }
        EXPECT_GE(seen, 0.9) << "the frame came back over the snapshot browser it owns";
        EXPECT_GE(zentri_test::SeenWhenMovedAway(browser), 0.5) << "the browser is not what the screen shows";
        DestroyWindow(browser);
        DestroyWindow(frame);
        PumpMessages(100);
    }
}

// --- Privacy mask editor ---------------------------------------------------------

// A pixel as the screen shows it (0x00RRGGBB).
uint32_t ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

int BlueOf(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

bool CellOf(const CameraRecord& r, int n) { return (r.maskCells[n / 8] >> (n % 8)) & 1; }

void EditorMouse(HWND editor, UINT down, UINT up, int x0, int y0, int x1, int y1) {
    const WPARAM keys = down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON;
    SendMessageA(editor, down, keys, MAKELPARAM(x0, y0));
    SendMessageA(editor, WM_MOUSEMOVE, keys, MAKELPARAM(x1, y1));
    SendMessageA(editor, up, 0, MAKELPARAM(x1, y1));
}

// Left drags mask cells, right drags clear them, the radios choose the
// type; Cancel keeps what was drawn, in the view's state and its record.
TEST_F(CalibWindowTest, MaskEditorDrawsCellsAndEitherButtonKeepsThem) {
    HWND w = ShowLens(zentri_test::PlainCameraRecord(3, "Gate", 640, 480));
    ViewContext* v = ViewOf(w);
    ASSERT_EQ(OpenMaskZoneEditor(v), 1);
    HWND editor = MaskZoneEditorWindow();
    HWND options = MaskZoneOptionsDialog();
    ASSERT_TRUE(editor && options);
    EXPECT_EQ(OpenMaskZoneEditor(v), 1) << "the open editor is brought to the top";
    EXPECT_EQ(MaskZoneEditorWindow(), editor);

    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const auto at = [&](int column, int row) { return POINT{column * sw / 32 + sw / 64, row * sh / 32 + sh / 64}; };
    const POINT a = at(0, 0), b = at(3, 2), c = at(1, 1);
    EditorMouse(editor, WM_LBUTTONDOWN, WM_LBUTTONUP, a.x, a.y, b.x, b.y);
    EditorMouse(editor, WM_RBUTTONDOWN, WM_RBUTTONUP, c.x, c.y, c.x, c.y);
    for (int id : {Z360_IDC_ZONE_HIDDEN, Z360_IDC_ZONE_BLACK, Z360_IDC_ZONE_ON})
        SendMessageA(GetDlgItem(options, id), BM_CLICK, 0, 0);
    // The screen shows the masked cell black, the cleared one the picture.
    uint32_t masked = 1, kept = 0;
    for (int waited = 0; waited < 5000 && (masked != 0 || kept == 0); waited += 50) {
        PumpMessages(50);
        masked = ScreenPixel(a.x, a.y);
        kept = ScreenPixel(c.x, c.y);
    }
    EXPECT_EQ(masked, 0u);
    EXPECT_NE(kept, 0u) << "the cleared cell shows the picture";

    SendMessageA(options, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(MaskZoneEditorWindow(), nullptr);
    EXPECT_EQ(v->record.maskZoneFlags, 1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const int n = row * 32 + column;
            const bool expected = row <= 2 && column <= 3 && n != 33;
            EXPECT_EQ(CellOf(v->record, n), expected) << "cell " << n;
            EXPECT_EQ(v->maskZones.cells[n], expected ? 1 : 0) << "cell " << n;
        }
}

// The view the editor was opened on is reloaded with another camera while
// the editor is open: closing it stores nothing there and frees what it
// had.
TEST_F(CalibWindowTest, MaskEditorLeavesAReloadedViewAlone) {
    HWND w = ShowLens(zentri_test::PlainCameraRecord(3, "Gate", 640, 480));
    ViewContext* v = ViewOf(w);
    ASSERT_EQ(OpenMaskZoneEditor(v), 1);
    HWND editor = MaskZoneEditorWindow();
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EditorMouse(editor, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, 0, sw - 1, sh - 1);
    DestroyWindow(w);  // the context goes with its window
    HWND other = ShowLens(zentri_test::PlainCameraRecord(4, "Yard", 640, 480));
    SendMessageA(MaskZoneOptionsDialog(), WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(editor));
    const CameraRecord& r = ViewOf(other)->record;
    for (uint8_t byte : r.maskCells) ASSERT_EQ(byte, 0);
    EXPECT_EQ(r.maskZoneFlags, 0);
}


// The editor opened on a view whose frame shows its zones at half strength:
// it shows the camera's own picture with the zones shaded once (not twice),
// a cell cleared by a right drag shows the picture as it is, its options
// dialog is on the screen above it and has the keyboard, and Esc (from the
// host's message loop) closes the editor keeping what was drawn.
TEST_F(CalibWindowTest, MaskEditorShowsTheCleanPictureWithItsDialogOnTopAndEscClosesIt) {
    HWND w = ShowLens(zentri_test::PlainCameraRecord(3, "Gate", 640, 480));
    ViewContext* v = ViewOf(w);
    v->record.maskZoneFlags = 5;  // darken, half strength
    for (int n : {33, 40}) v->record.maskCells[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    StartViewMaskZones(v);
    ASSERT_TRUE(ApplyViewMaskZones(v)) << "the view's frame carries its zones";

    ASSERT_EQ(OpenMaskZoneEditor(v), 1);
    HWND editor = MaskZoneEditorWindow();
    HWND options = MaskZoneOptionsDialog();
    ASSERT_TRUE(editor && options);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const auto centre = [&](int cell) {
        return POINT{(cell % 32) * sw / 32 + sw / 64, (cell / 32) * sh / 32 + sh / 64};
    };
    // Cell 40 is cleared with the right button.
    const POINT cleared = centre(40);
    EditorMouse(editor, WM_RBUTTONDOWN, WM_RBUTTONUP, cleared.x, cleared.y, cleared.x, cleared.y);
    // Moved aside so that both cells are on the screen.
    RECT box{};
    GetWindowRect(options, &box);
    SetWindowPos(options, nullptr, sw - (box.right - box.left) - 4, sh - (box.bottom - box.top) - 4, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The gradient's blue is 128 everywhere: halved once it is 64.
    const POINT shaded = centre(33);
    for (int waited = 0; waited < 5000 && (std::abs(static_cast<int>(BlueOf(ScreenPixel(shaded.x, shaded.y))) - 64) > 6 ||
                                           std::abs(static_cast<int>(BlueOf(ScreenPixel(cleared.x, cleared.y))) - 128) > 6);
         waited += 50)
        PumpMessages(50);
    EXPECT_NEAR(BlueOf(ScreenPixel(shaded.x, shaded.y)), 64, 6) << "the zone is shaded once";
    EXPECT_NEAR(BlueOf(ScreenPixel(cleared.x, cleared.y)), 128, 6) << "a cleared cell shows the camera's picture";

    // The dialog over the editor: the screen shows its grey face, mouse and
    // keyboard reach it.
    GetWindowRect(options, &box);
    const POINT face{box.left + 6, box.bottom - 6};
    HWND hit = WindowFromPoint(face);
    EXPECT_TRUE(hit == options || IsChild(options, hit)) << "the dialog lies above the editor";
    EXPECT_EQ(ScreenPixel(face.x, face.y), 0xC0C0C0u) << "its face is on the screen";
    HWND focus = GetFocus();
    ASSERT_TRUE(focus == options || IsChild(options, focus)) << "the dialog has the keyboard";

    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    for (int i = 0; i < 100 && IsWindow(editor); ++i) PumpMessages(20);
    EXPECT_FALSE(IsWindow(editor)) << "Esc closes the editor";
    EXPECT_EQ(MaskZoneEditorWindow(), nullptr);
    EXPECT_TRUE(CellOf(v->record, 33));
    EXPECT_FALSE(CellOf(v->record, 40)) << "what was drawn is kept";
    EXPECT_EQ(v->record.maskZoneFlags, 5);
}

// The view's mask follows its frame: laid out again when the frame size
// changes, and whichever host runs the core: a mask that depended on the
// host would show the zone to every other one.
TEST_F(CalibWindowTest, ViewMaskFollowsTheFrameSizeForEveryCaller) {
    const auto pixelAt = [](DibHandle frame, int x, int y) {
        LockedDib d(frame);
        const DibLayout& l = d.layout();
        const uint8_t* p = l.bits + static_cast<size_t>(l.height - 1 - y) * l.stride + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    };
    for (int callerId : {0, 1, 2, 3, 4, 16, 128}) {
        CallerIdScope caller(callerId);
        HWND w = ShowLens(zentri_test::PlainCameraRecord(3, "Gate", 640, 480));
        ViewContext* v = ViewOf(w);
        v->record.maskZoneFlags = 1;
        v->record.maskCells[0] = 1;  // cell 0
        StartViewMaskZones(v);
        EXPECT_TRUE(ApplyViewMaskZones(v)) << "caller " << callerId;
        EXPECT_EQ(pixelAt(v->currentFrame, 19, 14), 0) << "caller " << callerId;  // 20 x 15 cells
        EXPECT_NE(pixelAt(v->currentFrame, 20, 14), 0);
        EXPECT_NE(pixelAt(v->currentFrame, 19, 15), 0);

        ASSERT_EQ(MakeFrameCurrent(v, zentri_test::GradientStill(720, 576)), 1);
        EXPECT_TRUE(ApplyViewMaskZones(v));
        EXPECT_EQ(v->maskZones.width, 720);
        EXPECT_EQ(pixelAt(v->currentFrame, 22, 17), 0) << "caller " << callerId;  // 23 x 18 cells
        EXPECT_NE(pixelAt(v->currentFrame, 23, 17), 0);
        DestroyWindow(w);
    }
}

// --- Colour balance ----------------------------------------------------------------

// Stored values outside the ranges are shown within them; the switch
// enables the spins; OK stores the values and the view's tables.
TEST_F(CalibWindowTest, BalanceDialogStoresValuesAndTables) {
    CameraRecord record = zentri_test::PlainCameraRecord(3, "Gate", 640, 480);
    record.colorBalance[0] = 300;
    HWND w = ShowLens(record);
    ViewContext* v = ViewOf(w);
    OpenBalanceDialog(v);
    HWND dialog = BalanceDialogWindow();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(SpinOf(dialog, Z360_IDC_BAL_CYAN_RED), 128);
    EXPECT_EQ(TextOf(dialog, Z360_IDC_BAL_CYAN_RED_TEXT), "128");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, Z360_IDC_BAL_BRIGHTNESS)));

    HWND preview = GetDlgItem(dialog, Z360_IDC_PREVIEW);
    RECT client{};
    GetClientRect(preview, &client);
    RECT onScreen = client;
    MapWindowPoints(preview, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    const size_t middle = static_cast<size_t>(client.bottom / 2) * client.right + client.right / 2;
    // The preview as the screen shows it, once it shows a picture there.
    std::vector<uint32_t> plain = zentri_test::ReadScreenPixels(onScreen);
    for (int waited = 0; waited < 5000 && (plain.size() <= middle || (plain[middle] & 0xFF) == 0); waited += 50) {
        PumpMessages(50);
        plain = zentri_test::ReadScreenPixels(onScreen);
    }
    SendMessageA(GetDlgItem(dialog, Z360_IDC_BAL_ON), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, Z360_IDC_BAL_BRIGHTNESS)));
    SendDlgItemMessageA(dialog, Z360_IDC_BAL_CYAN_RED, WM_SPIN_SETVALUE, 0, 1);
    SendMessageA(dialog, WM_COMMAND, Z360_IDC_BAL_CYAN_RED, 0);
    SendDlgItemMessageA(dialog, Z360_IDC_BAL_BRIGHTNESS, WM_SPIN_SETVALUE, static_cast<WPARAM>(-60 & 0xFFFF), 1);
    SendMessageA(dialog, WM_COMMAND, Z360_IDC_BAL_BRIGHTNESS, 0);
    EXPECT_EQ(TextOf(dialog, Z360_IDC_BAL_BRIGHTNESS_TEXT), "-60");
    std::vector<uint32_t> darker = zentri_test::ReadScreenPixels(onScreen);
    for (int waited = 0; waited < 5000 && darker.size() > middle && plain.size() > middle &&
                         (darker[middle] & 0xFF) >= (plain[middle] & 0xFF);
         waited += 50) {
        PumpMessages(50);
        darker = zentri_test::ReadScreenPixels(onScreen);
    }
    ASSERT_EQ(plain.size(), darker.size());
    ASSERT_GT(plain.size(), middle);
    EXPECT_LT(darker[middle] & 0xFF, plain[middle] & 0xFF) << "the preview shows the balance";
    EXPECT_EQ(std::memcmp(&v->record.colorBalance, &record.colorBalance, sizeof record.colorBalance), 0)
        << "nothing reaches the record before OK";

    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(BalanceDialogWindow(), nullptr);
    EXPECT_EQ(v->record.colorBalanceOn, 1);
    const int32_t expected[5] = {0, 0, 0, -60, 0};
    EXPECT_EQ(std::memcmp(v->record.colorBalance, expected, sizeof expected), 0);
    uint8_t tables[4][256];
    BuildColorTables(tables[3], -60, 0, 0, 0, 0, tables[0], tables[1], tables[2]);
    EXPECT_EQ(std::memcmp(tables, v->colorTables, sizeof tables), 0);
}

// Cancel leaves the record as it was; a view reloaded with another camera
// while the dialog is open takes nothing on OK.
TEST_F(CalibWindowTest, BalanceCancelAndAReloadedViewKeepTheirRecords) {
    CameraRecord record = zentri_test::PlainCameraRecord(3, "Gate", 640, 480);
    HWND w = ShowLens(record);
    OpenBalanceDialog(ViewOf(w));
    HWND dialog = BalanceDialogWindow();
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, Z360_IDC_BAL_ON), BM_CLICK, 0, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(ViewOf(w)->record.colorBalanceOn, 0);

    OpenBalanceDialog(ViewOf(w));
    dialog = BalanceDialogWindow();
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, Z360_IDC_BAL_ON), BM_CLICK, 0, 0);
    DestroyWindow(w);
    HWND other = ShowLens(zentri_test::PlainCameraRecord(4, "Yard", 640, 480));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(ViewOf(other)->record.colorBalanceOn, 0);
}

// --- Privacy zones on a live camera ----------------------------------------------

class LiveMaskTest : public zentri_test::CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        ASSERT_NE(loopback::ControlPort(), 0) << "the loopback camera is not running";
        parent_ = MakeHost(40, 40, 700, 560);
    }
    HWND parent_ = nullptr;
};

// The masked cells of every frame are black before the view renders it;
// the rest of the picture is the camera's.
TEST_F(LiveMaskTest, PrivacyZonesBlackOutTheirCellsOnLiveFrames) {
    CallerIdScope caller(0);
    const loopback::Camera camera = loopback::NewCamera("frames=0,1&interval=20");
    ASSERT_NE(camera.id, 0);
    CameraRecord record = capture_test::LoopbackRecord(6, "Gate", camera.port);
    record.maskZoneFlags = 1;
    // Grid rows 4 and 5, columns 8..15; and cell 1023, the bottom right.
    for (int row = 4; row <= 5; ++row)
        for (int column = 8; column <= 15; ++column) {
            const int n = row * 32 + column;
            record.maskCells[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
        }
    record.maskCells[127] |= 0x80;
    HWND window = Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)), g_moduleHandle, &record));
    ASSERT_TRUE(window);
    ASSERT_TRUE(capture_test::PumpUntil([&] { return capture_test::HasFrame(window); }));
    PumpMessages(300);  // a few more frames

    ViewContext* v = ViewOf(window);
    ViewLock lock(v);  // the capture thread waits while the frame is read
    LockedDib frame(v->currentFrame);
    ASSERT_TRUE(frame.valid());
    const DibLayout& l = frame.layout();
    ASSERT_EQ(l.width, 640);
    ASSERT_EQ(l.height, 480);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = l.bits + static_cast<size_t>(l.height - 1 - y) * l.stride + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    };
    int masked = 0, bright = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inZone = (y >= 60 && y < 90 && x >= 160 && x < 320) || (y >= 465 && x >= 620);
            if (inZone) masked += pixel(x, y) != 0;
            else bright += pixel(x, y) > 0x202020;
        }
    EXPECT_EQ(masked, 0) << "every pixel of a masked cell is black";
    EXPECT_GT(bright, 640 * 480 / 4) << "the rest shows the camera's picture";
}

}  // namespace
