// ZentriUtil.exe: the picture utility.
#include <windows.h>

#include "apps/zentriutil/util_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) { return ZentriUtilMain(instance, show); }
