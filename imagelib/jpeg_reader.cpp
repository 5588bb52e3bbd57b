// JPEG files into DibHandles through libjpeg's decompressor.
//
// libjpeg reports fatal errors through its error manager's error_exit, which
// must not return: ours long-jumps back into ReadJPEGFile, which then releases
// everything the call acquired. Between setjmp and a possible longjmp the
// function keeps no object with a destructor, and the variables it changes
// after setjmp are volatile.
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "imagelib/dib_block.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

using namespace qvdib;

namespace {

struct JpegErrorManager {
    jpeg_error_mgr standard;  // first: libjpeg sees only this part
    jmp_buf recovery;
    void (*standardEmit)(j_common_ptr, int);
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    // The text is made (as the standard manager would) but not shown.
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->recovery, 1);
}

// A file that ends early is only a warning to libjpeg, which pads the picture
// with grey and goes on; here it fails like any other bad input. Other
// warnings (recoverable corruption) take the standard path.
void JpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
    reinterpret_cast<JpegErrorManager*>(info->err)->standardEmit(info, level);
}

// A generous bound on the pixels a file can describe per byte (one bit
// per block would give 512).
constexpr uint64_t kMaxPixelsPerFileByte = 4096;

// What the decoder may allocate beyond the image: its coefficient buffers
// (two bytes per sample and component for a progressive file, about twice
// a 24-bit image), row buffers and tables. A whole-picture buffer larger
// than this fails with an error instead of being allocated.
uint64_t DecoderMemoryCeiling(uint64_t imageBytes) {
    const uint64_t ceiling = 3 * imageBytes + (uint64_t{16} << 20);
    const uint64_t limit = static_cast<uint64_t>(LONG_MAX);
    return ceiling < limit ? ceiling : limit;
}

void ShowOpenFailure(const char* fileName) {
    // Bounded: the path is cut rather than the buffer overrun.
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "JPEG :\nCan't open %s\n", fileName);
    MessageBoxA(GetFocus(), text, fileName, MB_OK);
}

}  // namespace

extern "C" DibHandle __stdcall ReadJPEGFile(LPCSTR fileName) {
    if (fileName == nullptr) return nullptr;
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        ShowOpenFailure(fileName);
        return nullptr;
    }
    jpeg_decompress_struct decoder;
    JpegErrorManager errors;
    DibHandle volatile dib = nullptr;
    decoder.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = JpegErrorExit;
    errors.standardEmit = errors.standard.emit_message;
    errors.standard.emit_message = JpegEmitMessage;
    if (setjmp(errors.recovery) != 0) {
        jpeg_destroy_decompress(&decoder);
        if (dib != nullptr) {
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
        std::fclose(file);
        return nullptr;
    }
    // Every 8 x 8 block of a whole picture costs its scans at least a bit,
    // so a file holds at most a few thousand pixels per byte.
    uint64_t fileBytes = 0;
    if (_fseeki64(file, 0, SEEK_END) == 0) {
        const int64_t length = _ftelli64(file);
        fileBytes = length > 0 ? static_cast<uint64_t>(length) : 0;
    }
    std::rewind(file);
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    // The header states a size that a few hundred bytes of file can claim:
    // a picture that no image may hold is refused before the decoder
    // allocates anything for it, and the decoder's own memory (a
    // progressive file keeps every coefficient of the picture) is held to a
    // ceiling in proportion to the image it fills.
    jpeg_calc_output_dimensions(&decoder);
    const uint64_t imageBytes =
        PackedDibBytes(decoder.output_width, decoder.output_height, decoder.out_color_components == 1 ? 8 : 24);
    const uint64_t pixels = uint64_t{decoder.output_width} * decoder.output_height;
    if (decoder.output_width == 0 || decoder.output_height == 0 || imageBytes == 0 ||
        pixels / kMaxPixelsPerFileByte > fileBytes) {
        jpeg_destroy_decompress(&decoder);
        std::fclose(file);
        return nullptr;
    }
    decoder.mem->max_memory_to_use = static_cast<long>(DecoderMemoryCeiling(imageBytes));
    jpeg_start_decompress(&decoder);

    // Grey or colour only: CMYK and other outputs give no image.
    const int components = decoder.output_components;
    const int bits = components == 1 ? 8 : 24;
    if (components == 1 || components == 3) dib = NewDib(decoder.output_width, decoder.output_height, bits);
    auto* block = dib != nullptr ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
    if (block == nullptr) {
        jpeg_destroy_decompress(&decoder);
        if (dib != nullptr) GlobalFree(dib);
        std::fclose(file);
        return nullptr;
    }
    uint8_t* bits0 = block + kInfoHeaderSize;
    if (components == 1) {
        for (int i = 0; i < 256; ++i) {
            uint8_t* e = bits0 + 4 * i;
            e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
        }
        bits0 += 256 * 4;
    }
    const size_t rowBytes = static_cast<size_t>(DIBRowBytes(bits, decoder.output_width));
    // The first scan line is the top of the picture: the last row in memory.
    uint8_t* row = bits0 + rowBytes * (decoder.output_height - 1);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW line = row;
        jpeg_read_scanlines(&decoder, &line, 1);
        if (components == 3) {
            uint8_t* p = row;
            for (JDIMENSION x = 0; x < decoder.output_width; ++x, p += 3) {
                const uint8_t red = p[0];
                p[0] = p[2];
                p[2] = red;
            }
        }
        row -= rowBytes;
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::fclose(file);
    GlobalUnlock(dib);
    return dib;
}
