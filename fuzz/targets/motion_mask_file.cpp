// Motion mask files. Properties: an accepted file's cells lie inside it; the
// file written from what was read is the same bytes; a record's mask file
// name is a plain name.
#include <cstring>
#include <vector>

#include "core/motion/motion_mask_file.h"
#include "fuzz/support/fuzz_check.h"

// The input splits into a mask type from 0 to 3, up to 40 bytes of MAC text, and the remaining
// bytes as the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t type = in.ConsumeIntegralInRange<int32_t>(0, 3);
    const std::string mac = in.ConsumeBytesAsString(40);
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();

    MotionMaskFileHeader header;
    const uint8_t* cells = nullptr;
    if (ParseMotionMaskFile(file.data(), file.size(), type, &header, &cells)) {
        FUZZ_CHECK(MotionMaskHeaderAccepted(header, type));
        // Both factors are widened before multiplying, so a large columns times rows count cannot
        // overflow int.
        const size_t count = static_cast<size_t>(header.columns) * static_cast<size_t>(header.rows);
        FUZZ_CHECK(cells >= file.data() + kMotionMaskHeaderSize && cells + count <= file.data() + file.size());
        // Only the first written.size() bytes are compared, so a parsed file may carry trailing
        // bytes beyond its cells.
        const std::vector<uint8_t> written = BuildMotionMaskFile(header, cells);
        FUZZ_CHECK(written.size() == kMotionMaskHeaderSize + count && written.size() <= kMotionMaskMaxFileSize);
        FUZZ_CHECK(std::memcmp(written.data(), file.data(), written.size()) == 0);
        // An accepted header must match the one built from the type, width and height alone.
        const MotionMaskFileHeader made = MotionMaskHeaderFor(type, header.width, header.height);
        FUZZ_CHECK(std::memcmp(&made, &header, sizeof made) == 0);
    }

    // The record is zeroed, so every byte past the copied MAC text stays zero.
    CameraRecord record{};
    std::memcpy(record.macText, mac.data(), mac.size());
    char name[64];
    if (MotionMaskFileName(record, name, sizeof name)) {
        const size_t length = std::strlen(name);
        // A name that is produced is 24 characters long and holds no path separator, drive colon
        // or dot.
        FUZZ_CHECK(length == 24);
        for (size_t i = 0; i < length; ++i)
            FUZZ_CHECK(name[i] != '\\' && name[i] != '/' && name[i] != ':' && name[i] != '.');
    }
    return 0;
}
