// The parts of a dialog template (a language library's RT_DIALOG resource,
// either form: DLGTEMPLATEEX or the older DLGTEMPLATE) that decide how
// large the dialog comes out: its styles, its size in dialog units and its
// font. Reads bytes only; no windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DialogTemplateFont {
    bool extended = false;    // DLGTEMPLATEEX
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int cx = 0, cy = 0;       // dialog units
    bool menu = false;        // the dialog has a menu bar
    size_t pointSizeAt = 0;   // offset of the 16-bit point size
    int pointSize = 0;
    int weight = 0;           // FW_*; 0 in the older form
    bool italic = false;
    int charset = 0;          // 1 (DEFAULT_CHARSET) in the older form
    std::u16string face;
};

// True when the template is whole up to its font's face name and names a
// font (DS_SETFONT); `out` is then filled. False for anything else
// (truncated, malformed, no font of its own).
bool ReadDialogTemplateFont(const uint8_t* bytes, size_t size, DialogTemplateFont* out);
