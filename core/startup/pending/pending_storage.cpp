// Stand-in until core/storage is linked: network storage stays off.
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

void ReadNASSettings() {}

// No log-in into network storage.
extern "C" int __stdcall LogIntoNAS() { return 0; }
