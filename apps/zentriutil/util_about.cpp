/*
 * Describes the utility's about box to the shared about-box code: g_design holds its texts, the
 * link button table and OnCommand for clicks on it. UseUtilAboutBox fills in the instance before
 * passing g_design's address on, so it has to run before the box is shown.
 */
#include "apps/zentriutil/util_about.h"

#include "apps/zentriutil/about_box.h"
#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_frame.h"
#include "apps/zentriutil/util_texts.h"
#include "resources/zentriutil/zentriutil_ids.h"

namespace {

const LinkButtonDef kLinkButtons[] = {
    {"Business", 242, 313, 122, 50, kCmdPartnerLink, 0},
    {"", 0, 0, 0, 0, 0, 0},
};

const wchar_t* AboutText() { return LoadResText(ZUTIL_IDS_ABOUT); }

void OnCommand(HWND box, int id) {
    if (id != kCmdPartnerLink) return;
    ChangeToProgramFolder(".");
    OpenProgramDocument(box, "PartnerProgram.pdf");
}

AboutBoxDesign g_design = {
    nullptr,
    AboutText,
    L"Panoramic pictures of fisheye and mirror-lens cameras: open, align, annotate and save.",
    L"Zentri360 Picture Utility\n\n%ls",
    "Version : 1.03",
    "Feb 23 2011",
    70, 23, 10,
    kLinkButtons,
    OnCommand,
};

}  // namespace

void UseUtilAboutBox(HINSTANCE instance) {
    g_design.instance = instance;
    SetAboutBoxDesign(&g_design);
}
