// The picture utility's about box: its texts, its version and the link
// button to the partner programme's document.
#pragma once

#include <windows.h>

constexpr int kCmdPartnerLink = 1002;

// Makes the utility's box the one ShowAboutBox shows.
void UseUtilAboutBox(HINSTANCE instance);
