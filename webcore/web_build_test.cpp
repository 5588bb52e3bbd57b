// The web build beside the core library: the same exports but
// VehicleInspection, no RTSP, decoding or trace in it, and its own
// language library.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/core_copy.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::BinFile;
using zentri_test::TempFolder;

// The web build's library and its own language library; the tests pass these names to BinFile, and
// look up the language library as a module once loaded.
constexpr char kWebCore[] = "HalvornikWeb_003906.dll";
constexpr char kWebLanguage[] = "Zentri360Web_003906.r";

// A PE file read as bytes (never loaded): its export and import names.
class PeFile {
public:
    // Reads the whole file and parses it at once; ok() stays false if any header is missing or out
    // of bounds.
    explicit PeFile(const std::string& path) : bytes_(zentri_test::ReadWholeFile(path)) { Parse(); }

    bool ok() const { return ok_; }
    const std::set<std::string>& exports() const { return exports_; }
    const std::set<std::string>& imports() const { return imports_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    template <typename T>
    bool Read(size_t offset, T* out) const {
        // Bounds check written as a subtraction so that offset plus sizeof(T) cannot overflow; an
        // offset past the end, or too close to it, fails without copying.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
        std::memcpy(out, bytes_.data() + offset, sizeof(T));
        return true;
    }
    // File offset of an RVA, through the section table; 0 when outside.
    size_t Offset(DWORD rva) const {
        // An RVA belongs to a section when it lies within VirtualAddress plus the larger of its
        // virtual and raw sizes; with VirtualAddress 0x1000 and PointerToRawData 0x400, RVA 0x1234
        // maps to file offset 0x634.
        for (const IMAGE_SECTION_HEADER& s : sections_)
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        return 0;
    }
    std::string Text(DWORD rva) const {
        const size_t at = Offset(rva);
        std::string out;
        // Copies bytes up to a NUL or the end of the file; testing `at` makes an unmapped RVA give
        // an empty string.
        for (size_t i = at; at && i < bytes_.size() && bytes_[i]; ++i) out += static_cast<char>(bytes_[i]);
        return out;
    }
    void Parse() {
        IMAGE_DOS_HEADER dos;
        // Each failed step returns early, so ok_ is set only after every header, export name and
        // import descriptor has been read.
        if (!Read(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
        DWORD signature = 0;
        IMAGE_FILE_HEADER file;
        const size_t nt = static_cast<size_t>(dos.e_lfanew);
        // The NT headers start at e_lfanew: a 4-byte signature, then the file header.
        if (!Read(nt, &signature) || signature != IMAGE_NT_SIGNATURE || !Read(nt + 4, &file)) return;
        const size_t optional = nt + 4 + sizeof file;
        WORD magic = 0;
        if (!Read(optional, &magic)) return;
        IMAGE_DATA_DIRECTORY exportDir{}, importDir{};
        // The magic word picks the 64-bit or 32-bit optional header, whose data directories sit at
        // different offsets.
        if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            IMAGE_OPTIONAL_HEADER64 h;
            if (!Read(optional, &h)) return;
            exportDir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
            importDir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        } else {
            IMAGE_OPTIONAL_HEADER32 h;
            if (!Read(optional, &h)) return;
            exportDir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
            importDir = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        }
        // The section table follows the optional header at its declared size, not at the size of
        // the struct read above.
        const size_t sectionTable = optional + file.SizeOfOptionalHeader;
        for (WORD i = 0; i < file.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            if (!Read(sectionTable + i * sizeof s, &s)) return;
            sections_.push_back(s);
        }
        IMAGE_EXPORT_DIRECTORY ex;
        if (exportDir.VirtualAddress && Read(Offset(exportDir.VirtualAddress), &ex)) {
            for (DWORD i = 0; i < ex.NumberOfNames; ++i) {
                DWORD nameRva = 0;
                // AddressOfNames is an array of 4-byte RVAs, one per named export; exports with
                // only an ordinal never reach the set.
                if (!Read(Offset(ex.AddressOfNames) + i * 4, &nameRva)) return;
                exports_.insert(Text(nameRva));
            }
        }
        // Import descriptors follow one another until one has Name 0; the loop does not run when
        // the image has no import directory or it maps to no section.
        for (size_t at = Offset(importDir.VirtualAddress); importDir.VirtualAddress && at; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR d;
            if (!Read(at, &d) || d.Name == 0) break;
            std::string name = Text(d.Name);
            // DLL names are lowercased so the prefix test below ignores case.
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
            imports_.insert(name);
        }
        ok_ = true;
    }

    std::vector<unsigned char> bytes_;
    std::vector<IMAGE_SECTION_HEADER> sections_;
    std::set<std::string> exports_;
    std::set<std::string> imports_;
    bool ok_ = false;
};

// Searches the raw file bytes, so text anywhere in the image counts, not only names in the tables.
bool Contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(WebBuild, ExportsAreTheCoresButVehicleInspection) {
    const PeFile core(BinFile("Halvornik_003906.dll"));
    const PeFile web(BinFile(kWebCore));
    ASSERT_TRUE(core.ok());
    ASSERT_TRUE(web.ok());
    // Without this, erasing a missing name would leave the comparison below proving nothing about
    // VehicleInspection.
    ASSERT_TRUE(core.exports().count("VehicleInspection"));
    std::set<std::string> expected = core.exports();
    expected.erase("VehicleInspection");
    // Set equality: the web build adds no export and drops none but VehicleInspection.
    EXPECT_EQ(web.exports(), expected);
    for (const char* name : {"HalvornikWndProc", "SnapFrameWndProc", "SetCallID", "HalvornikInit", "gfMotionBlock"})
        EXPECT_TRUE(web.exports().count(name)) << name;
}

// No RTSP client, video decoding or debug trace: the web build names no
// FFmpeg library, no trace window and no RTSP client of its own.
TEST(WebBuild, CarriesNoRtspDecodingOrTrace) {
    const PeFile web(BinFile(kWebCore));
    ASSERT_TRUE(web.ok());
    for (const std::string& dll : web.imports())
        EXPECT_EQ(dll.rfind("av", 0), std::string::npos) << dll;
    for (const char* text : {"avcodec", "avformat", "avutil", "swscale", "DbgView", "Halvornik RTSP"})
        EXPECT_FALSE(Contains(web.bytes(), text)) << text;
}

using IntFn = int(__stdcall*)();

bool ClassRegistered(HMODULE module, const char* name) {
    // cbSize, the first member, must hold the structure's size before GetClassInfoExA is called.
    WNDCLASSEXA wc = {sizeof wc};
    return GetClassInfoExA(module, name, &wc) != 0;
}

// A copy of a library (and the given companions) in a folder of its own.
HMODULE LoadCopy(const TempFolder& folder, const char* library, std::initializer_list<const char*> companions) {
    // FALSE lets the copy overwrite a file already in the folder; companions are copied before the
    // library is loaded.
    for (const char* name : companions) CopyFileA(BinFile(name).c_str(), folder.File(name).c_str(), FALSE);
    CopyFileA(BinFile(library).c_str(), folder.File(library).c_str(), FALSE);
    return LoadLibraryA(folder.File(library).c_str());
}

TEST(WebBuild, StartsWithItsOwnLanguageLibrary) {
    TempFolder folder;
    HMODULE web = LoadCopy(folder, kWebCore, {kWebLanguage});
    ASSERT_TRUE(web);
    auto init = reinterpret_cast<IntFn>(reinterpret_cast<void*>(GetProcAddress(web, "HalvornikInit")));
    ASSERT_TRUE(init);
    // HalvornikInit returns 1 when start-up succeeds.
    EXPECT_EQ(init(), 1);
    // The full path shows the language library was loaded from the temporary folder, and the next
    // line that the core's language library was not.
    EXPECT_TRUE(GetModuleHandleA(folder.File(kWebLanguage).c_str()));
    EXPECT_FALSE(GetModuleHandleA("Zentri360_003906.r"));
    EXPECT_TRUE(ClassRegistered(web, "Brenvik Halvornik Classic"));
    FreeLibrary(web);
}

// Without "Zentri360Web_003906.r" the web build makes no window, while the
// core library beside it, with its own language library, still works.
TEST(WebBuild, WithoutItsLanguageLibraryMakesNoWindow) {
    TempFolder folder;
    // Only the core's language library is placed beside the web build, and the core library shares
    // the folder and finds it there.
    HMODULE web = LoadCopy(folder, kWebCore, {"Zentri360_003906.r"});
    HMODULE core = LoadCopy(folder, "Halvornik_003906.dll", {});
    ASSERT_TRUE(web && core);
    auto webInit = reinterpret_cast<IntFn>(reinterpret_cast<void*>(GetProcAddress(web, "HalvornikInit")));
    auto coreInit = reinterpret_cast<IntFn>(reinterpret_cast<void*>(GetProcAddress(core, "HalvornikInit")));
    // The web build's start-up fails and registers no window class, while the core's succeeds.
    EXPECT_EQ(webInit(), 0);
    EXPECT_FALSE(ClassRegistered(web, "Brenvik Halvornik Classic"));
    EXPECT_EQ(coreInit(), 1);
    EXPECT_TRUE(ClassRegistered(core, "Brenvik Halvornik Classic"));
    // Both libraries are freed so that no window class or module outlives the test.
    FreeLibrary(core);
    FreeLibrary(web);
}

}  // namespace
