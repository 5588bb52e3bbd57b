/*
 * Holds both exported entry points of the loader. LoadDIB chooses a reader from the path's
 * extension: PCX and TGA files are read whole into memory and decoded here, and every other format
 * goes through WIC. The resulting raster becomes a packed DIB in movable global memory.
 * ConvertDIBEx runs the other way: it checks that the format offers the depth, expands the DIB to
 * 24-bit top-down rows, reduces colours below 24 bits, encodes the file in memory, and only then
 * hands the bytes to WriteFileWhole. Exceptions stop at both functions, and ConvertDIBEx reports
 * failures through the thread's last error.
 */
#include "platform/qvload5/qvload5.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/picture/file_bytes.h"
#include "core/picture/packed_dib.h"
#include "platform/qvload5/colour_reduction.h"
#include "platform/qvload5/pcx_format.h"
#include "platform/qvload5/picture_formats.h"
#include "platform/qvload5/tga_format.h"
#include "platform/qvload5/wic_codec.h"
#include "core/storage/whole_file.h"

namespace {

// Largest PCX or TGA file read into memory.
constexpr uint64_t kMaxFileBytes = 512u << 20;

// The first call asks for the length including the terminator (input length -1), the second fills
// the string, and the resize drops the terminator. A failed conversion gives an empty string.
std::wstring Wide(const char* path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// A packed DIB of the picture: full colour table for indexed pictures,
// rows turned bottom-up.
HGLOBAL DibFromRaster(const RasterImage& image) {
    // Indexed depths carry a full table of 2^bits entries of 4 bytes each, e.g. 64 bytes for 4
    // bits, however short the palette; GMEM_ZEROINIT leaves unused entries black. 24 bits carry no
    // table.
    const int entries = image.bitsPerPixel <= 8 ? 1 << image.bitsPerPixel : 0;
    const size_t stride = DibRowBytes(image.width, image.bitsPerPixel);
    const size_t size = kDibInfoHeaderSize + static_cast<size_t>(entries) * 4 + stride * static_cast<size_t>(image.height);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!dib) return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    if (!block) {
        GlobalFree(dib);
        return nullptr;
    }
    WriteDibInfoHeader(block, image.width, image.height, image.bitsPerPixel, entries);
    uint8_t* table = block + kDibInfoHeaderSize;
    // Table entries are blue, green, red, with the fourth byte left zero.
    for (size_t i = 0; i < image.palette.size() && i < static_cast<size_t>(entries); ++i) {
        table[4 * i] = image.palette[i].blue;
        table[4 * i + 1] = image.palette[i].green;
        table[4 * i + 2] = image.palette[i].red;
    }
    uint8_t* rows = table + static_cast<size_t>(entries) * 4;
    for (int y = 0; y < image.height; ++y)
        memcpy(rows + static_cast<size_t>(image.height - 1 - y) * stride, image.Row(y), stride);
    GlobalUnlock(dib);
    return dib;
}

// The image as 24-bit top-down rows, whatever its depth.
bool RasterFromDib(HGLOBAL dib, RasterImage* image) {
    if (!dib) return false;
    const SIZE_T size = GlobalSize(dib);
    auto* block = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!block) return false;
    DibLayout layout;
    // DIB row height - 1 - y expands into raster row y. Once the lock succeeds, it is released on
    // every path.
    bool ok = ParsePackedDib(block, size, &layout) && AllocateRaster(image, layout.width, layout.height, 24);
    if (ok)
        for (int y = 0; y < layout.height; ++y) ExpandDibRowToBgr24(layout, layout.height - 1 - y, image->Row(y));
    GlobalUnlock(dib);
    return ok;
}

// Reads the whole file, up to kMaxFileBytes, then hands its bytes to the given decoder.
bool ReadOwnFormat(const char* path, bool (*read)(const uint8_t*, size_t, RasterImage*), RasterImage* image) {
    FileBytes file;
    return file.Read(path, kMaxFileBytes) && read(file.data(), file.size(), image);
}

// The bytes of the picture's file in the format, made in memory. 0, or
// what the codec said.
DWORD EncodePicture(PictureFormat format, const RasterImage& image, std::vector<uint8_t>* bytes) {
    // WIC's result is passed on unchanged as the error.
    const auto wic = [&](WicContainer container) { return static_cast<DWORD>(EncodeWithWic(container, image, bytes)); };
    switch (format) {
    // The loader's own codecs report only success or failure, and failure maps to
    // ERROR_INVALID_DATA.
    case PictureFormat::pcx: return WritePcx(image, bytes) ? 0 : ERROR_INVALID_DATA;
    case PictureFormat::tga: return WriteTga(image, bytes) ? 0 : ERROR_INVALID_DATA;
    case PictureFormat::jpeg: return wic(WicContainer::jpeg);
    case PictureFormat::bmp: return wic(WicContainer::bmp);
    case PictureFormat::png: return wic(WicContainer::png);
    case PictureFormat::tiff: return wic(WicContainer::tiff);
    case PictureFormat::gif: return wic(WicContainer::gif);
    case PictureFormat::unknown: break;
    }
    return ERROR_INVALID_PARAMETER;
}

// Writes the image as the picture file at path. 0, or what the system (or
// the codec) said.
DWORD WritePictureFile(HGLOBAL image, int bits, WholeFilePlace place, const char* path) {
    const PictureFormat format = FormatOfPath(path);
    // The depth is checked before any decoding, so an unknown extension or an unoffered depth (a
    // 24-bit GIF, say) fails with nothing written.
    if (!DepthOffered(format, bits)) return ERROR_INVALID_PARAMETER;
    RasterImage source;
    if (!RasterFromDib(image, &source)) return ERROR_INVALID_DATA;
    RasterImage reduced;
    // The picture is reduced only below 24 bits; at 24 bits the expanded source is encoded
    // directly.
    if (bits != 24 && !ReduceColours(source, bits, &reduced)) return ERROR_INVALID_DATA;
    std::vector<uint8_t> bytes;
    if (const DWORD error = EncodePicture(format, bits == 24 ? source : reduced, &bytes)) return error;
    // Made whole beside the target, then put in its place.
    return WriteFileWhole(path, bytes.data(), bytes.size(), place).error;
}

}  // namespace

extern "C" HGLOBAL __stdcall LoadDIB(const char* path) {
    if (!path || !*path) return nullptr;
    try {
        RasterImage image;
        bool ok;
        switch (FormatOfPath(path)) {
        case PictureFormat::pcx: ok = ReadOwnFormat(path, ReadPcx, &image); break;
        case PictureFormat::tga: ok = ReadOwnFormat(path, ReadTga, &image); break;
        default: ok = ReadWithWic(Wide(path).c_str(), &image); break;
        }
        return ok ? DibFromRaster(image) : nullptr;
    } catch (...) {  // nothing may leave the library as an exception
        return nullptr;
    }
}

extern "C" int __stdcall ConvertDIBEx(HGLOBAL image, int bits, int replace, const char* path) {
    DWORD error = ERROR_INVALID_PARAMETER;
    if (image && path && *path) {
        try {
            // Only kConvertReplaceFile allows replacing; every other value, 0 included, asks for a
            // new name.
            error = WritePictureFile(image, bits, replace == kConvertReplaceFile ? WholeFilePlace::kReplace
                                                                                 : WholeFilePlace::kNewName,
                                     path);
        } catch (...) {  // nothing may leave the library as an exception
            // Any exception while writing is reported as out of memory.
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    // The last error is set on success too, to 0.
    SetLastError(error);
    return error ? 0 : 1;
}
