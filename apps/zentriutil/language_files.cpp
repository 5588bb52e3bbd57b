#include "apps/zentriutil/language_files.h"

#include <cstring>

#include "imagelib/byte_reader.h"

size_t CutLineEnd(char* text) {
    if (!text) return 0;
    const size_t length = std::strlen(text);
    text[std::strcspn(text, "\r\n")] = '\0';
    return length;
}

bool LanguageFolderNameAccepted(const std::string& name) {
    if (name.empty() || name.size() >= kLanguageNameChars) return false;
    if (name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::strchr("\\/:*?\"<>|", c)) return false;
    }
    // A name of only blanks and dots would name the folder itself on
    // Windows, which drops trailing blanks and dots.
    return name.back() != ' ' && name.back() != '.';
}

std::vector<std::string> ParseLanguageList(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    if (!data) return names;
    if (size > kLanguageListMaxBytes) size = kLanguageListMaxBytes;
    size_t start = 0;
    // A list saved by an editor that marks UTF-8.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) start = 3;
    while (start < size && names.size() < static_cast<size_t>(kLanguageEntryCount)) {
        size_t end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n' && data[end] != 0) ++end;
        const size_t length = end - start;
        if (length > 0 && length <= kLanguageLineChars) {
            std::string name(reinterpret_cast<const char*>(data + start), length);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
            if (LanguageFolderNameAccepted(name)) names.push_back(name);
        }
        // A zero byte ends the text as the text reader would.
        if (end < size && data[end] == 0) break;
        start = end + 1;
    }
    return names;
}

bool LanguagePictureValid(const uint8_t* data, size_t size) {
    const ByteReader r(data, size);
    if (!r.Has(0, kLanguagePixelOffset)) return false;
    const uint32_t headerSize = r.DWordLE(0);
    const int32_t width = r.IntLE(4);
    const int32_t height = r.IntLE(8);
    const uint16_t planes = r.WordLE(12);
    const uint16_t bits = r.WordLE(14);
    const uint32_t compression = r.DWordLE(16);
    const uint32_t imageSize = r.DWordLE(20);
    const uint32_t colorsUsed = r.DWordLE(32);
    const uint32_t colorsImportant = r.DWordLE(36);
    if (headerSize != kLanguageHeaderBytes || width != kLanguagePictureWidth || height != kLanguagePictureHeight)
        return false;
    if (planes != 1 || bits != 8 || compression != 0) return false;
    if (imageSize != 0 && imageSize != kLanguageRowBytes * kLanguagePictureHeight) return false;
    // The pixels follow 256 colour entries, so the header must use them all.
    if (colorsUsed != 0 && colorsUsed != 256) return false;
    return colorsImportant <= 256;
}
