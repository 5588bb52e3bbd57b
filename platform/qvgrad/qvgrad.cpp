// "QvGrad.DLL", the gradient table library: its gradients are resources of
// type "GRADIENT" (one gradient record each, made by make_gradients.py), and
// LoadGradientTable lists them for the image library's chooser.
#include <windows.h>

namespace {

struct GradientEntry {
    const char* title;
    const char* resource;  // name of the "GRADIENT" resource
};

const GradientEntry kGradients[] = {
#include "gradient_table.inc"
};

}  // namespace

// Adds every gradient's title to the list box; each item's data is the name
// of its resource (valid while this library stays loaded). Returns the
// number of gradients added.
extern "C" int __stdcall LoadGradientTable(HWND list) {
    if (!IsWindow(list)) return 0;
    int added = 0;
    for (const GradientEntry& g : kGradients) {
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g.title));
        if (index < 0) continue;
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(g.resource));
        ++added;
    }
    return added;
}
