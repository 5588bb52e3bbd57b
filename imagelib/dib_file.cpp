// BMP files: reading into a DibHandle and writing one out.
#include <cstring>
#include <string>

#include "imagelib/bmp_format.h"
#include "imagelib/dib_block.h"
#include "core/storage/whole_file.h"

using namespace qvdib;

namespace {

// Reads are split into pieces of at most 1 << 24 bytes so that a 64-bit byte count always fits the
// 32-bit count that ReadFile takes.
constexpr DWORD kIoChunk = 1u << 24;

// True only when all `bytes` arrived.
bool ReadAll(HANDLE file, uint8_t* to, uint64_t bytes) {
    while (bytes > 0) {
        const DWORD want = bytes < kIoChunk ? static_cast<DWORD>(bytes) : kIoChunk;
        DWORD got = 0;
        // A read that succeeds with 0 bytes means the end of the file came first; returning false
        // here stops the loop from running forever on a short file.
        if (!ReadFile(file, to, want, &got, nullptr) || got == 0) return false;
        to += got;
        bytes -= got;
    }
    return true;
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

extern "C" {

DibHandle __stdcall OpenDIB(LPCSTR fileName) {
    if (fileName == nullptr) return nullptr;
    FileHandle file(CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    // A failed open, a failed size query or a negative size all give nullptr before anything is
    // allocated.
    if (!file.ok() || !GetFileSizeEx(file.h, &size) || size.QuadPart < 0) return nullptr;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    uint8_t head[kBmpHeadBytes];
    // A file shorter than the header buffer is read only as far as it goes; ParseBmpLayout gets
    // this true count and the file size to judge it by.
    const size_t headSize = fileSize < sizeof head ? static_cast<size_t>(fileSize) : sizeof head;
    BmpLayout layout;
    if (!ReadAll(file.h, head, headSize) || !ParseBmpLayout(head, headSize, fileSize, &layout))
        return nullptr;
    HGLOBAL dib = AllocDibBlock(layout.BlockBytes());
    auto* block = dib != nullptr ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
    if (block == nullptr) {
        if (dib != nullptr) GlobalFree(dib);
        return nullptr;
    }
    WriteBmpHeaderBlock(head, layout, block);
    // The pixels fill the end of the block, so BlockBytes() minus pixelBytes is the length of the
    // header and table that WriteBmpHeaderBlock put in front of them.
    uint8_t* pixels = block + (layout.BlockBytes() - layout.pixelBytes);
    // The pixels are read from the offset the file's own header gives, not from the end of the
    // part already read.
    const bool ok = SeekTo(file.h, layout.pixelOffset) && ReadAll(file.h, pixels, layout.pixelBytes);
    // The block is unlocked on both paths, so the handle is returned unlocked or freed unlocked.
    GlobalUnlock(dib);
    if (!ok) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

// The file is written beside its name and takes it only when whole: a
// failed write leaves no partial file and keeps an older file of that name.
int __stdcall WriteDIB(LPCSTR fileName, DibHandle dib) {
    DWORD error = ERROR_INVALID_PARAMETER;
    if (fileName != nullptr) {
        LockedDib d(dib);
        if (d.ok()) {
            const BmpFileHeader head = MakeBmpFileHeader(d.block(), d.size());
            WholeFileWriter out;
            out.Begin(fileName);
            out.Write(&head, sizeof head);
            out.Write(d.block(), d.size());
            error = out.Finish(WholeFilePlace::kReplace);
        }
    }
    // What the system said of a failure, for the caller to tell.
    SetLastError(error);
    // Returns 1 only when Finish reported 0; any other code is left in the thread's last error.
    return error ? 0 : 1;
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
    // A request for the image's own format, or 0 bits with compression 0, writes the image as it
    // is, with no copy or conversion.
    if ((bitsPerPixel == ownBits && compression == ownCompression) || (bitsPerPixel == 0 && compression == 0))
        return WriteDIB(fileName, dib);
    // ChangeDIBFormat frees its input on success, so a copy is converted and the caller's image
    // stays as it was.
    DibHandle copy = CopyDIB(dib);
    if (copy == nullptr) return 0;
    WaitCursor wait;
    DibHandle converted = ChangeDIBFormat(copy, bitsPerPixel, compression);
    if (converted == nullptr) {
        // On failure the conversion leaves its input alone, so the copy is still this routine's to
        // free.
        GlobalFree(copy);
        return 0;
    }
    const int written = WriteDIB(fileName, converted);
    // GlobalFree may change the last error, so WriteDIB's code is saved before the free and put
    // back after it.
    const DWORD error = GetLastError();
    GlobalFree(converted);
    SetLastError(error);
    return written;
}

}  // extern "C"
