// The picture utility's language files, read from the program folder that
// anyone may edit: "Language.lst" and each language's "Language.di".
// Properties: every listed name is an accepted folder name found in the
// list's first 64 KiB, at most 60 of them, in order; the
// bytes past 64 KiB change nothing; a picture accepted has exactly the
// header the utility draws from; a line cut keeps no line end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/zentriutil/language_files.h"
#include "fuzz/support/fuzz_check.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        // The picture: the input, or the input laid over a good header so
        // that the checks after the size are reached.
        std::vector<uint8_t> bytes(data, data + size);
        if (mode & 2) {
            std::vector<uint8_t> good(kLanguagePictureBytes, 0);
            const uint8_t header[] = {40, 0, 0, 0, 250, 0, 0, 0, 40, 0, 0, 0, 1, 0, 8, 0};
            std::memcpy(good.data(), header, sizeof header);
            std::copy_n(bytes.begin(), std::min(bytes.size(), size_t{40}), good.begin());
            good.resize(kLanguagePixelOffset + (mode >> 2) * 97);
            bytes = good;
        }
        const bool valid = LanguagePictureValid(bytes.data(), bytes.size());
        if (valid) {
            const uint8_t* p = bytes.data();
            FUZZ_CHECK(bytes.size() >= kLanguagePixelOffset);
            FUZZ_CHECK(Le32(p) == 40 && Le32(p + 4) == 250 && Le32(p + 8) == 40);
            FUZZ_CHECK(Le16(p + 12) == 1 && Le16(p + 14) == 8 && Le32(p + 16) == 0);
            FUZZ_CHECK(Le32(p + 32) <= 256 && Le32(p + 36) <= 256);
            // Only the header decides: the pixels may be short or anything.
            FUZZ_CHECK(LanguagePictureValid(p, kLanguagePixelOffset));
        }
        return 0;
    }

    const std::vector<std::string> names = ParseLanguageList(data, size);
    FUZZ_CHECK(names.size() <= static_cast<size_t>(kLanguageEntryCount));
    const size_t read = std::min(size, kLanguageListMaxBytes);
    const std::string text(reinterpret_cast<const char*>(data), read);
    size_t from = 0;
    for (const std::string& name : names) {
        FUZZ_CHECK(LanguageFolderNameAccepted(name));
        FUZZ_CHECK(name.size() < kLanguageNameChars && name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        // In the list's order, each found in the bytes read.
        const size_t at = text.find(name, from);
        FUZZ_CHECK(at != std::string::npos);
        from = at + name.size();
    }
    if (size > kLanguageListMaxBytes) FUZZ_CHECK(ParseLanguageList(data, kLanguageListMaxBytes) == names);

    // The line reader's cut, on the list's first bytes as a C string.
    std::string line(reinterpret_cast<const char*>(data), std::min(size, size_t{200}));
    const size_t length = std::strlen(line.c_str());
    FUZZ_CHECK(CutLineEnd(line.data()) == length);
    FUZZ_CHECK(std::strpbrk(line.c_str(), "\r\n") == nullptr);
    FUZZ_CHECK(CutLineEnd(nullptr) == 0);
    return 0;
}
