// The recording's fixed header part and its file and list names. Properties:
// an accepted head holds a count inside the format's limits; a position
// text made safe for a file name keeps the name inside its folder; the list
// text of any name fits its buffer.
#include <cstring>
#include <string>
#include <vector>

#include "core/dvr/dvr_format.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool allowEmpty = in.ConsumeBool();
    const size_t outSize = in.ConsumeIntegralInRange<size_t>(1, 300);
    const std::vector<uint8_t> head = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
    const std::string location = in.ConsumeRandomLengthString(100);
    const std::string name = in.ConsumeRemainingBytesAsString();

    DVRHead parsed{};
    const DVRHeadCheck check = CheckDVRHead(head.data(), head.size(), allowEmpty, &parsed);
    if (check == DVRHeadCheck::kOk) {
        FUZZ_CHECK(head.size() >= kDVRHeadBytes);
        FUZZ_CHECK(parsed.frameCount >= (allowEmpty ? 0 : 1) && parsed.frameCount <= kDVRMaxFrames);
        FUZZ_CHECK(std::memcmp(head.data(), "HALVORNIK", 10) == 0);
    }
    (void)DVRHeadCheckMessage(check);

    std::vector<char> safe(location.size() + 1);
    SanitizeDVRLocation(location.data(), location.size(), safe.data());
    const std::string clean(safe.data());
    FUZZ_CHECK(clean.size() <= location.size());
    FUZZ_CHECK(clean.find_first_of("\\/:*?\"<>|") == std::string::npos && clean.find("..") == std::string::npos);
    for (unsigned char c : clean) FUZZ_CHECK(c >= 0x20);

    RecordTime time{2024, 2, 0, 29, 23, 0, 0, 0};
    std::vector<char> fileName(outSize);
    if (FormatDVRFileName(fileName.data(), fileName.size(), "D:\\Rec\\", time, location.data(), location.size())) {
        const std::string made(fileName.data());
        FUZZ_CHECK(made.size() < outSize && made.rfind("D:\\Rec\\2024022923", 0) == 0);
        FUZZ_CHECK(made.find_first_of("\\/:", 7) == std::string::npos);
        FUZZ_CHECK(HasDVRExtension(made.c_str()));
    }

    std::vector<char> list(outSize);
    const std::string terminated = name.c_str();
    FormatDVRListText(terminated.c_str(), list.data(), list.size());
    FUZZ_CHECK(std::memchr(list.data(), 0, list.size()) != nullptr);
    (void)HasDVRExtension(terminated.c_str());
    return 0;
}
