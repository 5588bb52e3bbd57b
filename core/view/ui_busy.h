// The user-interface busy flag: 1 while the lens correction dialog, a
// view's context menu or another dialog that works on the views is open.
// The floating tool bar then ignores hover reports and does not park.
// Set and cleared on the host's thread by whoever opens such a dialog.
#pragma once

extern int g_uiBusy;
