// Stand-in until core/storage is linked: network storage stays off.
#include "core/startup/startup_calls.h"

void ReadNASSettings() {}
