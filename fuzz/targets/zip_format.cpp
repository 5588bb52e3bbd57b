// The zip reader's records, as a pack's self-extractor and the zip tool
// find them at the end of an archive. Properties: a directory found lies
// inside the archive and has room for its records; parsed entries lie
// inside the archive; a local header's length is its fixed part and its
// two fields; an archive written by the writer's own records (ZIP64 ones
// too) reads back entry for entry; damaged bytes are refused or read
// within the buffer (AddressSanitizer guards every read). Inputs starting
// with 'N' are lists of entry names, one per line, for the rules that keep
// an extraction inside one folder.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "platform/brenvikzip/zip_format.h"

namespace {

void CheckDirectory(const uint8_t* tail, size_t tailSize, uint64_t tailOffset, uint64_t archiveSize) {
    zipfmt::Directory d;
    if (!zipfmt::FindDirectory(tail, tailSize, tailOffset, archiveSize, &d)) return;
    FUZZ_CHECK(d.offset <= archiveSize && d.size <= archiveSize - d.offset);
    FUZZ_CHECK(d.entryCount <= d.size / zipfmt::kCentralHeaderSize);
}

void CheckEntries(const uint8_t* bytes, size_t size, uint64_t count, uint64_t archiveSize) {
    std::vector<zipfmt::Entry> entries;
    if (!zipfmt::ParseDirectory(bytes, size, count, archiveSize, &entries)) return;
    FUZZ_CHECK(entries.size() == count);
    for (const zipfmt::Entry& e : entries)
        FUZZ_CHECK(e.localOffset <= archiveSize && e.compressedSize <= archiveSize - e.localOffset);
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The names an extractor would write into one folder: when accepted, each
// is a plain name and no device, and no two are equal ignoring the letter
// case; a device name with any extension stays a device name.
void CheckNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (zipfmt::IsDeviceName(name)) {
            FUZZ_CHECK(!zipfmt::IsPlainFileName(name));
            FUZZ_CHECK(name.find('.') != std::string::npos || zipfmt::IsDeviceName(name + ".txt"));
        }
    }
    std::string bad;
    if (!zipfmt::ArchiveNamesFit(names, &bad)) {
        bool named = false;
        for (const std::string& name : names) named = named || name == bad;
        FUZZ_CHECK(named);
        return;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(zipfmt::IsPlainFileName(names[i]) && !zipfmt::IsDeviceName(names[i]));
        for (size_t k = i + 1; k < names.size(); ++k) {
            bool equal = names[i].size() == names[k].size();
            for (size_t c = 0; equal && c < names[i].size(); ++c) equal = UpperAscii(names[i][c]) == UpperAscii(names[k][c]);
            FUZZ_CHECK(!equal);
        }
    }
}

uint64_t Size(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<uint64_t>(0, 5000);
    case 1: return 0xFFFFFFFFull + in.ConsumeIntegralInRange<uint64_t>(0, 3);
    case 2: return in.ConsumeIntegral<uint32_t>();
    default: return in.ConsumeIntegralInRange<uint64_t>(0, 1ull << 40);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (size > 0 && data[0] == 'N') {
        // A list of names, one per line.
        std::vector<std::string> names;
        std::string name;
        for (size_t i = 1; i < size && names.size() < 64; ++i) {
            if (data[i] == '\n') {
                names.push_back(name);
                name.clear();
            } else {
                name += static_cast<char>(data[i]);
            }
        }
        names.push_back(name);
        CheckNames(names);
        return 0;
    }
    if (in.ConsumeBool()) {
        // Raw bytes as an archive's tail, its directory and a local header.
        const uint64_t tailOffset = in.ConsumeIntegralInRange<uint64_t>(0, 1ull << 33);
        const uint64_t extra = in.ConsumeIntegralInRange<uint64_t>(0, 1ull << 33);
        const uint64_t count = in.ConsumeIntegralInRange<uint64_t>(0, 70000);
        const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
        CheckDirectory(bytes.data(), bytes.size(), tailOffset, tailOffset + bytes.size() + extra);
        CheckEntries(bytes.data(), bytes.size(), count, tailOffset + bytes.size() + extra);
        const size_t local = zipfmt::LocalHeaderLength(bytes.data(), bytes.size());
        FUZZ_CHECK(local == 0 || (local >= zipfmt::kLocalHeaderSize && local <= zipfmt::kLocalHeaderSize + 2 * 65535));
        return 0;
    }

    // An archive written with the writer's records; its data bytes are not
    // needed, only where they lie.
    std::vector<zipfmt::Entry> written;
    uint64_t offset = in.ConsumeIntegralInRange<uint64_t>(0, 100);
    const int count = in.ConsumeIntegralInRange<int>(0, 8);
    std::vector<uint8_t> directory;
    for (int i = 0; i < count; ++i) {
        zipfmt::Entry e;
        e.name = in.ConsumeRandomLengthString(40);
        e.method = in.ConsumeBool() ? zipfmt::kMethodDeflated : zipfmt::kMethodStored;
        e.flags = in.ConsumeIntegral<uint16_t>() & 0x0008;
        e.dosTime = in.ConsumeIntegral<uint16_t>();
        e.dosDate = in.ConsumeIntegral<uint16_t>();
        e.crc = in.ConsumeIntegral<uint32_t>();
        e.size = Size(in);
        e.compressedSize = Size(in);
        e.localZip64 = e.size >= 0xFF000000ull || e.compressedSize >= 0xFF000000ull;
        e.localOffset = offset;
        const std::vector<uint8_t> local = zipfmt::LocalHeader(e);
        FUZZ_CHECK(zipfmt::LocalHeaderLength(local.data(), local.size()) == local.size());
        offset += local.size() + e.compressedSize;
        const std::vector<uint8_t> central = zipfmt::CentralHeader(e);
        directory.insert(directory.end(), central.begin(), central.end());
        written.push_back(e);
    }
    const uint64_t directoryOffset = offset;
    std::vector<uint8_t> tail = directory;
    const std::vector<uint8_t> end = zipfmt::EndRecords(written.size(), directoryOffset, directory.size());
    tail.insert(tail.end(), end.begin(), end.end());
    const uint64_t archiveSize = directoryOffset + tail.size();

    zipfmt::Directory d;
    FUZZ_CHECK(zipfmt::FindDirectory(tail.data(), tail.size(), directoryOffset, archiveSize, &d));
    FUZZ_CHECK(d.entryCount == written.size() && d.offset == directoryOffset && d.size == directory.size());
    std::vector<zipfmt::Entry> read;
    FUZZ_CHECK(zipfmt::ParseDirectory(tail.data(), static_cast<size_t>(d.size), d.entryCount, archiveSize, &read));
    FUZZ_CHECK(read.size() == written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const zipfmt::Entry& a = written[i];
        const zipfmt::Entry& b = read[i];
        FUZZ_CHECK(b.name == a.name && b.method == a.method && (b.flags & ~0x0800) == a.flags);
        FUZZ_CHECK(b.dosTime == a.dosTime && b.dosDate == a.dosDate && b.crc == a.crc);
        FUZZ_CHECK(b.size == a.size && b.compressedSize == a.compressedSize && b.localOffset == a.localOffset);
    }

    // The same archive damaged: a few bytes changed, or its end cut off.
    std::vector<uint8_t> damaged = tail;
    while (!damaged.empty() && in.remaining_bytes() >= 3) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, damaged.size() - 1);
        damaged[at] = in.ConsumeIntegral<uint8_t>();
    }
    const size_t cut = std::min(damaged.size(), static_cast<size_t>(in.ConsumeIntegral<uint8_t>()) & 0x3F);
    damaged.resize(damaged.size() - cut);
    CheckDirectory(damaged.data(), damaged.size(), directoryOffset, archiveSize - cut);
    CheckEntries(damaged.data(), damaged.size(), written.size(), archiveSize - cut);
    return 0;
}
