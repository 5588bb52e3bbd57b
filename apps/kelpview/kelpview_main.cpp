// Kelpview.exe: the program that a snapshot pack starts once extracted.
#include "apps/kelpview/kelpview.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    return SnapViewerMain(instance, previous, commandLine, show);
}
