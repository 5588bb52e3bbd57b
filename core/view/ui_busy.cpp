/*
 * Defines the busy flag declared in ui_busy.h, zero at start.
 */
#include "core/view/ui_busy.h"

int g_uiBusy = 0;
