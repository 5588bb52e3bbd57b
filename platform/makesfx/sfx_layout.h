// The self-extractor's layout: the extractor program, then the zip archive,
// then its settings, then a fixed trailer that says where both lie. Plain
// bytes, no file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sfx {

constexpr char kTrailerMagic[8] = {'Z', 'S', 'F', 'X', 'T', 'A', 'I', 'L'};
constexpr uint32_t kTrailerVersion = 1;
// Settings larger than this are refused (the trailer is outside input).
constexpr uint32_t kMaxSettings = 1u << 20;

#pragma pack(push, 1)
struct Trailer {
    char magic[8];
    uint64_t zipOffset;
    uint64_t zipSize;
    uint64_t settingsOffset;
    uint32_t settingsSize;
    uint32_t version;
};
#pragma pack(pop)
static_assert(sizeof(Trailer) == 40, "trailer layout");
static_assert(offsetof(Trailer, zipOffset) == 8 && offsetof(Trailer, settingsOffset) == 24 &&
              offsetof(Trailer, settingsSize) == 32, "trailer layout");

// The settings the extractor honours, keyed by option name ("exec",
// "title", "intro", "website", "defaultpath", "overwrite", "autoextract").
using Settings = std::map<std::string, std::string>;

// Name and value pairs, each text ending in a zero byte.
std::vector<uint8_t> EncodeSettings(const Settings& settings);
bool DecodeSettings(const uint8_t* bytes, size_t size, Settings* out);

std::vector<uint8_t> EncodeTrailer(const Trailer& t);
// Reads the trailer from a file's last 40 bytes; checks that the archive
// and the settings lie inside the file before the trailer.
bool DecodeTrailer(const uint8_t* bytes, size_t size, uint64_t fileSize, Trailer* out);

// "$targetdir$" (any case) in a path replaced by folder.
std::string ExpandTargetDir(const std::string& path, const std::string& folder);

}  // namespace sfx
