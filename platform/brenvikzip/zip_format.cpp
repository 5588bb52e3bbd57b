/*
 * Builds and parses the binary records of the zip format and checks names for writing into a
 * Windows folder. The writers turn an Entry into little-endian bytes, setting a field to all ones
 * and moving its value into a ZIP64 extra field when it does not fit 32 bits. FindDirectory reads
 * the end records in an archive's tail to locate the central directory. ParseDirectory turns that
 * directory into Entry values and checks each against the archive's size, working only on byte
 * buffers through ByteReader. IsPlainFileName and ArchiveNamesFit reject names that Windows would
 * treat as devices, as short aliases, as invalid, or as the same file as another name.
 */
#include "platform/brenvikzip/zip_format.h"

#include <algorithm>

#include "imagelib/byte_reader.h"

namespace zipfmt {
namespace {

// The all-ones values that mark a 32-bit or 16-bit field as overflowed, with the real value held
// in a ZIP64 record.
constexpr uint32_t kAll32 = 0xFFFFFFFFu;
constexpr uint16_t kAll16 = 0xFFFFu;

// Little-endian writers: Put32(0x12345678) appends 78 56 34 12, and Put16 keeps only the low 16
// bits of its argument.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
// Reads a little-endian 64-bit value as two 32-bit halves, low half first.
uint64_t QWordLE(const ByteReader& r, size_t offset) {
    return r.DWordLE(offset) | static_cast<uint64_t>(r.DWordLE(offset + 4)) << 32;
}

// Bit 11: the name is UTF-8.
constexpr uint16_t kFlagUtf8 = 0x0800;

// Any byte of 0x80 or above sets the UTF-8 flag in both headers; pure ASCII names leave it clear.
bool NeedsUtf8Flag(const std::string& name) {
    for (unsigned char c : name)
        if (c >= 0x80) return true;
    return false;
}

}  // namespace

std::vector<uint8_t> LocalHeader(const Entry& e) {
    std::vector<uint8_t> out;
    Put32(out, kLocalSignature);
    // With localZip64 both 32-bit sizes read all ones, and a 20-byte extra field (id, length 16,
    // then the two sizes) follows the name. In that field the uncompressed size comes first, the
    // reverse of the order of the fixed fields.
    Put16(out, e.localZip64 ? kVersionZip64 : kVersionDeflate);
    Put16(out, e.flags | (NeedsUtf8Flag(e.name) ? kFlagUtf8 : 0));
    Put16(out, e.method);
    Put16(out, e.dosTime);
    Put16(out, e.dosDate);
    Put32(out, e.crc);
    Put32(out, e.localZip64 ? kAll32 : static_cast<uint32_t>(e.compressedSize));
    Put32(out, e.localZip64 ? kAll32 : static_cast<uint32_t>(e.size));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, e.localZip64 ? kLocalZip64ExtraSize : 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    if (e.localZip64) {
        Put16(out, kZip64ExtraId);
        Put16(out, 16);
        Put64(out, e.size);
        Put64(out, e.compressedSize);
    }
    return out;
}

std::vector<uint8_t> CentralHeader(const Entry& e) {
    // The ZIP64 field holds, in this order, only the values that overflow.
    const bool bigSize = e.size >= kAll32;
    const bool bigCompressed = e.compressedSize >= kAll32;
    const bool bigOffset = e.localOffset >= kAll32;
    std::vector<uint8_t> extra;
    if (bigSize) Put64(extra, e.size);
    if (bigCompressed) Put64(extra, e.compressedSize);
    if (bigOffset) Put64(extra, e.localOffset);
    const bool zip64 = !extra.empty();

    std::vector<uint8_t> out;
    Put32(out, kCentralSignature);
    // The needed version rises to ZIP64's whenever either header uses ZIP64, so the central record
    // agrees with a local header that did.
    Put16(out, (zip64 || e.localZip64 ? kVersionZip64 : kVersionDeflate) | 0x0A00);  // made on NTFS-like (10)
    Put16(out, zip64 || e.localZip64 ? kVersionZip64 : kVersionDeflate);
    Put16(out, e.flags | (NeedsUtf8Flag(e.name) ? kFlagUtf8 : 0));
    Put16(out, e.method);
    Put16(out, e.dosTime);
    Put16(out, e.dosDate);
    Put32(out, e.crc);
    Put32(out, bigCompressed ? kAll32 : static_cast<uint32_t>(e.compressedSize));
    Put32(out, bigSize ? kAll32 : static_cast<uint32_t>(e.size));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    // The extra field's total length also counts its 4-byte id and length prefix.
    Put16(out, zip64 ? static_cast<uint32_t>(4 + extra.size()) : 0);
    Put16(out, 0);   // comment
    Put16(out, 0);   // disk
    Put16(out, 0);   // internal attributes
    Put32(out, 0x20);  // archive attribute
    Put32(out, bigOffset ? kAll32 : static_cast<uint32_t>(e.localOffset));
    out.insert(out.end(), e.name.begin(), e.name.end());
    if (zip64) {
        Put16(out, kZip64ExtraId);
        Put16(out, static_cast<uint32_t>(extra.size()));
        out.insert(out.end(), extra.begin(), extra.end());
    }
    return out;
}

std::vector<uint8_t> EndRecords(uint64_t entryCount, uint64_t directoryOffset, uint64_t directorySize) {
    // ZIP64 records are added when the count does not fit 16 bits or the directory's size or
    // offset does not fit 32 bits; the classic end record always comes last, with overflowed
    // fields set to all ones. Example: 70000 entries produce both, and the classic record reads
    // 0xFFFF for its counts.
    const bool zip64 = entryCount >= kAll16 || directoryOffset >= kAll32 || directorySize >= kAll32;
    std::vector<uint8_t> out;
    if (zip64) {
        // The ZIP64 end record is written right after the directory, which is where the locator
        // says it lies.
        const uint64_t end64Offset = directoryOffset + directorySize;
        Put32(out, kEnd64Signature);
        // The record's stated size leaves out its 4-byte signature and this 8-byte size field: 56
        // - 12 = 44.
        Put64(out, kEnd64Size - 12);
        Put16(out, kVersionZip64);
        Put16(out, kVersionZip64);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entryCount);
        Put64(out, entryCount);
        Put64(out, directorySize);
        Put64(out, directoryOffset);
        Put32(out, kEnd64LocatorSignature);
        Put32(out, 0);
        Put64(out, end64Offset);
        // Total number of disks: one.
        Put32(out, 1);
    }
    Put32(out, kEndSignature);
    // This disk's number and the directory's disk, both zero.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, entryCount >= kAll16 ? kAll16 : static_cast<uint32_t>(entryCount));
    Put16(out, entryCount >= kAll16 ? kAll16 : static_cast<uint32_t>(entryCount));
    Put32(out, directorySize >= kAll32 ? kAll32 : static_cast<uint32_t>(directorySize));
    Put32(out, directoryOffset >= kAll32 ? kAll32 : static_cast<uint32_t>(directoryOffset));
    // Comment length zero.
    Put16(out, 0);
    return out;
}

bool FindDirectory(const uint8_t* tail, size_t tailSize, uint64_t tailOffset, uint64_t archiveSize, Directory* out) {
    const ByteReader r(tail, tailSize);
    if (tailSize < kEndSize) return false;
    // The last end record whose comment reaches exactly to the end.
    for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
        if (r.DWordLE(at) != kEndSignature) continue;
        // The comment length sits at +20 of the end record.
        if (at + kEndSize + r.WordLE(at + 20) != tailSize) continue;
        // Refuses at once instead of looking for an earlier end record.
        if (r.WordLE(at + 4) != 0 || r.WordLE(at + 6) != 0) return false;  // archives in parts
        Directory d;
        // Classic fields: total entries at +10, directory size at +12 and directory offset at +16.
        d.entryCount = r.WordLE(at + 10);
        d.size = r.DWordLE(at + 12);
        d.offset = r.DWordLE(at + 16);
        const bool wants64 = d.entryCount == kAll16 || d.size == kAll32 || d.offset == kAll32;
        // The ZIP64 locator sits right before the end record; when it is present, its values
        // replace the classic ones even if none overflowed.
        if (at >= kEnd64LocatorSize && r.DWordLE(at - kEnd64LocatorSize) == kEnd64LocatorSignature) {
            const uint64_t end64 = QWordLE(r, at - kEnd64LocatorSize + 8);
            // The locator's offset counts from the archive's start and must fall inside the tail,
            // whose first byte lies at tailOffset.
            if (end64 < tailOffset || end64 - tailOffset > tailSize) return false;
            const size_t in = static_cast<size_t>(end64 - tailOffset);
            if (!r.Has(in, kEnd64Size) || r.DWordLE(in) != kEnd64Signature) return false;
            // ZIP64 end record: total entries at +32, directory size at +40 and offset at +48.
            d.entryCount = QWordLE(r, in + 32);
            d.size = QWordLE(r, in + 40);
            d.offset = QWordLE(r, in + 48);
        } else if (wants64) {
            return false;
        }
        // Written so that offset plus size cannot overflow.
        if (d.offset > archiveSize || d.size > archiveSize - d.offset) return false;
        // Every central record takes at least 46 bytes.
        if (d.entryCount > d.size / kCentralHeaderSize) return false;
        *out = d;
        return true;
    }
    return false;
}

bool ParseDirectory(const uint8_t* bytes, size_t size, uint64_t count, uint64_t archiveSize, std::vector<Entry>* out) {
    const ByteReader r(bytes, size);
    // Starts from an empty list; entries parsed before a failure stay in out.
    out->clear();
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // Each record needs its 46 fixed bytes and the central signature; records are walked by
        // their own lengths, not by the directory size.
        if (!r.Has(at, kCentralHeaderSize) || r.DWordLE(at) != kCentralSignature) return false;
        Entry e;
        // Fixed fields: flags +8, method +10, time +12, date +14, CRC +16, compressed size +20,
        // size +24, name, extra and comment lengths +28, +30 and +32, local offset +42.
        e.flags = r.WordLE(at + 8);
        e.method = r.WordLE(at + 10);
        e.dosTime = r.WordLE(at + 12);
        e.dosDate = r.WordLE(at + 14);
        e.crc = r.DWordLE(at + 16);
        e.compressedSize = r.DWordLE(at + 20);
        e.size = r.DWordLE(at + 24);
        const size_t nameLength = r.WordLE(at + 28);
        const size_t extraLength = r.WordLE(at + 30);
        const size_t commentLength = r.WordLE(at + 32);
        e.localOffset = r.DWordLE(at + 42);
        const size_t nameAt = at + kCentralHeaderSize;
        const uint8_t* name = r.Span(nameAt, nameLength);
        // A null Span is accepted only for an empty name.
        if (!name && nameLength) return false;
        e.name.assign(reinterpret_cast<const char*>(name), nameLength);
        const size_t extraAt = nameAt + nameLength;
        // The extra field and the comment must both lie in the buffer before either is walked.
        if (!r.Has(extraAt, extraLength + commentLength)) return false;
        // ZIP64 values replace, in order, the fields that read all ones.
        for (size_t x = extraAt; x + 4 <= extraAt + extraLength;) {
            const uint16_t id = r.WordLE(x);
            const size_t length = r.WordLE(x + 2);
            // Each block is a 2-byte id and a 2-byte length followed by its data; a block that
            // runs past the extra field fails the whole parse.
            if (x + 4 + length > extraAt + extraLength) return false;
            if (id == kZip64ExtraId) {
                size_t v = x + 4;
                const size_t end = v + length;
                // Example: with size and offset both all ones and a compressed size of 1000, the
                // size comes from the first 8 bytes and the offset from the next 8.
                if (e.size == kAll32) {
                    if (v + 8 > end) return false;
                    e.size = QWordLE(r, v);
                    v += 8;
                }
                if (e.compressedSize == kAll32) {
                    if (v + 8 > end) return false;
                    e.compressedSize = QWordLE(r, v);
                    v += 8;
                }
                if (e.localOffset == kAll32) {
                    if (v + 8 > end) return false;
                    e.localOffset = QWordLE(r, v);
                }
            }
            x += 4 + length;
        }
        // Overflow-safe check that the entry's compressed data, counted from its local offset,
        // ends within the archive.
        if (e.localOffset > archiveSize || e.compressedSize > archiveSize - e.localOffset) return false;
        out->push_back(std::move(e));
        // The next record follows this record's comment.
        at = extraAt + extraLength + commentLength;
    }
    return true;
}

size_t LocalHeaderLength(const uint8_t* bytes, size_t size) {
    const ByteReader r(bytes, size);
    if (!r.Has(0, kLocalHeaderSize) || r.DWordLE(0) != kLocalSignature) return 0;
    // Adds the name length at +26 and the extra length at +28 to the fixed 30 bytes.
    return kLocalHeaderSize + r.WordLE(26) + r.WordLE(28);
}

namespace {

// Folds only a to z, so the result does not depend on the code page.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares letter by letter and requires both strings to end together, so "CO" does not equal
// "CON".
bool EqualAsciiNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return i == a.size() && !b[i];
}

// A device's number: 1 to 9, or the superscripts 1, 2 and 3 of the ANSI
// code page or of UTF-8.
bool IsDeviceNumber(const std::string& s) {
    if (s.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(s[0]);
        return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
    }
    return s == "\xC2\xB9" || s == "\xC2\xB2" || s == "\xC2\xB3";
}

// "NAME~1" with a short extension: the form Windows gives a long name's
// short alias.
bool LooksLikeShortAlias(const std::string& name) {
    // Example: REPORT~1.TXT is an alias. FOO~1.TAR.GZ is not, because everything after the first
    // dot counts as the extension and is longer than three characters; NAME~ fails for lack of
    // digits.
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos) return false;
    const size_t tilde = base.find('~');
    // The tilde must be followed by at least one character, and every one of them must be a digit.
    if (tilde == std::string::npos || tilde + 1 >= base.size()) return false;
    for (size_t i = tilde + 1; i < base.size(); ++i)
        if (base[i] < '0' || base[i] > '9') return false;
    return true;
}

}  // namespace

// Examples: com1.txt and "CON .log" are devices; COM10 is not, because its number part has two
// characters.
bool IsDeviceName(const std::string& name) {
    // Windows looks at the part before the first dot, blanks at its end
    // dropped.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (EqualAsciiNoCase(base, device)) return true;
    // Only the COM and LPT forms remain, and they need at least one character after the
    // three-letter stem.
    if (base.size() < 4) return false;
    const std::string stem = base.substr(0, 3);
    return (EqualAsciiNoCase(stem, "COM") || EqualAsciiNoCase(stem, "LPT")) && IsDeviceNumber(base.substr(3));
}

bool IsPlainFileName(const std::string& name) {
    // Refuses empty names, the two dot names and names over 255 bytes before looking at any
    // character.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (unsigned char c : name) {
        // Control characters below 0x20 are refused along with the reserved punctuation below.
        if (c < 0x20) return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default: break;
        }
    }
    // Windows drops trailing dots and blanks, which would make two names one.
    const char last = name.back();
    if (last == '.' || last == ' ') return false;
    // Device names and anything shaped like a short alias are refused last.
    return !IsDeviceName(name) && !LooksLikeShortAlias(name);
}

// Folds case in ASCII only, unlike CaseTwin; ArchiveNamesFitOnWindows adds the system-wide check.
bool ArchiveNamesFit(const std::vector<std::string>& names, std::string* bad) {
    std::vector<std::string> folded;
    folded.reserve(names.size());
    for (const std::string& name : names) {
        if (!IsPlainFileName(name)) {
            if (bad) *bad = name;
            return false;
        }
        std::string upper = name;
        for (char& c : upper) c = UpperAscii(c);
        folded.push_back(std::move(upper));
    }
    // Sorted indices make duplicates neighbours, and the one later in names is reported; bad may
    // be null.
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folded[a] < folded[b]; });
    for (size_t i = 1; i < order.size(); ++i) {
        if (folded[order[i]] != folded[order[i - 1]]) continue;
        if (bad) *bad = names[std::max(order[i], order[i - 1])];
        return false;
    }
    return true;
}

}  // namespace zipfmt
