// Reading a built language library the way the modules do: loaded by full
// path from the program's folder as a resource image, every resource looked
// up with the language tag 1033. The dialog templates are parsed through a
// bounds-checked reader into the control kinds of language_tables_test.h.
#ifndef ZENTRI_RESOURCES_LANGUAGE_READER_TEST_H
#define ZENTRI_RESOURCES_LANGUAGE_READER_TEST_H

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "resources/language_loader.h"

namespace langtest {

// MAKELANGID puts the sublanguage above bit 10: 0x01 << 10 | 0x09 gives 0x409, which is 1033.
constexpr WORD kLang1033 = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Resource types for the wide functions, whatever UNICODE says.
inline const LPCWSTR kRtBitmap = MAKEINTRESOURCEW(2);
inline const LPCWSTR kRtIcon = MAKEINTRESOURCEW(3);
inline const LPCWSTR kRtMenu = MAKEINTRESOURCEW(4);
inline const LPCWSTR kRtDialog = MAKEINTRESOURCEW(5);
inline const LPCWSTR kRtString = MAKEINTRESOURCEW(6);
inline const LPCWSTR kRtGroupIcon = MAKEINTRESOURCEW(14);
inline const LPCWSTR kRtVersion = MAKEINTRESOURCEW(16);

inline std::wstring ProgramFolderPath(const wchar_t* file) {
    return zentri::ModuleFolderPath(nullptr, file);
}

// Every reader test maps libraries the way resource-only modules do, so no library code runs
// during the checks.
inline HMODULE LoadLanguageImage(const wchar_t* file) {
    return zentri::LoadLanguageLibrary(nullptr, file, zentri::LanguageLoad::kResourcesOnly);
}

// Frees a loaded library at the end of a scope.
class ScopedModule {
public:
    // Takes ownership of a handle that may be null. Copying is deleted, so FreeLibrary runs at
    // most once per handle.
    explicit ScopedModule(HMODULE h) : h_(h) {}
    ~ScopedModule() {
        if (h_) FreeLibrary(h_);
    }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;
    HMODULE get() const { return h_; }

private:
    HMODULE h_;
};

// Each char becomes one wchar_t unchanged, which keeps ASCII names such as resource and class
// names intact.
inline std::wstring Widen(const char* s) { return std::wstring(s, s + std::strlen(s)); }

// Used to upper-case class names, so class comparisons ignore how the template spelled them.
inline std::wstring Upper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
    return s;
}

// Bytes of one resource in language 1033; empty when there is none.
inline std::vector<uint8_t> ResourceBytes(HMODULE lib, LPCWSTR type, LPCWSTR name) {
    // Every lookup asks for language 1033, the same tag the modules use.
    HRSRC r = FindResourceExW(lib, type, name, kLang1033);
    if (!r) return {};
    HGLOBAL g = LoadResource(lib, r);
    const auto* p = static_cast<const uint8_t*>(LockResource(g));
    DWORD size = SizeofResource(lib, r);
    if (!p) return {};
    // The bytes are copied, so the vector stays usable after the module is freed.
    return std::vector<uint8_t>(p, p + size);
}

// Reads little-endian words from a borrowed vector, which must outlive the reader. After the first
// read past the end, ok_ stays false and every later read returns 0 or an empty string without
// moving.
class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& bytes) : b_(bytes) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    uint16_t Word() {
        if (!Need(2)) return 0;
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        uint16_t v = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t Dword() {
        // If the high word fails, hi is 0 and the result looks valid; callers must therefore check
        // ok().
        uint32_t lo = Word();
        uint32_t hi = Word();
        return lo | (hi << 16);
    }
    void Skip(size_t n) {
        if (Need(n)) pos_ += n;
    }
    void AlignDword() {
        // Rounds up to a multiple of 4: position 13 becomes 16, and 16 stays 16.
        size_t aligned = (pos_ + 3) & ~size_t(3);
        if (aligned > b_.size()) aligned = b_.size();  // the last item may end unaligned
        pos_ = aligned;
    }
    // Stops at a zero word. Running out of bytes ends the loop with ok false and whatever text was
    // read so far.
    std::wstring Sz() {
        std::wstring s;
        for (;;) {
            uint16_t c = Word();
            if (!ok_ || c == 0) return s;
            s += static_cast<wchar_t>(c);
        }
    }
    // A name or an ordinal: the ordinal comes back as "#n".
    std::wstring SzOrOrd() {
        // The first word is only peeked at. 0x0000 means no name, 0xFFFF means an ordinal word
        // follows (the bytes FF FF 80 00 give "#128"), and anything else starts a zero-terminated
        // string.
        if (!Need(2)) return {};
        uint16_t first = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
        if (first == 0x0000) {
            pos_ += 2;
            return {};
        }
        if (first == 0xFFFF) {
            pos_ += 2;
            return L"#" + std::to_wstring(Word());
        }
        return Sz();
    }

private:
    // pos_ never passes the end, because each move is either checked here or clamped in
    // AlignDword, so the subtraction cannot wrap.
    bool Need(size_t n) {
        if (!ok_ || b_.size() - pos_ < n) ok_ = false;
        return ok_;
    }
    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

struct TemplateItem {
    int id;
    std::wstring cls;  // upper case; ordinals as their class names
    std::wstring text;
    DWORD style;
};

// ok stays false unless the header signature matched and every announced item parsed.
struct DialogTemplate {
    bool ok = false;
    DWORD style = 0;
    int cx = 0, cy = 0;
    std::wstring menu, caption, face;
    int pointSize = 0;
    std::vector<TemplateItem> items;
};

// Maps the predefined class ordinals 0x80 to 0x85 to their names. Any other ordinal stays as "#n",
// and named classes are upper-cased.
inline std::wstring ClassOfOrdinal(const std::wstring& c) {
    if (c == L"#128") return L"BUTTON";
    if (c == L"#129") return L"EDIT";
    if (c == L"#130") return L"STATIC";
    if (c == L"#131") return L"LISTBOX";
    if (c == L"#132") return L"SCROLLBAR";
    if (c == L"#133") return L"COMBOBOX";
    return Upper(c);
}

// DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items.
inline DialogTemplate ParseDialogTemplate(const std::vector<uint8_t>& bytes) {
    DialogTemplate t;
    ByteReader r(bytes);
    // The first word must be the version 1 and the second the 0xFFFF signature of the extended
    // form. A plain DLGTEMPLATE fails here, and because of the short-circuit its second word is
    // never read.
    if (r.Word() != 1 || r.Word() != 0xFFFF) return t;
    r.Dword();  // help id
    r.Dword();  // extended style
    t.style = r.Dword();
    // The number of items that the loop below must read.
    int count = r.Word();
    r.Skip(4);  // x, y
    // Stored as signed 16-bit values, hence the cast through int16_t.
    t.cx = static_cast<int16_t>(r.Word());
    t.cy = static_cast<int16_t>(r.Word());
    t.menu = r.SzOrOrd();
    r.SzOrOrd();  // window class
    t.caption = r.Sz();
    // The font block is present only under these styles; DS_SHELLFONT already includes DS_SETFONT.
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.pointSize = r.Word();
        r.Word();  // weight
        r.Skip(2);  // italic, charset
        t.face = r.Sz();
    }
    // Each item starts on a DWORD boundary. The loop stops early once the reader has failed.
    for (int i = 0; i < count && r.ok(); ++i) {
        r.AlignDword();
        TemplateItem item;
        r.Dword();  // help id
        r.Dword();  // extended style
        item.style = r.Dword();
        r.Skip(8);  // x, y, cx, cy
        item.id = static_cast<int>(r.Dword());
        item.cls = ClassOfOrdinal(r.SzOrOrd());
        item.text = r.SzOrOrd();
        // A count of creation-data bytes, which are skipped without being read.
        uint16_t extra = r.Word();
        r.Skip(extra);
        if (r.ok()) t.items.push_back(item);
    }
    // Fails when fewer items than announced were read, even if the reader itself is still ok.
    t.ok = r.ok() && static_cast<int>(t.items.size()) == count;
    return t;
}

// The kind of a control, in the words of language_tables_test.h.
inline std::string ControlKind(const std::wstring& cls, DWORD style, const std::wstring& text) {
    std::string k;
    if (cls == L"BUTTON") {
        switch (style & 0x0F) {
            case BS_PUSHBUTTON: k = "push"; break;
            case BS_DEFPUSHBUTTON: k = "defpush"; break;
            case BS_AUTOCHECKBOX: k = "check"; break;
            case BS_AUTORADIOBUTTON: k = "radio"; break;
            case BS_GROUPBOX: k = "group"; break;
            default: k = "button?"; break;
        }
    } else if (cls == L"STATIC") {
        switch (style & SS_TYPEMASK) {
            case SS_LEFT:
            case SS_CENTER:
            case SS_RIGHT: k = "label"; break;
            case SS_BLACKRECT: k = "preview"; break;
            case SS_ICON: k = "icon:" + std::string(text.begin(), text.end()); break;
            case SS_BITMAP: k = "bitmap:" + std::string(text.begin(), text.end()); break;
            default: k = "static?"; break;
        }
    } else if (cls == L"EDIT") {
        k = "edit";
        if (style & ES_PASSWORD) k += " password";
        if (style & ES_READONLY) k += " readonly";
        if (style & ES_UPPERCASE) k += " upper";
    } else if (cls == L"LISTBOX") {
        k = "list";
        // A list box lacking LBS_NOTIFY is marked, while one that has it adds nothing, matching
        // the rule that every list box notifies.
        if (!(style & LBS_NOTIFY)) k += " nonotify";
        if (style & LBS_SORT) k += " sort";
        if (style & LBS_MULTIPLESEL) k += " multi";
        if (style & LBS_EXTENDEDSEL) k += " extended";
        if (style & LBS_OWNERDRAWFIXED) k += " ownerfixed";
        if (style & LBS_HASSTRINGS) k += " strings";
        if (style & LBS_NOINTEGRALHEIGHT) k += " nointegral";
    } else if (cls == L"COMBOBOX") {
        // Only the low two style bits select the combo box type.
        k = (style & 3) == CBS_DROPDOWNLIST ? "droplist" : "combo?";
    } else if (cls == L"BRENVIK DIB SPIN") {
        k = "spin";
    } else if (cls == L"BRENVIK DIB PROGRESS") {
        k = "progress";
    } else {
        k = "class?" + std::string(cls.begin(), cls.end());
    }
    if (!(style & WS_VISIBLE)) k += " hidden";
    if (style & WS_DISABLED) k += " disabled";
    return k;
}

// Makes lists comparable regardless of control order. The sort is by string, so "103 list" comes
// before "2 push".
inline std::vector<std::string> SortedKinds(const std::vector<std::pair<int, std::string>>& v) {
    std::vector<std::string> out;
    for (const auto& [id, kind] : v) out.push_back(std::to_string(id) + " " + kind);
    std::sort(out.begin(), out.end());
    return out;
}

// Texts of one string table block: 16 counted UTF-16 strings.
inline bool StringBlock(const std::vector<uint8_t>& bytes, std::wstring out[16]) {
    ByteReader r(bytes);
    for (int i = 0; i < 16; ++i) {
        uint16_t n = r.Word();
        out[i].clear();
        for (uint16_t k = 0; k < n && r.ok(); ++k) out[i] += static_cast<wchar_t>(r.Word());
    }
    return r.ok();
}

// The text of string `id` in language 1033; false when the library lacks it.
inline bool StringText(HMODULE lib, int id, std::wstring* text) {
    // A string id selects block id/16+1 and slot id%16: 2077 gives block 130 and slot 13.
    std::vector<uint8_t> block =
        ResourceBytes(lib, kRtString, MAKEINTRESOURCEW(static_cast<unsigned>(id) / 16 + 1));
    std::wstring texts[16];
    if (block.empty() || !StringBlock(block, texts)) return false;
    *text = texts[id % 16];
    // An empty slot counts as a missing string.
    return !text->empty();
}

}  // namespace langtest

#endif
