/*
 * Maps a path to a picture format by the text after its last dot, compared without regard to case,
 * and tells which bit depths each format can be written at. A dot counts only when it comes after
 * the last '\\' or '/'. So "C:\\pictures.png\\noext" has no extension, and "x.jpg.txt" is judged
 * by "txt".
 */
#include "platform/qvload5/picture_formats.h"

#include <cstring>
#include <strings.h>

PictureFormat FormatOfPath(const char* path) {
    if (!path) return PictureFormat::unknown;
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '\\');
    const char* other = strrchr(path, '/');
    // Keeps the later of the two kinds of separator.
    if (other > slash) slash = other;
    // No dot, or a dot that belongs to a folder name, means no extension.
    if (!dot || (slash && dot < slash)) return PictureFormat::unknown;
    const char* ext = dot + 1;
    struct Entry {
        const char* ext;
        PictureFormat format;
    } static const kEntries[] = {
        {"jpg", PictureFormat::jpeg}, {"jpeg", PictureFormat::jpeg}, {"jpe", PictureFormat::jpeg},
        {"bmp", PictureFormat::bmp},  {"dib", PictureFormat::bmp},   {"rle", PictureFormat::bmp},
        {"png", PictureFormat::png},  {"pcx", PictureFormat::pcx},   {"tif", PictureFormat::tiff},
        {"tiff", PictureFormat::tiff}, {"tga", PictureFormat::tga},  {"gif", PictureFormat::gif},
    };
    for (const Entry& e : kEntries)
        if (strcasecmp(ext, e.ext) == 0) return e.format;
    return PictureFormat::unknown;
}

bool DepthOffered(PictureFormat format, int bits) {
    // 1, 4 and 8 are the palette depths. 32 is offered by no format.
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    switch (format) {
    case PictureFormat::jpeg: return bits == 24;
    case PictureFormat::bmp:
    case PictureFormat::png:
    case PictureFormat::pcx:
    case PictureFormat::tga: return indexed || bits == 24;
    case PictureFormat::tiff: return bits == 8 || bits == 24;
    case PictureFormat::gif: return indexed;
    case PictureFormat::unknown: break;
    }
    return false;
}
