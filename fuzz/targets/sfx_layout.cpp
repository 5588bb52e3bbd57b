// The self-extractor's own bytes, as a pack program reads them at its end:
// the trailer that says where the archive and the settings lie, and the
// settings; and the makesfx command line that names them. Properties: an
// accepted trailer puts the archive and the settings inside the file before
// the trailer, in that order, and within the settings limit; accepted
// settings encode back to the same bytes; an accepted command line names
// the archive and the program, and a program to start that is a plain file
// name (no folder, no device), and the folder to extract into keeps no
// "$targetdir$" once expanded.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "platform/brenvikzip/zip_format.h"
#include "platform/makesfx/sfx_layout.h"
#include "platform/makesfx/sfx_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const uint64_t fileSize = in.ConsumeIntegral<uint64_t>();
        const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
        sfx::Trailer t;
        if (!sfx::DecodeTrailer(bytes.data(), bytes.size(), fileSize, &t)) return 0;
        FUZZ_CHECK(bytes.size() == sizeof(sfx::Trailer) && fileSize >= sizeof(sfx::Trailer));
        const uint64_t limit = fileSize - sizeof(sfx::Trailer);
        FUZZ_CHECK(t.zipOffset <= limit && t.zipSize <= limit - t.zipOffset);
        FUZZ_CHECK(t.settingsOffset >= t.zipOffset + t.zipSize && t.settingsOffset <= limit);
        FUZZ_CHECK(t.settingsSize <= sfx::kMaxSettings && t.settingsSize <= limit - t.settingsOffset);
        FUZZ_CHECK(sfx::EncodeTrailer(t) == bytes);
        return 0;
    }
    case 1: {
        const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
        sfx::Settings settings;
        if (!sfx::DecodeSettings(bytes.data(), bytes.size(), &settings)) return 0;
        // Names repeated in the bytes keep their last value; otherwise the
        // bytes encode back as they were.
        sfx::Settings again;
        const std::vector<uint8_t> encoded = sfx::EncodeSettings(settings);
        FUZZ_CHECK(sfx::DecodeSettings(encoded.data(), encoded.size(), &again) && again == settings);
        FUZZ_CHECK(encoded.size() <= bytes.size());
        return 0;
    }
    default: {
        const std::string line = in.ConsumeRemainingBytesAsString();
        SfxOptions options;
        std::string message;
        if (!ParseSfxOptions(line.c_str(), &options, &message)) {
            FUZZ_CHECK(!message.empty());
            return 0;
        }
        FUZZ_CHECK(!options.zip.empty() && !options.sfx.empty());
        FUZZ_CHECK(options.exec.empty() || zipfmt::IsPlainFileName(options.exec));
        // Every "$targetdir$" (any case) of the folder to extract into is
        // replaced.
        std::string expanded = sfx::ExpandTargetDir(options.defaultPath, "D:\\got");
        for (char& c : expanded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        FUZZ_CHECK(expanded.find("$targetdir$") == std::string::npos);
        return 0;
    }
    }
}
