// The settings trailer at the end of picture files. Properties: a record
// read from any file is safe to hold (texts end inside their fields); and
// written back into a file and read again, it is the same record.
#include <cstring>
#include <vector>

#include "core/picture/settings_trailer.h"
#include "fuzz/support/fuzz_check.h"

namespace {

template <size_t N>
bool Ends(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    CameraRecord record;
    std::memset(&record, 0x5A, sizeof record);
    const CameraRecord before = record;
    if (!ParseSnapshotTrailer(file.data(), file.size(), &record)) {
        FUZZ_CHECK(std::memcmp(&record, &before, sizeof record) == 0);
        return 0;
    }
    FUZZ_CHECK(file.size() >= kTrailerSize && TrailerTagAt(file.data() + file.size() - kTrailerSize, kTrailerSize));
    FUZZ_CHECK(Ends(record.host) && Ends(record.alias) && Ends(record.user) && Ends(record.password) && Ends(record.macText) &&
               Ends(record.recordTag) && record.eventLibrary[0] == 0 && record.eventFunction[0] == 0);

    // Written over the old trailer and read back: the same record.
    std::vector<uint8_t> rewritten(file);
    const uint64_t at = TrailerWriteOffset(rewritten.size(), true);
    FUZZ_CHECK(at + kTrailerSize == rewritten.size());
    MakeTrailerBytes(record, rewritten.data() + at);
    FUZZ_CHECK(std::memcmp(rewritten.data(), file.data(), at) == 0);  // the picture is untouched
    CameraRecord again;
    FUZZ_CHECK(ParseSnapshotTrailer(rewritten.data(), rewritten.size(), &again));
    CameraRecord stored = record;
    ClearRecordCredentials(&stored);
    FUZZ_CHECK(stored.user[0] == 0 && stored.password[0] == 0);
    FUZZ_CHECK(std::memcmp(&again, &stored, sizeof again) == 0);
    return 0;
}
