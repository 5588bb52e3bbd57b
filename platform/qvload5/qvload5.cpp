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

namespace {

// Largest PCX or TGA file read into memory.
constexpr uint64_t kMaxFileBytes = 512u << 20;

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
    bool ok = ParsePackedDib(block, size, &layout) && AllocateRaster(image, layout.width, layout.height, 24);
    if (ok)
        for (int y = 0; y < layout.height; ++y) ExpandDibRowToBgr24(layout, layout.height - 1 - y, image->Row(y));
    GlobalUnlock(dib);
    return ok;
}

bool ReadOwnFormat(const char* path, bool (*read)(const uint8_t*, size_t, RasterImage*), RasterImage* image) {
    FileBytes file;
    return file.Read(path, kMaxFileBytes) && read(file.data(), file.size(), image);
}

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

bool WritePicture(const char* path, PictureFormat format, const RasterImage& image) {
    std::vector<uint8_t> bytes;
    switch (format) {
    case PictureFormat::pcx: return WritePcx(image, &bytes) && WriteBytes(path, bytes);
    case PictureFormat::tga: return WriteTga(image, &bytes) && WriteBytes(path, bytes);
    case PictureFormat::jpeg: return WriteWithWic(Wide(path).c_str(), WicContainer::jpeg, image);
    case PictureFormat::bmp: return WriteWithWic(Wide(path).c_str(), WicContainer::bmp, image);
    case PictureFormat::png: return WriteWithWic(Wide(path).c_str(), WicContainer::png, image);
    case PictureFormat::tiff: return WriteWithWic(Wide(path).c_str(), WicContainer::tiff, image);
    case PictureFormat::gif: return WriteWithWic(Wide(path).c_str(), WicContainer::gif, image);
    case PictureFormat::unknown: break;
    }
    return false;
}

// The folder part of a path, "." when it names none.
std::string FolderOf(const char* path) {
    const char* slash = strrchr(path, '\\');
    const char* other = strrchr(path, '/');
    if (other > slash) slash = other;
    if (!slash) return ".";
    if (slash == path) return std::string(path, 1);
    return std::string(path, static_cast<size_t>(slash - path));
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

extern "C" int __stdcall ConvertDIBEx(HGLOBAL image, int bits, int /*reserved*/, const char* path) {
    if (!image || !path || !*path) return 0;
    const PictureFormat format = FormatOfPath(path);
    if (!DepthOffered(format, bits)) return 0;
    try {
        RasterImage source;
        if (!RasterFromDib(image, &source)) return 0;
        RasterImage reduced;
        if (bits != 24 && !ReduceColours(source, bits, &reduced)) return 0;
        const RasterImage& picture = bits == 24 ? source : reduced;

        // Written beside the target and moved over it once complete, so a
        // failed write leaves an existing file as it was.
        char temp[MAX_PATH];
        if (!GetTempFileNameA(FolderOf(path).c_str(), "qvl", 0, temp)) return 0;
        if (WritePicture(temp, format, picture) && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) return 1;
        DeleteFileA(temp);
        return 0;
    } catch (...) {  // nothing may leave the library as an exception
        return 0;
    }
}
