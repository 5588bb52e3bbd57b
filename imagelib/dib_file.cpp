// BMP files: reading into a DibHandle and writing one out.
#include <cstring>
#include <string>

#include "imagelib/bmp_format.h"
#include "imagelib/dib_block.h"

using namespace qvdib;

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const bool closed = h_ == INVALID_HANDLE_VALUE || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

constexpr DWORD kIoChunk = 1u << 24;

// True only when all `bytes` arrived.
bool ReadAll(HANDLE file, uint8_t* to, uint64_t bytes) {
    while (bytes > 0) {
        const DWORD want = bytes < kIoChunk ? static_cast<DWORD>(bytes) : kIoChunk;
        DWORD got = 0;
        if (!ReadFile(file, to, want, &got, nullptr) || got == 0) return false;
        to += got;
        bytes -= got;
    }
    return true;
}

bool WriteAll(HANDLE file, const uint8_t* from, uint64_t bytes) {
    while (bytes > 0) {
        const DWORD want = bytes < kIoChunk ? static_cast<DWORD>(bytes) : kIoChunk;
        DWORD put = 0;
        if (!WriteFile(file, from, want, &put, nullptr) || put == 0) return false;
        from += put;
        bytes -= put;
    }
    return true;
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// The folder a path names its file in ("." for a bare name).
std::string FolderOf(const char* path) {
    const std::string p(path);
    const size_t slash = p.find_last_of("\\/");
    if (slash == std::string::npos) return p.size() >= 2 && p[1] == ':' ? p.substr(0, 2) : ".";
    if (slash == 0 || (slash == 2 && p[1] == ':')) return p.substr(0, slash + 1);
    return p.substr(0, slash);
}

}  // namespace

extern "C" {

DibHandle __stdcall OpenDIB(LPCSTR fileName) {
    if (fileName == nullptr) return nullptr;
    FileHandle file(CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.ok() || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return nullptr;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    uint8_t head[kBmpHeadBytes];
    const size_t headSize = fileSize < sizeof head ? static_cast<size_t>(fileSize) : sizeof head;
    BmpLayout layout;
    if (!ReadAll(file.get(), head, headSize) || !ParseBmpLayout(head, headSize, fileSize, &layout))
        return nullptr;
    HGLOBAL dib = AllocDibBlock(layout.BlockBytes());
    auto* block = dib != nullptr ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
    if (block == nullptr) {
        if (dib != nullptr) GlobalFree(dib);
        return nullptr;
    }
    WriteBmpHeaderBlock(head, layout, block);
    uint8_t* pixels = block + (layout.BlockBytes() - layout.pixelBytes);
    const bool ok = SeekTo(file.get(), layout.pixelOffset) && ReadAll(file.get(), pixels, layout.pixelBytes);
    GlobalUnlock(dib);
    if (!ok) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

int __stdcall WriteDIB(LPCSTR fileName, DibHandle dib) {
    if (fileName == nullptr) return 0;
    LockedDib d(dib);
    if (!d.ok()) return 0;
    const BmpFileHeader head = MakeBmpFileHeader(d.block(), d.size());
    // The file is written under a temporary name beside it and takes its name
    // only when complete: a failed write leaves no partial file and keeps an
    // older file of that name.
    char temp[MAX_PATH];
    if (GetTempFileNameA(FolderOf(fileName).c_str(), "dib", 0, temp) == 0) return 0;
    FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    bool ok = file.ok() && WriteAll(file.get(), reinterpret_cast<const uint8_t*>(&head), sizeof head) &&
              WriteAll(file.get(), d.block(), d.size());
    ok = file.Close() && ok;
    ok = ok && MoveFileExA(temp, fileName, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) DeleteFileA(temp);
    return ok ? 1 : 0;
}

int __stdcall WriteDIBEx(LPCSTR fileName, DibHandle dib, WORD bitsPerPixel, DWORD compression) {
    DWORD ownCompression;
    WORD ownBits;
    {
        LockedDib d(dib);
        if (!d.ok()) return 0;
        ownBits = d.layout().bitCount;
        ownCompression = d.layout().compression;
    }
    if ((bitsPerPixel == ownBits && compression == ownCompression) || (bitsPerPixel == 0 && compression == 0))
        return WriteDIB(fileName, dib);
    DibHandle copy = CopyDIB(dib);
    if (copy == nullptr) return 0;
    WaitCursor wait;
    DibHandle converted = ChangeDIBFormat(copy, bitsPerPixel, compression);
    if (converted == nullptr) {
        GlobalFree(copy);
        return 0;
    }
    const int written = WriteDIB(fileName, converted);
    GlobalFree(converted);
    return written;
}

}  // extern "C"
