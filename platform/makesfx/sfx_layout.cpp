/*
 * Turns the self-extractor's settings and trailer into bytes and back, and expands the
 * target-folder token in a path. Settings are stored as zero-ended text pairs. DecodeTrailer reads
 * the 40 trailer bytes at fixed little-endian offsets and accepts them only when the archive and
 * then the settings lie before the trailer, in that order.
 */
#include "platform/makesfx/sfx_layout.h"

#include <cctype>
#include <cstring>

#include "imagelib/byte_reader.h"

namespace sfx {

std::vector<uint8_t> EncodeSettings(const Settings& settings) {
    std::vector<uint8_t> out;
    // Pairs come out in the map's sorted key order, not the order they were set.
    for (const auto& [name, value] : settings) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.insert(out.end(), value.begin(), value.end());
        out.push_back(0);
    }
    return out;
}

bool DecodeSettings(const uint8_t* bytes, size_t size, Settings* out) {
    out->clear();
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) continue;
        texts.emplace_back(reinterpret_cast<const char*>(bytes) + start, i - start);
        start = i + 1;
    }
    // Bytes after the last zero, or a name without its value, refuse the whole block. An empty
    // block yields an empty map, a value may be empty ("a\0\0"), and a name given twice keeps its
    // later value.
    if (start != size || texts.size() % 2 != 0) return false;
    for (size_t i = 0; i < texts.size(); i += 2) (*out)[texts[i]] = texts[i + 1];
    return true;
}

std::vector<uint8_t> EncodeTrailer(const Trailer& t) {
    std::vector<uint8_t> out(sizeof t);
    std::memcpy(out.data(), &t, sizeof t);  // both ends are little-endian Windows
    return out;
}

bool DecodeTrailer(const uint8_t* bytes, size_t size, uint64_t fileSize, Trailer* out) {
    const ByteReader r(bytes, size);
    if (size != sizeof(Trailer) || fileSize < sizeof(Trailer)) return false;
    if (std::memcmp(bytes, kTrailerMagic, sizeof kTrailerMagic) != 0) return false;
    Trailer t;
    std::memcpy(t.magic, bytes, sizeof t.magic);
    t.zipOffset = r.DWordLE(8) | static_cast<uint64_t>(r.DWordLE(12)) << 32;
    t.zipSize = r.DWordLE(16) | static_cast<uint64_t>(r.DWordLE(20)) << 32;
    t.settingsOffset = r.DWordLE(24) | static_cast<uint64_t>(r.DWordLE(28)) << 32;
    t.settingsSize = r.DWordLE(32);
    t.version = r.DWordLE(36);
    // limit is where the trailer starts. The checks below subtract rather than add, so large
    // offsets cannot wrap. With a 1000-byte file, limit is 960: an archive at 500 of 400 bytes
    // ends at 900, and settings at 900 may hold 60 bytes but not 61.
    const uint64_t limit = fileSize - sizeof(Trailer);
    if (t.version != kTrailerVersion || t.settingsSize > kMaxSettings) return false;
    if (t.zipOffset > limit || t.zipSize > limit - t.zipOffset) return false;
    if (t.settingsOffset < t.zipOffset + t.zipSize || t.settingsOffset > limit ||
        t.settingsSize > limit - t.settingsOffset)
        return false;
    *out = t;
    return true;
}

std::string ExpandTargetDir(const std::string& path, const std::string& folder) {
    static const char kToken[] = "$targetdir$";
    const size_t tokenLength = sizeof kToken - 1;
    std::string out;
    for (size_t i = 0; i < path.size();) {
        // Only the path's characters are lowered, since kToken is already lower case; the inserted
        // folder text is not searched again.
        bool match = i + tokenLength <= path.size();
        for (size_t k = 0; match && k < tokenLength; ++k)
            match = std::tolower(static_cast<unsigned char>(path[i + k])) == kToken[k];
        if (match) {
            out += folder;
            i += tokenLength;
        } else {
            out += path[i++];
        }
    }
    return out;
}

}  // namespace sfx
