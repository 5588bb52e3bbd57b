/*
 * Reads a dialog template's header in order through a bounds-checked Reader, skipping the menu,
 * class and title fields to reach the font block. ReadDialogTemplateFont tells the two forms apart
 * by their first two words, then takes the styles and the size, and records where the point size
 * sits so that a caller can rewrite it in place. Any short read returns false before out is
 * touched.
 */
#include "core/view/dialog_template.h"

#include "imagelib/byte_reader.h"

namespace {

constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT
constexpr uint16_t kOrdinalMark = 0xFFFF;

// Reads in order over the template; imagelib/byte_reader.h keeps them
// within its bytes.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : bytes_(bytes, size) {}
    bool Word(uint16_t* v) {
        if (!bytes_.Has(at_, 2)) return false;
        *v = bytes_.WordLE(at_);
        at_ += 2;
        return true;
    }
    bool Dword(uint32_t* v) {
        if (!bytes_.Has(at_, 4)) return false;
        *v = bytes_.DWordLE(at_);
        at_ += 4;
        return true;
    }
    bool Byte(uint8_t* v) {
        if (!bytes_.Has(at_, 1)) return false;
        *v = bytes_.Byte(at_++);
        return true;
    }
    // A menu or class field: nothing, an ordinal, or a terminated name.
    bool NameOrOrdinal(bool* present = nullptr) {
        uint16_t first = 0;
        if (!Word(&first)) return false;
        if (present) *present = first != 0;
        if (first == 0) return true;
        if (first == kOrdinalMark) {
            uint16_t ordinal = 0;
            return Word(&ordinal);
        }
        return Text(nullptr);
    }
    // A terminated UTF-16 text whose first unit may have been read already
    // (NameOrOrdinal), or a whole one.
    bool Text(std::u16string* out) {
        for (;;) {
            uint16_t unit = 0;
            if (!Word(&unit)) return false;
            if (unit == 0) return true;
            if (out) out->push_back(static_cast<char16_t>(unit));
        }
    }
    size_t at() const { return at_; }

private:
    ByteReader bytes_;
    size_t at_ = 0;
};

}  // namespace

bool ReadDialogTemplateFont(const uint8_t* bytes, size_t size, DialogTemplateFont* out) {
    if (!bytes || !out) return false;
    Reader r(bytes, size);
    DialogTemplateFont t;
    uint16_t version = 0, signature = 0, items = 0, x = 0, y = 0, cx = 0, cy = 0;
    if (!r.Word(&version) || !r.Word(&signature)) return false;
    // Only version 1 with signature 0xFFFF marks the extended form; any other pair is the older
    // form's style dword, read as two words.
    t.extended = version == 1 && signature == kOrdinalMark;
    if (t.extended) {
        uint32_t help = 0;
        if (!r.Dword(&help) || !r.Dword(&t.exStyle) || !r.Dword(&t.style)) return false;
    } else {
        // The older form starts with its style.
        t.style = version | static_cast<uint32_t>(signature) << 16;
        if (!r.Dword(&t.exStyle)) return false;
    }
    if (!r.Word(&items) || !r.Word(&x) || !r.Word(&y) || !r.Word(&cx) || !r.Word(&cy)) return false;
    // Width and height are signed 16-bit words, so 0xFFFF reads as -1 rather than 65535.
    t.cx = static_cast<int16_t>(cx);
    t.cy = static_cast<int16_t>(cy);
    // Whether a menu is present changes the frame size, so it is kept; the class is skipped, and
    // the title is read and dropped.
    if (!r.NameOrOrdinal(&t.menu) || !r.NameOrOrdinal() || !r.Text(nullptr)) return false;
    // Without DS_SETFONT no font block follows the title.
    if (!(t.style & kSetFont)) return false;
    // Recorded before the read, so a caller can patch the little-endian size in a copy of the
    // bytes.
    t.pointSizeAt = r.at();
    uint16_t points = 0;
    if (!r.Word(&points)) return false;
    t.pointSize = points;
    // The older form stores no charset, so 1 stands in as its DEFAULT_CHARSET; the extended form
    // overwrites it below.
    t.charset = 1;
    if (t.extended) {
        uint16_t weight = 0;
        uint8_t italic = 0, charset = 0;
        if (!r.Word(&weight) || !r.Byte(&italic) || !r.Byte(&charset)) return false;
        t.weight = weight;
        t.italic = italic != 0;
        t.charset = charset;
    }
    if (!r.Text(&t.face)) return false;
    *out = t;
    return true;
}
