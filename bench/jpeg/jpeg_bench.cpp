// Decodes camera-sized JPEG files through ReadJPEGFile and prints megapixels
// per second, the first call and the steady state apart, beside a plain copy
// of the decoded bytes measured in the same run, and beside libjpeg decoding
// the same file from memory into one reused buffer (the decoder alone).
//   jpeg_bench [file.jpg ...]   (default: the two pictures next to the program)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/qvdib7.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of("\\/") + 1);
}

long long FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    return data;
}

// libjpeg alone: the file's bytes from memory, rows into a reused buffer.
double DecodeFromMemory(const std::vector<uint8_t>& file, std::vector<uint8_t>& rows) {
    const double t0 = Now();
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    rows.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = rows.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return Now() - t0;
}

bool Bench(const std::string& path) {
    const long long fileBytes = FileBytes(path);
    if (fileBytes < 0) {
        std::printf("%s: missing (the 64-bit build makes it with FFmpeg: target jpeg_bench_fixtures)\n", path.c_str());
        return false;
    }
    double t0 = Now();
    DibHandle first = ReadJPEGFile(path.c_str());
    const double firstSeconds = Now() - t0;
    if (first == nullptr) {
        std::printf("%s: not decoded\n", path.c_str());
        return false;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(first));
    const int width = header->biWidth, height = header->biHeight;
    const size_t rowBytes = (static_cast<size_t>(width) * header->biBitCount + 31) / 32 * 4;
    const size_t decodedBytes = rowBytes * height;
    const uint8_t* decoded = FindDIBBits(header);
    const double megapixels = width * static_cast<double>(height) / 1e6;

    // The physical reference: the decoded bytes copied into a fresh buffer
    // (pages touched for the first time) and again into the same buffer.
    std::vector<uint8_t> copy;
    t0 = Now();
    copy.resize(decodedBytes);
    std::memcpy(copy.data(), decoded, decodedBytes);
    const double copyFresh = Now() - t0;
    const int copies = 20;
    t0 = Now();
    for (int i = 0; i < copies; ++i) std::memcpy(copy.data(), decoded, decodedBytes);
    const double copySteady = (Now() - t0) / copies;
    GlobalUnlock(first);
    DestroyDIB(first);

    const int runs = megapixels > 6 ? 5 : 10;
    double steady = 0;
    for (int i = 0; i < runs; ++i) {
        t0 = Now();
        DibHandle dib = ReadJPEGFile(path.c_str());
        steady += Now() - t0;
        if (dib == nullptr) return false;
        DestroyDIB(dib);
    }
    steady /= runs;

    const std::vector<uint8_t> file = ReadAll(path);
    std::vector<uint8_t> rows;
    DecodeFromMemory(file, rows);  // the buffer's pages touched once
    double alone = 0;
    for (int i = 0; i < runs; ++i) alone += DecodeFromMemory(file, rows);
    alone /= runs;

    std::printf("%s: %dx%d (%.2f MP), %.2f bits a pixel\n", path.c_str(), width, height, megapixels,
                fileBytes * 8.0 / (megapixels * 1e6));
    std::printf("  ReadJPEGFile, first call     %8.1f ms  %7.1f MP/s\n", firstSeconds * 1e3, megapixels / firstSeconds);
    std::printf("  ReadJPEGFile, steady (%2d)    %8.1f ms  %7.1f MP/s\n", runs, steady * 1e3, megapixels / steady);
    std::printf("  libjpeg alone, steady (%2d)   %8.1f ms  %7.1f MP/s\n", runs, alone * 1e3, megapixels / alone);
    std::printf("  memcpy %.1f MB, fresh buffer %8.1f ms  %7.1f MP/s\n", decodedBytes / 1e6, copyFresh * 1e3,
                megapixels / copyFresh);
    std::printf("  memcpy %.1f MB, same buffer  %8.1f ms  %7.1f MP/s\n", decodedBytes / 1e6, copySteady * 1e3,
                megapixels / copySteady);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(argv[i]);
    if (files.empty()) {
        const std::string folder = ProgramFolder();
        files = {folder + "jpeg_bench_2048x1536.jpg", folder + "jpeg_bench_4000x3000.jpg"};
    }
    bool ok = true;
    for (const std::string& f : files) ok = Bench(f) && ok;
    return ok ? 0 : 1;
}
