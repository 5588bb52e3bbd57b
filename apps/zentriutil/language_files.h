// The language folders of the program folder: "Language.lst" names one
// folder per line; each folder holds the language libraries (".r" files)
// of every module and "Language.di", the 250 x 40 pixel, 8-bit picture
// that stands for the language in the list (a BITMAPINFOHEADER, 256
// colours, then bottom-up rows of 252 bytes, no file header). Both files
// can be edited by anyone, so everything is checked before use. Parsers on
// byte spans, no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kLanguageEntryCount = 60;       // languages listed at most
constexpr size_t kLanguageNameChars = 40;     // folder name with its terminator
constexpr size_t kLanguageLineChars = 59;     // longest line read from the list
constexpr size_t kLanguageListMaxBytes = 64 * 1024;

constexpr int kLanguagePictureWidth = 250;
constexpr int kLanguagePictureHeight = 40;
constexpr size_t kLanguageHeaderBytes = 40;
constexpr size_t kLanguageColorBytes = 1024;
constexpr size_t kLanguagePixelOffset = kLanguageHeaderBytes + kLanguageColorBytes;  // 1064
constexpr size_t kLanguageRowBytes = 252;
constexpr size_t kLanguagePictureBytes = kLanguagePixelOffset + kLanguageRowBytes * kLanguagePictureHeight;
static_assert(kLanguagePictureBytes == 11144, "Language.di is 11144 bytes");

// Cuts the text at its first CR or LF; returns the length it had before.
size_t CutLineEnd(char* text);

// Whether a listed name may name a folder of the program folder: 1 to 39
// characters, none of them a control character, a path separator, a drive
// colon, a wildcard or a quote, and neither "." nor "..".
bool LanguageFolderNameAccepted(const std::string& name);

// The folder names of "Language.lst", in order: lines end at CR or LF (the
// last one may lack its end; a UTF-8 mark at the start and blanks at a
// line's end are dropped); empty lines, lines longer than 59 characters
// and names that are not accepted are skipped; at most 60 names. A list
// longer than kLanguageListMaxBytes is read up to that size.
std::vector<std::string> ParseLanguageList(const uint8_t* data, size_t size);

// Whether the bytes of a "Language.di" can be shown: at least the header
// and colour table, and a header that describes exactly the 250 x 40,
// 8-bit, uncompressed, bottom-up picture with at most 256 colours. Shorter
// pixel data is taken as padded with zero bytes.
bool LanguagePictureValid(const uint8_t* data, size_t size);
