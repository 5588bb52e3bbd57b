/*
 * Edits a profile file's text in memory, one key at a time, by the line rules of profile_text.h.
 * Lines walks the text without copying it, and gives each line's byte range and trimmed views of
 * its name and value. SetProfileKey and RemoveKey scan with Lines and make at most one insert,
 * replace or erase by byte offset. Each change ends the scan at once, because Lines and Line hold
 * views into the string being changed.
 */
#include "core/startup/profile_text.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// '\n' is listed so that Trim drops each line's own terminator, and '\r' drops the rest of a
// "\r\n".
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded, so every other byte, non-ASCII ones included, must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// One line of the text: where it starts, where its trimmed text lies, and
// where the next line starts.
struct Line {
    size_t begin = 0, next = 0;
    std::string_view text;     // trimmed
    bool header = false;
    std::string_view name;     // the section's, or the key's
    bool valued = false;       // a key with '='
    std::string_view value;    // trimmed; where it starts even when empty
};

class Lines {
public:
    explicit Lines(const std::string& text) : all_(text) {
        // A leading kUtf8Mark is skipped so that it does not become part of the first line's name.
        if (all_.substr(0, kUtf8Mark.size()) == kUtf8Mark) at_ = kUtf8Mark.size();
    }

    bool Next(Line* line) {
        if (at_ >= all_.size()) return false;
        const size_t end = all_.find('\n', at_);
        line->begin = at_;
        line->next = end == std::string_view::npos ? all_.size() : end + 1;
        at_ = line->next;
        line->text = Trim(all_.substr(line->begin, line->next - line->begin));
        line->header = false;
        line->valued = false;
        line->name = line->value = {};
        const size_t close = line->text.rfind(']');
        // rfind lets a section name run to the last ']', so "[a]b]" names "a]b". A line that
        // starts with '[' but has no ']' is read as a key.
        if (!line->text.empty() && line->text.front() == '[' && close != std::string_view::npos) {
            line->header = true;
            line->name = line->text.substr(1, close - 1);
            return true;
        }
        const size_t equals = line->text.find('=');
        line->name = Trim(line->text.substr(0, equals));
        if (equals != std::string_view::npos) {
            line->valued = true;
            // When '=' is the line's last character, the value is empty but still points just past
            // the '=', and Offset relies on that position.
            line->value = line->text.substr(equals + 1);
            while (!line->value.empty() && IsBlank(line->value.front())) line->value.remove_prefix(1);
        }
        return true;
    }

    size_t Offset(std::string_view part) const { return static_cast<size_t>(part.data() - all_.data()); }

private:
    std::string_view all_;
    size_t at_ = 0;
};

bool RemoveKey(std::string* text, std::string_view section, std::string_view key) {
    Lines lines(*text);
    Line line;
    bool inSection = false;
    while (lines.Next(&line)) {
        if (line.header) {
            inSection = SameName(line.name, section);
        } else if (inSection && !line.text.empty() && SameName(line.name, key)) {
            text->erase(line.begin, line.next - line.begin);
            return true;
        }
    }
    return false;
}

}  // namespace

bool SetProfileKey(std::string* text, const char* sectionName, const char* keyName, const char* value) {
    if (!text || !sectionName || !keyName) return false;
    const std::string_view section = Trim(sectionName), key = Trim(keyName);
    if (!value) return RemoveKey(text, section, key);
    std::string_view wanted = value;
    while (!wanted.empty() && IsBlank(wanted.front())) wanted.remove_prefix(1);

    Lines lines(*text);
    Line line;
    bool found = false;     // the first section of that name
    size_t after = 0;       // the end of its last line
    while (lines.Next(&line)) {
        if (line.header) {
            // Only the first section of that name is searched or extended.
            if (found) break;
            found = SameName(line.name, section);
            after = line.next;
            continue;
        }
        if (!found || line.text.empty()) continue;
        // Blank lines do not advance after, so a new key goes right after the section's last
        // non-blank line, before any blank lines that follow it.
        after = line.next;
        if (!SameName(line.name, key)) continue;
        if (!line.valued) {
            text->insert(lines.Offset(line.text) + line.text.size(), "=" + std::string(wanted));
            return true;
        }
        if (line.value == wanted) return false;
        // Only the value's span changes: "k = old \r\n" set to "new" becomes "k = new \r\n".
        text->replace(lines.Offset(line.value), line.value.size(), wanted);
        return true;
    }

    std::string added;
    if (!found) {
        after = text->size();
        // A blank line before the section, as the profile functions write.
        if (!text->empty()) added += kLineEnd;
        added.append("[").append(section).append("]").append(kLineEnd);
    }
    // The line before ends first, also when the file's last line had no end.
    if (after == text->size() && !text->empty() && text->back() != '\n') added.insert(0, kLineEnd);
    added.append(key).append("=").append(wanted).append(kLineEnd);
    text->insert(after, added);
    return true;
}
