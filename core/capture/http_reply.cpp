#include "core/capture/http_reply.h"

#include <string_view>

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

bool NameAt(ByteSpan data, size_t at, std::string_view name) {
    if (at + name.size() > data.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
        uint8_t c = data[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
        if (c != static_cast<uint8_t>(name[k])) return false;
    }
    return true;
}

ContentLength ParseValue(ByteSpan head, size_t i, size_t maxValue) {
    ContentLength invalid;
    invalid.field = LengthField::Invalid;
    while (i < head.size() && IsBlank(head[i])) ++i;
    size_t value = 0;
    size_t digits = 0;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') {
        value = value * 10 + (head[i] - '0');
        if (value > maxValue) return invalid;  // also keeps the sum from wrapping
        ++digits;
        ++i;
    }
    while (i < head.size() && IsBlank(head[i])) ++i;
    if (digits == 0 || i >= head.size() || (head[i] != '\r' && head[i] != '\n')) return invalid;
    ContentLength result;
    result.field = LengthField::Present;
    result.value = value;
    return result;
}

}  // namespace

ContentLength ParseContentLength(ByteSpan head, size_t maxValue) {
    static constexpr std::string_view kName = "content-length";
    for (size_t line = 0; line < head.size();) {
        if (NameAt(head, line, kName)) {
            size_t i = line + kName.size();
            while (i < head.size() && IsBlank(head[i])) ++i;
            if (i < head.size() && head[i] == ':') return ParseValue(head, i + 1, maxValue);
        }
        while (line < head.size() && head[line] != '\n') ++line;
        ++line;
    }
    return ContentLength{};
}
