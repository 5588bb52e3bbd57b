#include "core/picture/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// we jump back to the entry point. Warnings about damaged scan data are
// promoted to errors, since a half-grey frame is worse than a dropped one.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

bool IsHarmlessWarning(int code) {
    switch (code) {
    case JWRN_ADOBE_XFORM:      // unknown transform code: libjpeg picks a sane one
    case JWRN_JFIF_MAJOR:       // newer JFIF revision
    case JWRN_BOGUS_ICC:        // ICC profile is not used
    case JWRN_EXTRANEOUS_DATA:  // padding some cameras put between markers
        return true;
    default:
        return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && !IsHarmlessWarning(cinfo->err->msg_code)) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager* err) {
    jpeg_std_error(&err->base);
    err->base.error_exit = ErrorExit;
    err->base.emit_message = EmitMessage;
    err->base.output_message = OutputMessage;
}

// libjpeg takes the source length as unsigned long (32 bits on Windows).
bool SourceSizeFits(size_t size) { return size > 0 && size <= 0x7fffffffu; }

// Every 8 x 8 block of a picture costs its scans at least a bit (one bit per
// block would give 512 pixels per byte), so data of `size` bytes holds at
// most this many pixels per byte: a stated size beyond that is damage or a
// trap, refused before anything is allocated for it.
constexpr uint64_t kMaxPixelsPerByte = 4096;

bool SizeFitsData(long width, long height, size_t size) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) / kMaxPixelsPerByte <= size;
}

// What the decoder may allocate for itself: a progressive picture keeps
// every coefficient (two bytes per sample), row buffers and tables come on
// top. A larger request fails as corrupt data instead of being allocated.
// A progressive picture is refined by its scans, each costing a pass over
// the whole picture: a few bytes per scan would otherwise buy unbounded
// time. Encoders write about ten.
constexpr int kMaxScans = 500;

void LimitScans(j_common_ptr cinfo) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) ErrorExit(cinfo);
}

long DecoderMemoryCeiling(long width, long height) {
    const uint64_t ceiling = 9 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + (uint64_t{16} << 20);
    return ceiling < 0x7fffffffu ? static_cast<long>(ceiling) : 0x7fffffffL;
}

}  // namespace

bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeaderInfo* info) {
    if (!data || !SourceSizeFits(size) || !info) return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InitErrors(&err);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    if (ok) {
        info->width = static_cast<int>(cinfo.image_width);
        info->height = static_cast<int>(cinfo.image_height);
        info->components = cinfo.num_components;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

JpegDecodeResult DecodeJpegToBgr24(const uint8_t* data, size_t size, int minSide, int maxSide,
                                   JpegTargetFn makeTarget, void* context) {
    if (!data || !SourceSizeFits(size)) return JpegDecodeResult::badHeader;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InitErrors(&err);
    cinfo.err = &err.base;
    // Changed between setjmp and a possible longjmp, so kept in memory.
    volatile JpegDecodeResult failure = JpegDecodeResult::badHeader;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return failure;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecodeResult::badHeader;
    }
    const long width = static_cast<long>(cinfo.image_width);
    const long height = static_cast<long>(cinfo.image_height);
    if (width < minSide || width > maxSide || height < minSide || height > maxSide ||
        !SizeFitsData(width, height, size)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecodeResult::badSize;
    }
    cinfo.mem->max_memory_to_use = DecoderMemoryCeiling(width, height);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecodeResult::badChannels;
    }
    cinfo.out_color_space = JCS_EXT_BGR;

    JpegRowTarget target{};
    if (!makeTarget(context, static_cast<int>(width), static_cast<int>(height), &target) || !target.rows ||
        target.stride < 3 * width) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecodeResult::noTarget;
    }
    failure = JpegDecodeResult::corrupt;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        const ptrdiff_t memoryRow = target.bottomUp ? static_cast<ptrdiff_t>(height - 1 - y) : static_cast<ptrdiff_t>(y);
        JSAMPROW row = target.rows + memoryRow * target.stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return JpegDecodeResult::ok;
}

namespace {

// The output buffer lives in the caller's frame, so its value is defined
// after a jump out of libjpeg (it may have been reallocated on the way).
bool EncodeInto(unsigned char** dest, unsigned long* destSize, const uint8_t* rows, ptrdiff_t stride,
                bool bottomUp, int width, int height, int quality, JpegChroma chroma) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    InitErrors(&err);
    cinfo.err = &err.base;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, dest, destSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = chroma == JpegChroma::h4v1 ? 4 : 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        const ptrdiff_t memoryRow = bottomUp ? height - 1 - y : y;
        JSAMPROW row = const_cast<JSAMPROW>(rows + memoryRow * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool EncodeJpegFromBgr24(const uint8_t* rows, ptrdiff_t stride, bool bottomUp, int width, int height,
                         int quality, JpegChroma chroma, uint8_t** out, size_t* outSize) {
    if (!out || !outSize) return false;
    *out = nullptr;
    *outSize = 0;
    if (!rows || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        stride < 3 * static_cast<ptrdiff_t>(width))
        return false;
    unsigned char* dest = nullptr;
    unsigned long destSize = 0;
    if (!EncodeInto(&dest, &destSize, rows, stride, bottomUp, width, height, quality, chroma)) {
        free(dest);
        return false;
    }
    *out = dest;
    *outSize = destSize;
    return true;
}
