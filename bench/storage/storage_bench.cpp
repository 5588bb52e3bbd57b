// Backup copy speed.
//
//   storage_bench [megabytes [sparse]]
//
// A file of real bytes (1,000 MB by default) is copied with CopyLargeFile,
// the backup's copy (1,000,000-byte pieces, a temporary name renamed at the
// end), and with the operating system's CopyFileA, in turns, best of two
// each. With sparse = 1 a copy of a sparse file over 4 GB is timed once too
// (its holes read as zeros and are written out whole: about half a minute
// here). The page cache holds the source after
// the first pass, so the figures compare the copies' own costs.
// Files go to a folder of their own under the temporary folder and are
// removed afterwards.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/storage/storage.h"
#include "tests/support/temp_folder.h"

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

bool WriteRealFile(const std::string& path, int64_t megabytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<unsigned char> piece(1 << 20);
    bool ok = true;
    for (int64_t m = 0; m < megabytes && ok; ++m) {
        for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<unsigned char>((i * 2654435761u + m) >> 11);
        DWORD written = 0;
        ok = WriteFile(h, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) && written == piece.size();
    }
    CloseHandle(h);
    return ok;
}

bool WriteSparseFile(const std::string& path, int64_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

void Row(const char* name, double bytes, double seconds, bool ok) {
    std::printf("  %-40s %10.3f s %10.0f MB/s%s\n", name, seconds, bytes / seconds / 1e6, ok ? "" : "  (failed!)");
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const zentri_test::TempFolder folder;
    const std::string source = folder.File("source.Z360");
    const std::string copy = folder.File("copy.Z360");
    const double w0 = Seconds();
    if (!WriteRealFile(source, megabytes)) {
        std::printf("the source could not be written\n");
        return 1;
    }
    const double bytes = double(megabytes) * (1 << 20);
    std::printf("Copy of a %.2f GB file (written in %.1f s)\n", bytes / 1e9, Seconds() - w0);
    double large = 1e9, plain = 1e9;
    bool largeOk = true, plainOk = true;
    for (int run = 0; run < 2; ++run) {
        DeleteFileA(copy.c_str());
        double t0 = Seconds();
        largeOk = CopyLargeFile(nullptr, source.c_str(), copy.c_str()) == 1 && largeOk;
        large = std::min(large, Seconds() - t0);
        DeleteFileA(copy.c_str());
        t0 = Seconds();
        plainOk = CopyFileA(source.c_str(), copy.c_str(), FALSE) && plainOk;
        plain = std::min(plain, Seconds() - t0);
    }
    Row("CopyLargeFile (best of 2)", bytes, large, largeOk);
    Row("reference: CopyFileA (best of 2)", bytes, plain, plainOk);
    DeleteFileA(copy.c_str());
    DeleteFileA(source.c_str());

    // Over 4 GB: only the size is sparse in the source; the copy is whole.
    const int64_t sparse = (int64_t(1) << 32) + 12345;
    if (argc > 2 && std::atoi(argv[2]) != 0) {
        if (WriteSparseFile(source, sparse)) {
            const double t0 = Seconds();
            const bool ok = CopyLargeFile(nullptr, source.c_str(), copy.c_str()) == 1;
            Row("CopyLargeFile, sparse 4.29 GB source", double(sparse), Seconds() - t0, ok);
        }
    }
    return 0;
}
