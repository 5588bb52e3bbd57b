/*
 * Defines the seven save formats in tab order, each with its allowed depths, extension and
 * file-dialog filter. It also holds the pure helpers that check a depth, pick a depth from button
 * states and rewrite file names. The dialog reads the window states and passes them in.
 */
#include "apps/zentriutil/save_formats.h"

#include <cstring>

// The filters are built from string pieces so that their inner zero
// bytes stay in place.
const SaveFormat kSaveFormats[kSaveFormatCount] = {
    {{false, false, false, true}, "jpg", "JPEG File\0*.jpg\0"},
    {{true, true, true, true}, "bmp", "Bitmap File\0*.bmp\0"},
    {{true, true, true, true}, "png", "PNG File\0*.png\0"},
    {{true, true, true, true}, "pcx", "PCX File\0*.pcx\0"},
    {{false, false, true, true}, "tif", "TIF File\0*.tif\0"},
    {{true, true, true, true}, "tga", "TGA File\0*.tga\0"},
    {{true, true, true, false}, "gif", "GIF File\0*.gif\0"},
};

// Example: format 6 (GIF) with 24 bits finds index 3 and returns false. Bits outside 1, 4, 8 and
// 24 also return false.
bool FormatAllowsDepth(int format, int bits) {
    if (format < 0 || format >= kSaveFormatCount) return false;
    for (int i = 0; i < kSaveDepthCount; ++i)
        if (kSaveDepthBits[i] == bits) return kSaveFormats[format].depths[i];
    return false;
}

int ChosenDepth(const bool enabled[kSaveDepthCount], const bool checked[kSaveDepthCount]) {
    // Stops before the last button, whose state is never read. Example: enabled {f,t,t,t} with
    // checked {t,f,f,f} gives 24.
    for (int i = 0; i < kSaveDepthCount - 1; ++i)
        if (enabled[i] && checked[i]) return kSaveDepthBits[i];
    return 24;
}

const char* FileNamePart(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

bool FixFileExtension(char* name, size_t size, int format) {
    if (!name || format < 0 || format >= kSaveFormatCount) return false;
    // A name with no terminator within size is refused.
    const size_t length = strnlen(name, size);
    if (length >= size) return false;
    size_t keep = length;
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '\\');
    // A dot counts only after the last backslash, so "a.b\c" becomes "a.b\c.jpg".
    if (dot && (!slash || dot > slash)) keep = static_cast<size_t>(dot - name);
    const char* extension = kSaveFormats[format].extension;
    const size_t extensionLength = std::strlen(extension);
    // There must be room for the '.', the extension and the terminator. Example: size 300, keep
    // 296 and "jpg" give 300, so the call fails.
    if (keep + 1 + extensionLength >= size) return false;
    name[keep] = '.';
    std::memcpy(name + keep + 1, extension, extensionLength + 1);
    return true;
}
