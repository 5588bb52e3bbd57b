// A language library's dialog templates, from a library anyone may swap
// for another language's. Properties: nothing is read past the input; an
// accepted template holds its point size and its whole face name within
// the input.
#include <cstddef>
#include <cstdint>

#include "core/view/dialog_template.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DialogTemplateFont t;
    if (ReadDialogTemplateFont(data, size, &t)) {
        FUZZ_CHECK(t.pointSizeAt + 2 <= size);
        FUZZ_CHECK(t.pointSize == (data[t.pointSizeAt] | data[t.pointSizeAt + 1] << 8));
        FUZZ_CHECK(t.pointSizeAt + 2 + 2 * (t.face.size() + 1) <= size);
    }
    return 0;
}
