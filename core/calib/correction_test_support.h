// Lens correction tests in real windows: a view showing a still picture as
// the only view of the grid, and the correction's dialogs as the operator
// meets them.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "core/calib/alignment.h"
#include "core/startup/core_state.h"
#include "core/view/view_capture.h"
#include "imagelib/controls.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/still_view.h"

namespace zentri_test {

class CalibWindowTest : public zentri_test::StillViewTest {
protected:
    void SetUp() override {
        StillViewTest::SetUp();
        layout_ = g_layoutCount;
        std::memcpy(views_, g_viewWindows, sizeof views_);
    }
    void TearDown() override {
        g_advancedCorrection = 0;
        StillViewTest::TearDown();
        g_layoutCount = layout_;
        std::memcpy(g_viewWindows, views_, sizeof views_);
    }

    // A view of the record showing the gradient, the only view of the grid.
    HWND ShowLens(const CameraRecord& record) {
        HWND w = MakeView(record);
        EXPECT_TRUE(w);
        if (!w) return nullptr;
        ShowStill(w);
        g_layoutCount = 1;
        std::memset(g_viewWindows, 0, sizeof g_viewWindows);
        g_viewWindows[0] = w;
        return w;
    }

    // A started fisheye view of the store's only camera, in view mode 4.
    HWND ShowStartedFisheye() {
        const CameraRecord record = LensRecord(2, 640, 480, 200);
        WriteStore({record});
        HWND w = ShowLens(record);
        if (ViewContext* v = w ? ViewOf(w) : nullptr) {
            v->captureStarted = 1;
            v->record.viewMode360 = 4;
        }
        return w;
    }

    int layout_ = 1;
    HWND views_[kMaxViews] = {};
};

// The two dialogs of a running correction: the host (holding the circle
// editor, control 100) and the parameter dialog.
struct CorrectionWindows {
    HWND host = nullptr;
    HWND parameters = nullptr;
    HWND editor = nullptr;
};

inline bool IsHost(HWND w) {
    char cls[64] = "";
    HWND editor = GetDlgItem(w, 100);
    return editor && GetClassNameA(editor, cls, sizeof cls) && std::string(cls) == "Halvornik New Static";
}

inline CorrectionWindows WaitForCorrection(DialogDriver& d) {
    CorrectionWindows found;
    for (int i = 0; i < 2; ++i) {
        HWND w = d.WaitForWindow();
        if (!w) break;
        (IsHost(w) ? found.host : found.parameters) = w;
    }
    if (found.host) found.editor = GetDlgItem(found.host, 100);
    return found;
}

// A spin turned by the operator: its new value, then the release.
inline void TurnSpin(HWND dialog, int id, int value) {
    DialogDriver::Send(GetDlgItem(dialog, id), WM_SPIN_SETVALUE, static_cast<WPARAM>(value & 0xFFFF), 1);
    DialogDriver::Send(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

}  // namespace zentri_test
