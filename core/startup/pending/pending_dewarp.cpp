// Stand-in until core/dewarp is linked: no tables are built.
#include "core/startup/startup_calls.h"
#include "core/view/view_calls.h"

int InitDewarpTables() { return 0; }

// The view's dewarping: no engine, no map, nothing rendered; the view
// paints black.
extern "C" void __stdcall RebuildPanorama(ViewContext*) {}
extern "C" int __stdcall UpdatePanorama(ViewContext*) { return 0; }
void ComputeSubViewSizes(ViewContext*) {}
void RefreshSubView(ViewContext*, int) {}
int SelectLensProjection(ViewContext*) { return 0; }
void FreeDewarpEngine(ViewContext*) {}
