/*
 * Supplies picture-test helpers: whole-file reading and writing, JPEG decoding and encoding
 * through libjpeg with errors turned into a false return, conversion between top-down BgrImage
 * pixels and bottom-up 24- or 32-bit DIBs in global memory, a synthetic scene to encode, and a
 * per-byte image comparison. Decoded, synthesized and DIB-read images all hold tightly packed B,
 * G, R bytes, row 0 at the top, so their results can be compared directly.
 */
#include "tests/picture_test_support.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// Reads in 64 KB chunks until fread returns 0; a missing file gives an empty result, just as an
// empty file does.
Bytes ReadWholeFile(const std::string& path) {
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// A relative path, so fixtures are looked up below the current directory.
Bytes ReadFixture(const std::string& name) {
    return ReadWholeFile("fixtures\\picture\\" + name);
}

bool WriteWholeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector skips fwrite and leaves an empty file; fclose is checked too, since buffered
    // data may fail to write only at close.
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

namespace {

// base must stay the first member, because JumpOut casts the jpeg_error_mgr pointer libjpeg holds
// back to JumpError.
struct JumpError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's error_exit, so a fatal error returns to the setjmp in DecodeInto or
// EncodeInto instead of ending the process.
void JumpOut(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1);
}

bool DecodeInto(const Bytes* jpeg, BgrImage* out, Bytes* rows) {
    jpeg_decompress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JumpOut;
    // setjmp returns nonzero only after JumpOut, and the struct is destroyed before failing.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg->data(), static_cast<unsigned long>(jpeg->size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    // rows holds output_components bytes per pixel with no row padding, so scanline y starts at y
    // * width * comps.
    rows->assign(static_cast<size_t>(out->width) * out->height * comps, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows->data() + static_cast<size_t>(cinfo.output_scanline) * out->width * comps;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
    for (size_t i = 0; i < static_cast<size_t>(out->width) * out->height; ++i) {
        // Grey output is copied into all three channels; three-component output is taken as R, G,
        // B and reversed into B, G, R.
        if (comps == 1) {
            out->pixels[3 * i] = out->pixels[3 * i + 1] = out->pixels[3 * i + 2] = (*rows)[i];
        } else {
            out->pixels[3 * i] = (*rows)[3 * i + 2];
            out->pixels[3 * i + 1] = (*rows)[3 * i + 1];
            out->pixels[3 * i + 2] = (*rows)[3 * i];
        }
    }
    return true;
}

}  // namespace

bool ReferenceDecode(const Bytes& jpeg, BgrImage* out) {
    Bytes rows;
    return DecodeInto(&jpeg, out, &rows);
}

bool DibToBgr(HGLOBAL dib, BgrImage* out) {
    if (!dib) return false;
    const SIZE_T size = GlobalSize(dib);
    auto* block = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!block) return false;
    BITMAPINFOHEADER h;
    memcpy(&h, block, sizeof(h));
    const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) & ~static_cast<size_t>(3);
    // Accepts only a 40-byte header, 24-bit BI_RGB, positive (bottom-up) sizes, no colour table
    // and a block large enough; a width of 10 gives a 32-byte stride, so height 5 needs 40 + 160 =
    // 200 bytes.
    const bool ok = h.biSize == 40 && h.biBitCount == 24 && h.biCompression == BI_RGB && h.biWidth > 0 &&
                    h.biHeight > 0 && h.biClrUsed == 0 && 40 + stride * h.biHeight <= size;
    if (ok) {
        out->width = h.biWidth;
        out->height = h.biHeight;
        out->pixels.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
        for (int y = 0; y < out->height; ++y) {
            // Row y of the image comes from stored row height - 1 - y, since DIB rows run
            // bottom-up.
            const uint8_t* row = block + 40 + stride * (out->height - 1 - y);
            memcpy(&out->pixels[static_cast<size_t>(y) * out->width * 3], row, static_cast<size_t>(out->width) * 3);
        }
    }
    // Unlocks on both the accepted and the rejected path.
    GlobalUnlock(dib);
    return ok;
}

HGLOBAL BgrToDib(const BgrImage& image, int bits) {
    // Only 3 bytes per pixel are copied; with bits 32 the fourth byte stays zero from
    // GMEM_ZEROINIT, and zeroing also leaves biCompression as BI_RGB. Width 10 at 32 bits gives a
    // 40-byte stride.
    const int bytes = bits / 8;
    const size_t stride = (static_cast<size_t>(image.width) * bytes + 3) & ~static_cast<size_t>(3);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * image.height);
    if (!dib) return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = image.width;
    h.biHeight = image.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    memcpy(block, &h, sizeof(h));
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = block + 40 + stride * (image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) memcpy(row + x * bytes, image.Pixel(x, y), 3);
    }
    GlobalUnlock(dib);
    return dib;
}

BgrImage MakeScene(int width, int height) {
    BgrImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            // Blue is a sine wave over both axes, green rises from top to bottom and red from left
            // to right, all within a byte: 127 ± 120 stays in 7..247.
            p[0] = static_cast<uint8_t>(127 + 120 * std::sin(6.0 * fx + 2.0 * fy));
            p[1] = static_cast<uint8_t>(255 * fy);
            p[2] = static_cast<uint8_t>(255 * fx);
            // Halves green on alternate 16 x 16 squares, giving sharp edges next to smooth
            // gradients.
            if ((x / 16 + y / 16) % 2 == 0) p[1] = static_cast<uint8_t>(p[1] / 2);
        }
    return image;
}

namespace {

// jpeg_mem_dest makes libjpeg allocate *dest, which MakeJpeg frees.
bool EncodeInto(unsigned char** dest, unsigned long* size, const BgrImage* image, const JpegMakeOptions* o) {
    jpeg_compress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JumpOut;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, dest, size);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    cinfo.input_components = 3;
    // JCS_EXT_BGR lets BgrImage rows be fed in unchanged.
    cinfo.in_color_space = JCS_EXT_BGR;
    // jpeg_set_defaults comes before the colour space, quality and restart settings, since it
    // would reset them.
    jpeg_set_defaults(&cinfo);
    if (o->grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, o->quality, TRUE);
    cinfo.restart_in_rows = o->restartRows;
    cinfo.restart_interval = static_cast<unsigned int>(o->restartBlocks);
    if (o->progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image->Pixel(0, static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

Bytes MakeJpeg(const BgrImage& image, const JpegMakeOptions& options) {
    unsigned char* dest = nullptr;
    unsigned long size = 0;
    Bytes bytes;
    if (EncodeInto(&dest, &size, &image, &options)) bytes.assign(dest, dest + size);
    // Freed whether or not encoding succeeded; free accepts a null pointer.
    free(dest);
    return bytes;
}

ImageDifference Compare(const BgrImage& a, const BgrImage& b) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        // 256 is more than any byte difference can be, so images of different size fail every
        // tolerance.
        d.max = 256;
        d.mean = 256;
        return d;
    }
    uint64_t sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const int diff = std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
        sum += static_cast<uint64_t>(diff);
        if (diff > d.max) d.max = diff;
    }
    // The mean is taken per channel byte: two pixels with differences 3,0,0 and 0,0,3 give 6 / 6 =
    // 1.0.
    d.mean = a.pixels.empty() ? 0 : static_cast<double>(sum) / static_cast<double>(a.pixels.size());
    return d;
}

