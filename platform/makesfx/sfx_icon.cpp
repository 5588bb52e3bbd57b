/*
 * Splits an ".ico" file into its images and the group record that lists them, then writes both
 * into a program file as its icon resources. ParseIconFile rebuilds the file's directory as a
 * group with ids 1..n. SetProgramIcon stores image i under icon id i+1 and the group under id 1,
 * and leaves the program unchanged unless every update succeeds.
 */
#include "platform/makesfx/sfx_icon.h"

#include <windows.h>

#include "imagelib/byte_reader.h"

namespace {

// Appends the low 16 bits, low byte first: 0x0102 gives the bytes 02 01.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

bool ParseIconFile(const uint8_t* bytes, size_t size, IconResources* out) {
    const ByteReader r(bytes, size);
    // Header: reserved 0, type 1, count; then 16 bytes per image.
    if (!r.Has(0, 6) || r.WordLE(0) != 0 || r.WordLE(2) != 1) return false;
    const size_t count = r.WordLE(4);
    if (count == 0 || !r.Has(6, count * 16)) return false;
    out->images.clear();
    out->group.clear();
    Put16(out->group, 0);
    Put16(out->group, 1);
    Put16(out->group, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        const uint32_t length = r.DWordLE(at + 8);
        const uint32_t offset = r.DWordLE(at + 12);
        const uint8_t* image = r.Span(offset, length);
        if (!image || length == 0) return false;
        out->images.emplace_back(image, image + length);
        // The group entry: the directory entry's first 12 bytes and the id.
        const uint8_t* entry = r.Span(at, 12);
        out->group.insert(out->group.end(), entry, entry + 12);
        // Each group entry is 14 bytes after the 6-byte header, so a file of two images gives a
        // group of 6 + 2 × 14 = 34 bytes.
        Put16(out->group, static_cast<uint32_t>(i + 1));
    }
    return true;
}

bool SetProgramIcon(const std::string& program, const std::vector<uint8_t>& icoBytes) {
    IconResources icon;
    if (!ParseIconFile(icoBytes.data(), icoBytes.size(), &icon)) return false;
    // FALSE keeps the program's other resources; only the ids written below are replaced or added.
    HANDLE update = BeginUpdateResourceA(program.c_str(), FALSE);
    if (!update) return false;
    const WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    bool ok = true;
    for (size_t i = 0; ok && i < icon.images.size(); ++i)
        ok = UpdateResourceA(update, MAKEINTRESOURCEA(3) /* RT_ICON */, MAKEINTRESOURCEA(i + 1), language,
                             icon.images[i].data(), static_cast<DWORD>(icon.images[i].size())) != 0;
    ok = ok && UpdateResourceA(update, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEA(1), language,
                               icon.group.data(), static_cast<DWORD>(icon.group.size())) != 0;
    // TRUE when any update failed discards every pending change, so the file is rewritten only
    // when all updates succeeded; the result is true only if that final write also worked.
    return EndUpdateResourceA(update, ok ? FALSE : TRUE) != 0 && ok;
}
