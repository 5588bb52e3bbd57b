// Stand-in until core/dewarp is linked: no tables are built.
#include "core/startup/startup_calls.h"

int InitDewarpTables() { return 0; }
