// The pack tools: zip archives written and read back (ZIP64 too), damaged
// and hostile archives refused, the options of makesfx, and both programs
// run as the packs run them, down to a self-extractor that unpacks itself.
#include <windows.h>
#include <tlhelp32.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/brenvikzip/zip_file.h"
#include "platform/brenvikzip/zip_format.h"
#include "platform/makesfx/sfx_icon.h"
#include "platform/makesfx/sfx_layout.h"
#include "platform/makesfx/sfx_options.h"
#include "tests/support/system_text.h"
#include "tests/support/temp_folder.h"

using zentri_test::FileExists;
using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds deterministic bytes that compress partly: each seventh byte, from index 0, comes from a
// running linear congruential state, and the rest repeat the letters 'a' to 'm'. For example,
// index 1 is 'a' + 1 = 'b' and index 13 is 'a' + 0 = 'a', whatever the seed. The same size and
// seed always give the same bytes, so tests can compare a round trip with a fresh call.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so this step never overflows.
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<unsigned char>(i % 7 == 0 ? seed >> 16 : 'a' + i % 13);
    }
    return b;
}

// Every entry of the archive, read back through the reader.
std::vector<std::pair<std::string, Bytes>> ReadArchive(const std::string& path, bool* ok) {
    // The pairs come in the order the reader lists its entries. An archive with no entries yields
    // an empty list with *ok true.
    std::vector<std::pair<std::string, Bytes>> out;
    *ok = false;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened leaves *ok false and the list empty.
    if (f == INVALID_HANDLE_VALUE) return out;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    ZipReader reader;
    // The whole file is given as the archive range: offset 0 and its full size.
    if (reader.Open(f, 0, static_cast<uint64_t>(size.QuadPart))) {
        *ok = true;
        TempFolder scratch;
        for (const zipfmt::Entry& e : reader.Entries()) {
            // Every entry is written to the same scratch file, which CREATE_ALWAYS empties each
            // time. Its bytes are read back before the next entry replaces them.
            const std::string target = scratch.File("entry");
            HANDLE o = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            const bool extracted = reader.Extract(e, o);
            CloseHandle(o);
            *ok = *ok && extracted;
            out.emplace_back(e.name, ReadWholeFile(target));
        }
    }
    CloseHandle(f);
    return out;
}

// Writes three files of 0, 300000 and 2500000 bytes, then archives them under several level and
// ZIP64-threshold settings. Each archive must read back to exactly the same names and bytes, in
// the same order.
TEST(ZipArchive, WrittenFilesReadBackWholeAtEveryLevelAndAsZip64) {
    TempFolder folder;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.txt", {}}, {"text.log", Bytes(300000, 'x')}, {"mixed.Z360", Pattern(2500000, 7)}};
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        ASSERT_TRUE(WriteWholeFile(folder.File(name), bytes.data(), bytes.size()));
        paths.push_back(folder.File(name));
    }
    struct Case {
        int level;
        uint64_t zip64From;
    };
    // Levels 9, 0 and 1 are covered. zip64From sits far above every file size in the first two
    // cases and at 0 and 1000 in the others, so both kinds of records are checked.
    for (const Case c : {Case{9, 0xFF000000ull}, Case{0, 0xFF000000ull}, Case{1, 0}, Case{9, 1000}}) {
        ZipWriteOptions options;
        options.level = c.level;
        options.junkPaths = true;
        options.zip64From = c.zip64From;
        std::string message;
        const std::string archive = folder.File("out.zip");
        // junkPaths stores only the file names, which is why the read-back names equal the short
        // names in files.
        ASSERT_EQ(WriteZipArchive(archive, paths, options, &message), kZipOk) << message;
        bool ok = false;
        // The comparison covers order too, so the writer must keep the order of paths.
        EXPECT_EQ(ReadArchive(archive, &ok), files) << "level " << c.level << " zip64 from " << c.zip64From;
        EXPECT_TRUE(ok);
        DeleteFileA(archive.c_str());
    }
}

// The central directory of an archive past 4 GiB: sizes and offsets in
// ZIP64 fields and end records, parsed back.
TEST(ZipArchive, Zip64RecordsCarrySizesAndOffsetsPast4GiB) {
    zipfmt::Entry big;
    big.name = "2011022314Gate.Z360";
    // 5000000000 is above 2^32 (4294967296), so neither size of this entry fits a 32-bit field.
    big.size = 5000000000ull;
    big.compressedSize = 4900000000ull;
    big.localOffset = 0;
    big.crc = 0x12345678;
    zipfmt::Entry after = big;
    after.name = "ZentriDVR.dvr";
    after.size = 19;
    after.compressedSize = 21;
    // The second entry starts past 4 GiB, so its offset also needs a 64-bit field.
    after.localOffset = 4900000100ull;
    std::vector<uint8_t> directory = zipfmt::CentralHeader(big);
    const std::vector<uint8_t> second = zipfmt::CentralHeader(after);
    directory.insert(directory.end(), second.begin(), second.end());
    // Only the bytes from this offset to the end are kept in memory: the central directory
    // followed by the end records.
    const uint64_t directoryOffset = 4900000200ull;
    const std::vector<uint8_t> end = zipfmt::EndRecords(2, directoryOffset, directory.size());
    std::vector<uint8_t> tail = directory;
    tail.insert(tail.end(), end.begin(), end.end());
    // archiveSize is what the archive's total length would be: 4900000200 plus the tail.
    // FindDirectory must check the directory against it without seeing the gigabytes before the
    // tail.
    const uint64_t archiveSize = directoryOffset + tail.size();

    zipfmt::Directory found;
    // The tail's first byte stands for directoryOffset in the archive, so the offsets found in the
    // end records are matched against that base.
    ASSERT_TRUE(zipfmt::FindDirectory(tail.data(), tail.size(), directoryOffset, archiveSize, &found));
    EXPECT_EQ(found.entryCount, 2u);
    EXPECT_EQ(found.offset, directoryOffset);
    EXPECT_EQ(found.size, directory.size());
    std::vector<zipfmt::Entry> entries;
    // The entry count of 2 and archiveSize are passed in so that the parser can check each header
    // against them.
    ASSERT_TRUE(zipfmt::ParseDirectory(directory.data(), directory.size(), 2, archiveSize, &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].size, big.size);
    EXPECT_EQ(entries[0].compressedSize, big.compressedSize);
    EXPECT_EQ(entries[1].localOffset, after.localOffset);
    EXPECT_EQ(entries[1].name, "ZentriDVR.dvr");
}

// Damages one valid archive in five ways. ReadArchive must report failure for each, whether Open
// refuses the file or an extraction fails.
TEST(ZipArchive, DamagedArchivesAreRefusedWithoutReadingPastThem) {
    TempFolder folder;
    const Bytes content = Pattern(50000, 3);
    ASSERT_TRUE(WriteWholeFile(folder.File("a.bin"), content.data(), content.size()));
    std::string message;
    ZipWriteOptions options;
    options.junkPaths = true;
    ASSERT_EQ(WriteZipArchive(folder.File("good.zip"), {folder.File("a.bin")}, options, &message), kZipOk);
    const Bytes good = ReadWholeFile(folder.File("good.zip"));
    struct Damage {
        const char* what;
        size_t keep;      // bytes kept from the start
        size_t flipAt;    // a byte changed (npos: none)
    };
    // npos marks a case that only truncates and flips no byte.
    const size_t npos = static_cast<size_t>(-1);
    const Damage cases[] = {
        {"cut in the data", good.size() / 2, npos},
        {"cut in the end record", good.size() - 5, npos},
        {"nothing", 0, npos},
        {"data changed", good.size(), 100},
        {"directory offset changed", good.size(), good.size() - 6},
    };
    for (const Damage& d : cases) {
        // keep 0 gives an empty file. good.size() keeps the whole archive, so that only the
        // flipped byte differs.
        Bytes bytes(good.begin(), good.begin() + d.keep);
        // Byte 100 lies past the local header of the five-letter name, inside the stored data.
        // good.size() - 6 is the first byte of the directory offset in the classic end record,
        // because 4 bytes of offset and 2 of comment length end the file.
        if (d.flipAt != npos) bytes[d.flipAt] ^= 0x5A;
        ASSERT_TRUE(WriteWholeFile(folder.File("bad.zip"), bytes.data(), bytes.size()));
        bool ok = true;
        ReadArchive(folder.File("bad.zip"), &ok);
        EXPECT_FALSE(ok) << d.what;
    }
}

TEST(ZipArchive, OnlyPlainFileNamesMayBeExtracted) {
    // These names are accepted even though several start like a device name, for example
    // "CONSOLE.txt", "com10.txt", "lpt0" and "COM1X.txt". Names with a tilde are also accepted
    // when they are not in the form of a short name.
    for (const char* name : {"Kelpview.exe", "2011022314Gate.Z360", "a b.360", "CONSOLE.txt", "com10.txt", "lpt0",
                             "AUXILIARY", "nul-file.txt", "a~b.txt", "LONGNAME~1.TXT", "COM1X.txt"})
        EXPECT_TRUE(zipfmt::IsPlainFileName(name)) << name;
    // Windows opens a device, or another entry's file (its short name), for
    // these.
    for (const char* name : {"", ".", "..", "..\\evil.dll", "../evil.dll", "C:evil.dll", "sub/file", "a:b", "x.",
                             "x ", "a\"b", "CON", "con.txt", "Nul.tar.gz", "PRN", "aux.Z360", "COM1", "com9.dll",
                             "LPT1.txt", "lpt9 .log", "CONIN$", "conout$.txt", "CLOCK$", "COM\xB9.txt", "LPT\xC2\xB2",
                             "LONGNA~1.TXT", "PROGR~12"})
        EXPECT_FALSE(zipfmt::IsPlainFileName(name)) << name;
}

// Each case is run through both the byte-based check and the Windows-based check. Both must agree
// on the verdict and on the name they report. In a clashing pair, the later name is the one
// reported.
TEST(ZipArchive, TheNamesOfOneArchiveMustFitOneFolder) {
    struct Case {
        std::vector<std::string> names;
        const char* bad;  // null: the names fit
    } cases[] = {
        {{"IJL15.DLL", "DVRZentri.exe", "2011022314Gate.Z360", "ZentriDVR.dvr"}, nullptr},
        {{"ok.txt", "OK.TXT"}, "OK.TXT"},
        {{"Gate.Z360", "other.dvr", "gATE.z360"}, "gATE.z360"},
        {{"ok.txt", "CON.txt", "more.txt"}, "CON.txt"},
        {{"ok.txt", "ok.txt"}, "ok.txt"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        std::string bad;
        // An empty list fits. An exact duplicate fails just as a case-only duplicate does.
        EXPECT_EQ(zipfmt::ArchiveNamesFit(c.names, &bad), c.bad == nullptr) << c.names.size();
        if (c.bad) EXPECT_EQ(bad, c.bad);
        bad.clear();
        EXPECT_EQ(ArchiveNamesFitOnWindows(c.names, &bad), c.bad == nullptr) << c.names.size();
        if (c.bad) EXPECT_EQ(bad, c.bad);
    }
    // Letters beyond ASCII that Windows folds into one another.
    std::string bad;
    // The two checks differ only here: the byte rules keep these two names apart, while the
    // Windows rules treat them as one name.
    EXPECT_TRUE(zipfmt::ArchiveNamesFit({"\xE4.txt", "\xC4.txt"}, &bad)) << "byte rules alone do not fold them";
    EXPECT_FALSE(ArchiveNamesFitOnWindows({"\xE4.txt", "\xC4.txt"}, &bad));
}

TEST(SfxOptions, ThePacksCommandLineParsesAndBadOnesAreRefused) {
    // The command line is parsed as one string. The /intro value holds a real newline character,
    // which must survive parsing unchanged.
    SfxOptions o;
    std::string message;
    ASSERT_TRUE(ParseSfxOptions("makesfx /zip=\"C:\\w\\a b.zip\" /sfx=\"C:\\w\\a b.exe\" /exec=\"Kelpview.exe\" "
                                "/title=\"Zentri DVR Player\" /intro=\"Line one\nLine two\" /website=\"http://x\" "
                                "/icon=\"360.ico\" /overwrite /autoextract /defaultpath=\"$targetdir$\\ZentriDVR\"",
                                &o, &message))
        << message;
    EXPECT_EQ(o.zip, "C:\\w\\a b.zip");
    EXPECT_EQ(o.sfx, "C:\\w\\a b.exe");
    EXPECT_EQ(o.exec, "Kelpview.exe");
    EXPECT_EQ(o.title, "Zentri DVR Player");
    EXPECT_EQ(o.intro, "Line one\nLine two");
    EXPECT_EQ(o.icon, "360.ico");
    EXPECT_TRUE(o.overwrite);
    EXPECT_TRUE(o.autoExtract);
    EXPECT_EQ(o.defaultPath, "$targetdir$\\ZentriDVR");
    // ExpandTargetDir replaces $targetdir$ with the folder it is given, so "$targetdir$\ZentriDVR"
    // becomes "D:\got\ZentriDVR".
    EXPECT_EQ(sfx::ExpandTargetDir(o.defaultPath, "D:\\got"), "D:\\got\\ZentriDVR");

    // The lines refused are: no /zip, no /sfx, an unknown switch, an unclosed quote, a value on a
    // flag, an /exec outside the archive's folder, and a stray word.
    for (const char* bad : {"makesfx /sfx=\"a.exe\"", "makesfx /zip=\"a.zip\"", "makesfx /zip=\"a.zip\" /sfx=\"b.exe\" /nope",
                            "makesfx /zip=\"a.zip /sfx=\"b.exe\"", "makesfx /zip=\"a.zip\" /sfx=\"b.exe\" /overwrite=1",
                            "makesfx /zip=\"a.zip\" /sfx=\"b.exe\" /exec=\"..\\x.exe\"", "makesfx /zip=a.zip /sfx=b.exe stray"})
        EXPECT_FALSE(ParseSfxOptions(bad, &o, &message)) << bad;
}

// The trailer describes the layout: the zip at 1000 to 1500, then settings at 1500 to 1560.
// DecodeTrailer gets the file size and checks that both ranges leave room for the trailer at the
// end.
TEST(SfxLayout, TrailersThatPointOutsideTheFileAreRefused) {
    sfx::Trailer t{};
    std::memcpy(t.magic, sfx::kTrailerMagic, sizeof t.magic);
    t.version = sfx::kTrailerVersion;
    t.zipOffset = 1000;
    t.zipSize = 500;
    t.settingsOffset = 1500;
    t.settingsSize = 60;
    // With 1600 bytes, the file ends where the encoded trailer after the settings ends. With one
    // byte less, the settings overlap the trailer.
    const uint64_t fileSize = 1600;
    sfx::Trailer out;
    std::vector<uint8_t> bytes = sfx::EncodeTrailer(t);
    EXPECT_TRUE(sfx::DecodeTrailer(bytes.data(), bytes.size(), fileSize, &out));
    EXPECT_FALSE(sfx::DecodeTrailer(bytes.data(), bytes.size(), fileSize - 1, &out)) << "settings run into the trailer";
    // 1000 + (2^64 - 11) wraps to 989. Without an overflow check, that end would look as if it lay
    // inside the file.
    t.zipSize = ~0ull - 10;
    bytes = sfx::EncodeTrailer(t);
    EXPECT_FALSE(sfx::DecodeTrailer(bytes.data(), bytes.size(), fileSize, &out)) << "offset + size wraps";
    sfx::Settings s{{"exec", "Kelpview.exe"}, {"intro", "a\nb"}};
    const std::vector<uint8_t> encoded = sfx::EncodeSettings(s);
    sfx::Settings back;
    // Settings are key and value texts. They must round-trip exactly, including a value that
    // contains a newline.
    EXPECT_TRUE(sfx::DecodeSettings(encoded.data(), encoded.size(), &back));
    EXPECT_EQ(back, s);
    EXPECT_FALSE(sfx::DecodeSettings(encoded.data(), encoded.size() - 1, &back)) << "a text without its end";
}

TEST(SfxIcon, IconFilesBecomeIconAndGroupResources) {
    // One 16 x 16 image of 40 + 1024 + 64 bytes.
    Bytes ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // The ICO header is 6 bytes (reserved, type 1, count 1) plus one 16-byte directory entry, so
    // the image starts at offset 22. The image is a 40-byte bitmap header, 16 x 16 x 4 bytes of
    // colour and a 16-row AND mask of 4 bytes per row.
    const uint32_t length = 40 + 1024 + 64, offset = 22;
    // The entry's byte count and offset are written little-endian, least significant byte first.
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<unsigned char>(length >> (8 * i)));
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<unsigned char>(offset >> (8 * i)));
    ico.resize(offset + length, 0);
    IconResources resources;
    ASSERT_TRUE(ParseIconFile(ico.data(), ico.size(), &resources));
    ASSERT_EQ(resources.images.size(), 1u);
    EXPECT_EQ(resources.images[0].size(), length);
    // The group resource is a 6-byte header plus one 14-byte entry per image. The entry replaces
    // the file's 4-byte image offset with a 2-byte resource id.
    EXPECT_EQ(resources.group.size(), 6u + 14u);
    // One byte short puts the image's end past the buffer, so parsing must fail rather than read
    // past it.
    EXPECT_FALSE(ParseIconFile(ico.data(), ico.size() - 1, &resources)) << "an image past the end";
}

// ------------------------------------------------------- the programs

std::string BinFile(const char* name) {
    // Test programs and tools are looked up beside the running test executable. For example,
    // "C:\b\t.exe" gives "C:\b\" + name.
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string bin = path;
    return bin.substr(0, bin.find_last_of('\\') + 1) + name;
}

// Starts a program without a console window, using folder as its working directory, and returns
// its exit code. It returns 1000 if the process cannot be created and 1001 if it has not ended
// within 60 seconds.
DWORD RunProgram(const std::string& program, std::string line, const std::string& folder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // line is taken by value because CreateProcessA needs a writable command-line buffer.
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
                        &si, &pi))
        return 1000;
    DWORD code = 1001;
    // On a timeout the process is left running; only the handles are closed.
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Runs the zip program with the options the packs use and checks the archive it writes. It then
// checks that each bad command exits with its own code and leaves no archive behind.
TEST(PackPrograms, TheZipCommandTakesThePacksOptionsAndFailsCleanly) {
    TempFolder folder;
    const Bytes one = Pattern(70000, 1), two = Pattern(10, 2);
    ASSERT_TRUE(WriteWholeFile(folder.File("one.Z360"), one.data(), one.size()));
    ASSERT_TRUE(CreateDirectoryA(folder.File("sub").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder.File("sub\\two.dvr"), two.data(), two.size()));
    const std::string zip = BinFile("BRENVIKZIP.exe");
    const std::string archive = folder.File("pack.zip");
    // Both file names are relative to the working folder. -j drops "sub\" from the stored name.
    EXPECT_EQ(RunProgram(zip, "BRENVIKZIP -9 -q -v -j \"" + archive + "\" \"one.Z360\" \"sub\\two.dvr\" ", folder.path()), 0u);
    bool ok = false;
    const auto entries = ReadArchive(archive, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, Bytes>>{{"one.Z360", one}, {"two.dvr", two}}));

    struct Bad {
        const char* what;
        std::string arguments;
        DWORD code;
    };
    // The exit codes are 18 for a file that is missing, 16 for an unknown option or a name clash,
    // and 12 when no files are given.
    const Bad cases[] = {
        {"a file that is not there", "-9 -q -j \"bad.zip\" \"one.Z360\" \"gone.dvr\"", 18},
        {"an unknown option", "-9 -x \"bad.zip\" \"one.Z360\"", 16},
        {"one name twice after -j", "-j \"bad.zip\" \"one.Z360\" \"sub\\..\\one.Z360\"", 16},
        {"no files", "-9 \"bad.zip\"", 12},
    };
    for (const Bad& b : cases) {
        // With -j, "sub\..\one.Z360" is stored as "one.Z360", a second entry of that name, so the
        // command must be refused.
        EXPECT_EQ(RunProgram(zip, "BRENVIKZIP " + b.arguments, folder.path()), b.code) << b.what;
        // bad.zip is never created successfully, so its absence after each case shows that no
        // partial archive was kept.
        EXPECT_FALSE(FileExists(folder.File("bad.zip"))) << b.what << ": no archive is left";
    }
}

// Zips two files, then has makesfx build an extractor with an icon. The extractor must unpack into
// a folder beside itself, named by the default path, even when started from elsewhere. Bad makesfx
// commands must leave no program behind.
TEST(PackPrograms, MakesfxBuildsAProgramThatUnpacksItselfBesideItself) {
    TempFolder folder;
    const Bytes data = Pattern(123456, 9);
    ASSERT_TRUE(WriteWholeFile(folder.File("2011022314Gate.Z360"), data.data(), data.size()));
    // The second file's content is the 19-byte name of the first file.
    ASSERT_TRUE(WriteWholeFile(folder.File("ZentriDVR.dvr"), "2011022314Gate.Z360", 19));
    ASSERT_TRUE(CopyFileA(BinFile("360.ico").c_str(), folder.File("360.ico").c_str(), FALSE));
    ASSERT_EQ(RunProgram(BinFile("BRENVIKZIP.exe"),
                  "BRENVIKZIP -9 -q -v -j \"" + folder.File("p.zip") + "\" \"2011022314Gate.Z360\" \"ZentriDVR.dvr\" ",
                  folder.path()),
              0u);
    const std::string program = folder.File("Gate pack.exe");
    // No /exec: nothing is started after extraction.
    EXPECT_EQ(RunProgram(BinFile("makesfx.exe"),
                  "makesfx /zip=\"" + folder.File("p.zip") + "\" /sfx=\"" + program +
                      "\" /title=\"Zentri DVR Player\" /intro=\"Hello\" /website=\"http://x\" /icon=\"360.ico\" "
                      "/overwrite /autoextract /defaultpath=\"$targetdir$\\ZentriDVR\"",
                  folder.path()),
              0u);
    ASSERT_TRUE(FileExists(program));
    // The program carries the icon.
    HMODULE image = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(image);
    // Resource type 14 is RT_GROUP_ICON, and id 1 is the group that makesfx is expected to write.
    EXPECT_TRUE(FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)));
    FreeLibrary(image);

    // Run from another folder: it extracts beside itself, not where it was
    // started from.
    TempFolder elsewhere;
    // The working folder is elsewhere, yet the files must appear under folder. $targetdir$ is
    // therefore taken from the program's own location.
    EXPECT_EQ(RunProgram(program, "\"" + program + "\"", elsewhere.path()), 0u);
    EXPECT_EQ(ReadWholeFile(folder.File("ZentriDVR\\2011022314Gate.Z360")), data);
    const std::string list = "2011022314Gate.Z360";
    EXPECT_EQ(ReadWholeFile(folder.File("ZentriDVR\\ZentriDVR.dvr")), Bytes(list.begin(), list.end()));
    // The folder the program was started from must stay empty.
    EXPECT_EQ(elsewhere.FileCount(), 0);

    // Failures: no archive, a damaged archive, an unknown option.
    ASSERT_TRUE(WriteWholeFile(folder.File("junk.zip"), "not a zip", 9));
    // The three failures are: an archive that does not exist, a 9-byte file that is not a zip, and
    // an unknown /silent switch. Each must exit nonzero and must not create x.exe.
    for (const std::string& arguments :
         {"/zip=\"" + folder.File("none.zip") + "\" /sfx=\"" + folder.File("x.exe") + "\"",
          "/zip=\"" + folder.File("junk.zip") + "\" /sfx=\"" + folder.File("x.exe") + "\"",
          "/zip=\"" + folder.File("p.zip") + "\" /sfx=\"" + folder.File("x.exe") + "\" /silent"}) {
        EXPECT_NE(RunProgram(BinFile("makesfx.exe"), "makesfx " + arguments, folder.path()), 0u) << arguments;
        EXPECT_FALSE(FileExists(folder.File("x.exe"))) << arguments;
    }
}

// ------------------------------------------------ hostile archives

using Entries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of stored entries with the names given, whatever they are.
Bytes HandMadeZip(const Entries& entries) {
    Bytes zip;
    std::vector<uint8_t> directory;
    for (const auto& [name, content] : entries) {
        zipfmt::Entry e;
        e.name = name;
        e.method = zipfmt::kMethodStored;
        // zlib's crc32 takes a uInt length, so each content must stay below 4 GiB. The largest
        // here is 10 MiB.
        e.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        e.size = e.compressedSize = content.size();
        // Entries are stored method, so size equals compressed size. Each local header starts
        // where the previous entry's data ended.
        e.localOffset = zip.size();
        const std::vector<uint8_t> local = zipfmt::LocalHeader(e);
        zip.insert(zip.end(), local.begin(), local.end());
        zip.insert(zip.end(), content.begin(), content.end());
        const std::vector<uint8_t> central = zipfmt::CentralHeader(e);
        directory.insert(directory.end(), central.begin(), central.end());
    }
    // The central directory follows the last entry's data, and the end records give its offset and
    // size.
    const uint64_t at = zip.size();
    zip.insert(zip.end(), directory.begin(), directory.end());
    const std::vector<uint8_t> end = zipfmt::EndRecords(entries.size(), at, directory.size());
    zip.insert(zip.end(), end.begin(), end.end());
    return zip;
}

// A self-extractor as makesfx lays it out (the extractor, the archive, the
// settings, the trailer), built here so that makesfx's own checks are not
// in the way.
bool WriteSelfExtractor(const std::string& path, const Bytes& zip, const sfx::Settings& settings) {
    // The extractor's own bytes start the file. Without them no self-extractor can be made, and
    // the function reports false.
    Bytes program = ReadWholeFile(BinFile("ZentriSfx.exe"));
    if (program.empty()) return false;
    sfx::Trailer t{};
    std::memcpy(t.magic, sfx::kTrailerMagic, sizeof t.magic);
    t.version = sfx::kTrailerVersion;
    // Each offset is taken from the buffer size just before its part is appended, so it is an
    // absolute position in the final file.
    t.zipOffset = program.size();
    t.zipSize = zip.size();
    program.insert(program.end(), zip.begin(), zip.end());
    const std::vector<uint8_t> encoded = sfx::EncodeSettings(settings);
    // The trailer is encoded last, once both offsets and sizes are known, and it ends the file.
    t.settingsOffset = program.size();
    t.settingsSize = static_cast<uint32_t>(encoded.size());
    program.insert(program.end(), encoded.begin(), encoded.end());
    const std::vector<uint8_t> trailer = sfx::EncodeTrailer(t);
    program.insert(program.end(), trailer.begin(), trailer.end());
    return WriteWholeFile(path, program.data(), program.size());
}

// Returns the full path of a process's program file. The result is empty when the process cannot
// be opened, for example one of higher privilege, or when the query fails.
std::string ImageOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    char image[MAX_PATH * 2] = "";
    // size goes in as the buffer length and comes back as the path length.
    DWORD size = sizeof image;
    if (!QueryFullProcessImageNameA(process, 0, image, &size)) image[0] = '\0';
    CloseHandle(process);
    return image;
}

// Carries the process to look for into FindBoxOf, and the box it finds back out.
struct BoxSearch {
    DWORD processId;
    HWND box;
};

// Called by EnumWindows for each top-level window. It stops at the first dialog window of the
// given process.
BOOL CALLBACK FindBoxOf(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    char cls[16] = "";
    // "#32770" is the window class of standard dialogs, message boxes included.
    if (id == search->processId && GetClassNameA(window, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0) {
        search->box = window;
        // Returning FALSE stops the enumeration, so at most one box is found per search.
        return FALSE;
    }
    return TRUE;
}

// Runs a program that may stop at a message box: its boxes are answered
// with OK and their texts kept. The exit code, or 1001 after a minute.
DWORD RunAnsweringBoxes(const std::string& program, std::string line, const std::string& folder,
                        std::vector<std::string>* texts) {
    // Unlike RunProgram, no creation flags are passed, and the program runs for up to 600 steps of
    // 100 ms each.
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return 1000;
    DWORD code = 1001;
    // A box answered already but slow to go (a loaded machine) is answered
    // again, not counted again.
    std::vector<HWND> answered;
    // Each step first checks whether the process has ended, then looks for a box. A box reached
    // after the process ends is never searched for.
    for (int i = 0; i < 600; ++i) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) {
            GetExitCodeProcess(pi.hProcess, &code);
            break;
        }
        BoxSearch search{pi.dwProcessId, nullptr};
        EnumWindows(FindBoxOf, reinterpret_cast<LPARAM>(&search));
        if (!search.box) continue;
        // A box that was already recorded is only sent OK again, so its text is kept once.
        if (std::find(answered.begin(), answered.end(), search.box) != answered.end()) {
            PostMessageA(search.box, WM_COMMAND, IDOK, 0);
            continue;
        }
        answered.push_back(search.box);
        // The box may still be filling in its text.
        char text[512] = "";
        for (int k = 0; k < 100 && !text[0]; ++k) {
            // 0xFFFF is the id of a message box's text label. The loop polls for up to 100 times
            // 50 ms until the label holds text.
            if (HWND label = GetDlgItem(search.box, 0xFFFF)) GetWindowTextA(label, text, sizeof text);
            if (!text[0]) Sleep(50);
        }
        texts->push_back(text);
        // IDOK closes the box just as pressing OK does. The message is posted so that this process
        // never blocks on the box's thread.
        PostMessageA(search.box, WM_COMMAND, IDOK, 0);
        // The box goes before the next one is looked for.
        for (int k = 0; k < 100 && IsWindow(search.box); ++k) Sleep(50);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Processes started from a program file (by full path), ended here.
int EndProcessesOf(const std::string& program) {
    // Compares every running process's full image path with program, ignoring case, and terminates
    // each match with exit code 9. The count includes matches that could not be opened for
    // termination. A count of 0 means no process of that file was running at the moment of the
    // check.
    int found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        // Processes whose path cannot be read give an empty string, which matches no real path.
        if (lstrcmpiA(ImageOf(entry.th32ProcessID).c_str(), program.c_str()) != 0) continue;
        ++found;
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(p, 9);
            CloseHandle(p);
        }
    }
    CloseHandle(snapshot);
    return found;
}

// Counts the folder's entries, subfolders included. A folder that does not exist counts as 0.
int FilesIn(const std::string& folder) {
    int n = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        // The "." and ".." entries that FindFirstFileA lists are skipped.
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) ++n;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}

// Names that Windows takes for a device or for another entry's file make
// makesfx refuse the archive, and make a self-extractor that carries them
// anyway write nothing at all; a program to start that is not the
// archive's own is never started.
TEST(HostileArchives, AreRefusedWholeByMakesfxAndByTheExtractor) {
    // Each case gives the entries, an optional program to start (an empty string means none), and
    // the name the refusal message must contain.
    struct Case {
        const char* what;
        Entries entries;
        const char* exec;
        const char* named;  // the name the refusal names
    } cases[] = {
        {"a device name among plain ones", {{"2011022314Gate.Z360", "recording"}, {"CON.txt", "x"}, {"z.dvr", "y"}}, "",
         "CON.txt"},
        {"a device without an extension", {{"a.txt", "a"}, {"NUL", "x"}}, "", "NUL"},
        {"a printer port with a blank", {{"a.txt", "a"}, {"lpt9 .log", "x"}}, "", "lpt9 .log"},
        {"two names equal but for their case", {{"ok.txt", "first"}, {"OK.TXT", "second"}}, "", "OK.TXT"},
        {"the program to start is not in the archive", {{"a.txt", "a"}}, "planted.exe", "planted.exe"},
    };
    // Each case gets its own folder, so files planted or extracted by one case cannot affect
    // another.
    for (const Case& c : cases) {
        TempFolder folder;
        const Bytes zip = HandMadeZip(c.entries);
        ASSERT_TRUE(WriteWholeFile(folder.File("hostile.zip"), zip.data(), zip.size()));
        // makesfx builds nothing from it.
        const std::string built = folder.File("built.exe");
        std::string line = "makesfx /zip=\"" + folder.File("hostile.zip") + "\" /sfx=\"" + built + "\" /autoextract";
        // /exec is added only when the case names a program, matching the settings written below.
        if (c.exec[0]) line += std::string(" /exec=\"") + c.exec + "\"";
        // makesfx must exit with code 3 and must not create the program.
        EXPECT_EQ(RunProgram(BinFile("makesfx.exe"), line, folder.path()), 3u) << c.what;
        EXPECT_FALSE(FileExists(built)) << c.what;

        // The extractor, given such an archive, refuses it before writing.
        const std::string program = folder.File("hostile.exe");
        // The extractor is assembled directly around the hostile zip, so only its own checks
        // decide. Overwrite is on, so refusal cannot be blamed on files already present.
        sfx::Settings settings{{"autoextract", "1"}, {"overwrite", "1"}, {"defaultpath", "$targetdir$\\out"}};
        if (c.exec[0]) settings["exec"] = c.exec;
        ASSERT_TRUE(WriteSelfExtractor(program, zip, settings)) << c.what;
        // A program of the name to start lies where it would be extracted.
        ASSERT_TRUE(CreateDirectoryA(folder.File("out").c_str(), nullptr));
        const std::string planted = folder.File("out\\planted.exe");
        // A copy of the extractor stands in the output folder under the name to start. Starting it
        // would show up in EndProcessesOf.
        ASSERT_TRUE(CopyFileA(BinFile("ZentriSfx.exe").c_str(), planted.c_str(), FALSE));
        std::vector<std::string> texts;
        // The extractor must exit with code 2 after exactly one message box that names the
        // offending entry.
        EXPECT_EQ(RunAnsweringBoxes(program, "\"" + program + "\"", folder.path(), &texts), 2u) << c.what;
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_NE(texts[0].find(c.named), std::string::npos) << c.what << ": " << texts[0];
        // Only the planted file may be in out, so not even the plain entries listed before the bad
        // one were written.
        EXPECT_EQ(FilesIn(folder.File("out")), 1) << c.what << ": nothing was extracted beside the planted program";
        EXPECT_EQ(EndProcessesOf(planted), 0) << c.what << ": the planted program was started";
    }
}

// A pack extracted over the files an earlier extraction left, onto a drive
// too small for one of its files even in the place of its earlier file (the
// tests' small drive fills for real): the file before it takes its place
// whole, that file and the one after it stay as they were, no part is left,
// and the message names the file and what the system said. With room made,
// the next run puts every file in place whole and removes a part an ended
// extraction left.
TEST(PackPrograms, AnExtractionThatDoesNotFitKeepsTheEarlierFilesAndSaysWhy) {
    // Uses a small drive that must already be mapped as R:. The test stops at once without it.
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("R:\\", &free, nullptr, nullptr))
        << "the tests' small drive R: (core/storage/test_drives.py) is not mapped";
    // The process id in the folder name keeps test processes running at the same time apart.
    const std::string out = "R:\\zsfx" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
    // The sizes are 7 MiB of filler, a 4 MiB earlier file and a 10 MiB new file.
    const Bytes other = Pattern(7 << 20, 2), earlierBig = Pattern(4 << 20, 3), newBig = Pattern(10 << 20, 4);
    const std::string newA = "the archive's a", newZ = "the archive's z";
    ASSERT_TRUE(WriteWholeFile(out + "\\other.bin", other.data(), other.size()));
    ASSERT_TRUE(WriteWholeFile(out + "\\a.txt", "earlier a", 9));
    ASSERT_TRUE(WriteWholeFile(out + "\\big.Z360", earlierBig.data(), earlierBig.size()));
    ASSERT_TRUE(WriteWholeFile(out + "\\z.dvr", "earlier z", 9));
    ASSERT_TRUE(GetDiskFreeSpaceExA("R:\\", &free, nullptr, nullptr));
    // Even with the earlier 4 MiB file freed, the new 10 MiB file cannot fit. The first run must
    // therefore fail on big.Z360 whichever order it writes in.
    ASSERT_LT(free.QuadPart + earlierBig.size(), newBig.size())
        << "R: is not small: test_drives.py mounts it when run as root";

    TempFolder folder;
    const std::string program = folder.File("pack.exe");
    // defaultpath is an absolute folder here, with no $targetdir$, so the extraction goes straight
    // to the small drive.
    ASSERT_TRUE(WriteSelfExtractor(program,
                                   HandMadeZip({{"a.txt", newA},
                                                {"big.Z360", std::string(newBig.begin(), newBig.end())},
                                                {"z.dvr", newZ}}),
                                   {{"autoextract", "1"}, {"overwrite", "1"}, {"defaultpath", out}}));
    std::vector<std::string> texts;
    // The first run fails with code 2 and shows one box.
    EXPECT_EQ(RunAnsweringBoxes(program, "\"" + program + "\"", folder.path(), &texts), 2u);
    ASSERT_EQ(texts.size(), 1u);
    const std::wstring full = zentri_test::SystemText(ERROR_DISK_FULL);
    // The expected text is the entry name, a blank line, the full target path, and then the
    // system's text for ERROR_DISK_FULL. That text is narrowed character by character.
    EXPECT_EQ(texts[0], "The file big.Z360 cannot be extracted.\n\n" + out + "\\big.Z360\n" +
                            std::string(full.begin(), full.end()));
    EXPECT_EQ(ReadWholeFile(out + "\\a.txt"), Bytes(newA.begin(), newA.end()));
    EXPECT_TRUE(ReadWholeFile(out + "\\big.Z360") == earlierBig) << "the earlier file was changed";
    EXPECT_EQ(ReadWholeFile(out + "\\z.dvr"), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'z'}));
    // other.bin, a.txt, big.Z360 and z.dvr make 4 files. Any leftover part file would make 5.
    EXPECT_EQ(FilesIn(out), 4) << "a part stays";

    // Freeing the 7 MiB filler makes room for the new file.
    ASSERT_TRUE(DeleteFileA((out + "\\other.bin").c_str()));
    // This part file stands in for one left by an extraction that was ended. The next run must
    // remove it.
    ASSERT_TRUE(WriteWholeFile(out + "\\big.Z360.0123abcd.part", "left", 4));
    texts.clear();
    EXPECT_EQ(RunAnsweringBoxes(program, "\"" + program + "\"", folder.path(), &texts), 0u);
    // gtest evaluates a streamed message only on failure, so texts[0] is read only when the list
    // is not empty.
    EXPECT_TRUE(texts.empty()) << texts[0];
    EXPECT_EQ(ReadWholeFile(out + "\\a.txt"), Bytes(newA.begin(), newA.end()));
    EXPECT_TRUE(ReadWholeFile(out + "\\big.Z360") == newBig);
    EXPECT_EQ(ReadWholeFile(out + "\\z.dvr"), Bytes(newZ.begin(), newZ.end()));
    // Three files means other.bin is gone and no part file remains, neither the planted one nor
    // one from this run.
    EXPECT_EQ(FilesIn(out), 3) << "the ended extraction's part, or this one's, stays";
    // Deletion results are ignored, since some of these names are already gone.
    for (const char* name : {"a.txt", "big.Z360", "z.dvr", "other.bin", "big.Z360.0123abcd.part"})
        DeleteFileA((out + "\\" + name).c_str());
    RemoveDirectoryA(out.c_str());
}

// A program to start that the archive brings, but which an earlier file of
// its name keeps from being extracted (no overwriting), is not started: the
// file in the way is not the archive's.
TEST(HostileArchives, AKeptFileOfTheProgramsNameIsNotStarted) {
    // run.exe is in the archive but cannot be extracted, because overwrite is "0" and a different
    // file of that name already lies in out.
    TempFolder folder;
    const Bytes zip = HandMadeZip({{"run.exe", "the archive's program"}, {"a.txt", "a"}});
    const std::string program = folder.File("pack.exe");
    // exec names an entry that the archive does contain, so the only reason not to start it is the
    // file kept in its place.
    ASSERT_TRUE(WriteSelfExtractor(program, zip,
                                   {{"autoextract", "1"}, {"overwrite", "0"}, {"defaultpath", "$targetdir$\\out"}, {"exec", "run.exe"}}));
    ASSERT_TRUE(CreateDirectoryA(folder.File("out").c_str(), nullptr));
    const std::string planted = folder.File("out\\run.exe");
    // The planted copy is the extractor program, not the archive's run.exe content. Starting it
    // would leave a process of that path running.
    ASSERT_TRUE(CopyFileA(BinFile("ZentriSfx.exe").c_str(), planted.c_str(), FALSE));
    std::vector<std::string> texts;
    // The run must still end with code 2 and a single box that names run.exe.
    EXPECT_EQ(RunAnsweringBoxes(program, "\"" + program + "\"", folder.path(), &texts), 2u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("run.exe"), std::string::npos) << texts[0];
    EXPECT_EQ(EndProcessesOf(planted), 0) << "the file in the way was started";
    // The other entry is still extracted, so the kept run.exe stops only the start, not the whole
    // extraction.
    EXPECT_EQ(ReadWholeFile(folder.File("out\\a.txt")), Bytes{'a'});
}

}  // namespace
