// Stand-in until the PTZ commands are linked: nothing is sent.
#include "core/view/view_calls.h"

int SendPTZCommand(ViewContext*, int, int) { return 0; }
