// The size and font of dialog templates of either form, read from their
// bytes; cut or fontless templates give nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/view/dialog_template.h"

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    void Word(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(uint32_t v) {
        Word(static_cast<uint16_t>(v & 0xFFFF));
        Word(static_cast<uint16_t>(v >> 16));
    }
    void Text(const std::u16string& t) {
        for (char16_t c : t) Word(c);
        Word(0);
    }
};

constexpr uint32_t kStyle = 0x80C800C0;  // popup, caption, system menu, DS_SETFONT | DS_MODALFRAME

// A DLGTEMPLATEEX: a menu by name or none, the class by ordinal, a title,
// then the font.
std::vector<uint8_t> Extended(uint32_t style, bool menu, uint16_t points, const std::u16string& face, size_t* at) {
    Bytes t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);           // help id
    t.Dword(0x00000008);  // extended style
    t.Dword(style);
    t.Word(3);  // items
    for (uint16_t v : {0, 0, 331, 264}) t.Word(v);
    if (menu) t.Text(u"DVRList");
    else t.Word(0);
    t.Word(0xFFFF);
    t.Word(0x0082);
    t.Text(u"Camera Configuration");
    *at = t.b.size();
    t.Word(points);
    t.Word(700);
    t.b.push_back(1);
    t.b.push_back(0);
    t.Text(face);
    return t.b;
}

// The older DLGTEMPLATE: style first, the font as a size and a face only.
std::vector<uint8_t> Older(uint32_t style, uint16_t points, const std::u16string& face, size_t* at) {
    Bytes t;
    t.Dword(style);
    t.Dword(0);
    t.Word(1);
    for (uint16_t v : {10, 10, 171, 120}) t.Word(v);
    t.Word(0);
    t.Word(0);
    t.Text(u"");
    *at = t.b.size();
    t.Word(points);
    t.Text(face);
    return t.b;
}

TEST(DialogTemplateTest, ReadsTheSizeAndFontOfEitherForm) {
    size_t at = 0;
    DialogTemplateFont t;
    const std::vector<uint8_t> ex = Extended(kStyle, true, 10, u"Tahoma", &at);
    ASSERT_TRUE(ReadDialogTemplateFont(ex.data(), ex.size(), &t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.style, kStyle);
    EXPECT_EQ(t.exStyle, 8u);
    EXPECT_EQ(t.cx, 331);
    EXPECT_EQ(t.cy, 264);
    EXPECT_TRUE(t.menu);
    EXPECT_EQ(t.pointSizeAt, at);
    EXPECT_EQ(t.pointSize, 10);
    EXPECT_EQ(t.weight, 700);
    EXPECT_TRUE(t.italic);
    EXPECT_EQ(t.face, u"Tahoma");

    const std::vector<uint8_t> old = Older(kStyle, 8, u"MS Shell Dlg", &at);
    ASSERT_TRUE(ReadDialogTemplateFont(old.data(), old.size(), &t));
    EXPECT_FALSE(t.extended);
    EXPECT_EQ(t.style, kStyle);
    EXPECT_EQ(t.cx, 171);
    EXPECT_EQ(t.cy, 120);
    EXPECT_FALSE(t.menu);
    EXPECT_EQ(t.pointSizeAt, at);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.face, u"MS Shell Dlg");
}

TEST(DialogTemplateTest, CutAndFontlessTemplatesGiveNothing) {
    size_t at = 0;
    DialogTemplateFont t;
    const std::vector<uint8_t> whole = Extended(kStyle, false, 9, u"Tahoma", &at);
    // Every cut short of the face's end.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(ReadDialogTemplateFont(whole.data(), n, &t)) << n << " bytes";
    const std::vector<uint8_t> fontless = Extended(kStyle & ~0x40u, false, 9, u"Tahoma", &at);
    EXPECT_FALSE(ReadDialogTemplateFont(fontless.data(), fontless.size(), &t));
    EXPECT_FALSE(ReadDialogTemplateFont(nullptr, 0, &t));
}

}  // namespace
