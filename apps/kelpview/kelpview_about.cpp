// The viewer's about box: the picture utility's, with the viewer's texts
// from "Trovebox_003906.R", its own version in red and no link buttons.
#include "apps/kelpview/kelpview.h"
#include "apps/zentriutil/about_box.h"
#include "resources/trovebox/trovebox_ids.h"

namespace {

const LinkButtonDef kNoLinkButtons[] = {{"", 0, 0, 0, 0, 0, 0}};

const wchar_t* AboutText() { return LoadViewerText(TROVE_IDS_ABOUT); }

AboutBoxDesign g_design = {
    nullptr,
    AboutText,
    L"Opens the snapshot of a pack and steers it like a live view.",
    L"Snapshot Pack Viewer\n\n%ls",
    "Version : 3.98",
    "Feb 22 2011",
    70, 28, 14,
    kNoLinkButtons,
    nullptr,
};

}  // namespace

HWND ShowViewerAboutBox(HWND owner) {
    g_design.instance = g_viewer.instance;
    SetAboutBoxDesign(&g_design);
    return ShowAboutBox(owner);
}

LRESULT CALLBACK SnapAboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return AboutWndProc(window, message, wParam, lParam);
}
