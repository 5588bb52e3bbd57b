// Snapshot names, their list entries and the names rebuilt from them; the
// record of snapshot bytes; the lens-type commands as record changes.
#include "core/picture/snapshot_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/picture/settings_trailer.h"
#include "core/picture/snap_commands.h"
#include "resources/zentri360/zentri360_ids.h"

namespace {

// Ends in a backslash because names are appended directly to the folder, and Stem cuts at the last
// backslash.
constexpr char kFolder[] = "C:\\ZENTRIDVR\\";

// Value-initialised, so every RecordTime field other than the six set here is zero.
RecordTime At(int year, int month, int day, int hour, int minute, int second) {
    RecordTime t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(day);
    t.hour = static_cast<uint16_t>(hour);
    t.minute = static_cast<uint16_t>(minute);
    t.second = static_cast<uint16_t>(second);
    return t;
}

std::string Name(const RecordTime& t, int viewId, const char* location) {
    char out[400];
    // strlen + 1 puts the terminator inside the field; on failure EXPECT_TRUE marks the test
    // failed, but the emptied name is still returned.
    EXPECT_TRUE(FormatSnapshotFileName(out, sizeof out, kFolder, t, viewId, location, std::strlen(location) + 1));
    return out;
}

// The name without folder and extension, as the list sees it.
std::string Stem(const std::string& path) {
    // When there is no backslash, rfind returns npos and npos + 1 wraps to 0, so the whole path is
    // kept.
    const std::string file = path.substr(path.rfind('\\') + 1);
    // The last dot is the extension's, so a location like "Hall-2.b" keeps its own dot in the
    // stem.
    return file.substr(0, file.rfind('.'));
}

std::string Entry(const std::string& stem) {
    char out[400];
    EXPECT_TRUE(SnapshotListEntry(stem.c_str(), out, sizeof out)) << stem;
    return out;
}

std::string PathOf(const std::string& entry) {
    char out[400];
    EXPECT_TRUE(SnapshotPathFromEntry(entry.c_str(), kFolder, out, sizeof out)) << entry;
    return out;
}

// Traces one name through all three steps: name to entry, and entry back to the same path.
TEST(SnapshotNames, NamesAndEntriesOfTheBrowser) {
    const RecordTime t = At(2011, 2, 23, 14, 5, 9);
    const std::string gate = Name(t, 3, "Gate");
    EXPECT_EQ(gate, "C:\\ZENTRIDVR\\201102231405093Gate.360");
    EXPECT_EQ(Entry(Stem(gate)), "2011/02/23 14:05:09 3 Gate");
    EXPECT_EQ(PathOf("2011/02/23 14:05:09 3 Gate"), gate);

    // A view id of two digits: its first digit stands apart, the second
    // leads the location, and the entry still opens the right file.
    const std::string twelve = Name(t, 12, "Gate");
    // The stem "2011022314050912Gate" puts '1' at slot 20, and "2Gate" follows the space.
    EXPECT_EQ(Entry(Stem(twelve)), "2011/02/23 14:05:09 1 2Gate");
    EXPECT_EQ(PathOf(Entry(Stem(twelve))), twelve);

    // An empty location and a location of digits.
    EXPECT_EQ(Entry(Stem(Name(t, 0, ""))), "2011/02/23 14:05:09 0 ");
    EXPECT_EQ(Entry(Stem(Name(t, 7, "2024"))), "2011/02/23 14:05:09 7 2024");
}

// A name in use: the next attempts carry a number before the extension,
// and their list entries open them again.
TEST(SnapshotNames, AttemptsAfterANameInUse) {
    const std::string gate = Name(At(2011, 2, 23, 14, 5, 9), 3, "Gate");
    const struct {
        int attempt;
        const char* name;
    } cases[] = {{1, "C:\\ZENTRIDVR\\201102231405093Gate.360"},
                 {2, "C:\\ZENTRIDVR\\201102231405093Gate-2.360"},
                 {17, "C:\\ZENTRIDVR\\201102231405093Gate-17.360"}};
    for (const auto& c : cases) {
        char out[400];
        ASSERT_TRUE(SnapshotNameAttempt(gate.c_str(), c.attempt, out, sizeof out)) << c.attempt;
        EXPECT_STREQ(out, c.name);
        EXPECT_EQ(PathOf(Entry(Stem(out))), out);
    }
    char out[400];
    // Attempts start at 1.
    EXPECT_FALSE(SnapshotNameAttempt(gate.c_str(), 0, out, sizeof out));
    // A name without ".360" has no place to put the number.
    EXPECT_FALSE(SnapshotNameAttempt("C:\\ZENTRIDVR\\notes.txt", 2, out, sizeof out));
    // This buffer fits the name exactly, and "-2" adds two more characters, so snprintf reports a
    // cut.
    EXPECT_FALSE(SnapshotNameAttempt(gate.c_str(), 2, out, gate.size() + 1)) << "does not fit";
}

TEST(SnapshotNames, EveryViewAndLongLocationsRoundTrip) {
    const std::string hundred(100, 'L');
    // 100 L's exceed the 79-character cut, and "Hall-2.b" carries a dash and a dot into the rest
    // of the entry.
    const std::vector<std::string> locations = {"Gate", "", "Dock 7", std::string(79, 'x'), hundred, "Hall-2.b"};
    // Two times × 32 views × 6 locations give 384 round trips; views 10 to 31 test ids of two
    // digits.
    const RecordTime times[] = {At(2009, 1, 1, 0, 0, 0), At(2049, 12, 31, 23, 59, 59)};
    for (const RecordTime& t : times)
        for (int view = 0; view < 32; ++view)
            for (const std::string& location : locations) {
                // Prints the location's length rather than its text, so the 100-character cases
                // stay readable.
                SCOPED_TRACE(testing::Message() << "view " << view << " location " << location.size());
                const std::string path = Name(t, view, location.c_str());
                EXPECT_EQ(PathOf(Entry(Stem(path))), path);
            }

    // Only the first 79 characters of a location name the file.
    const std::string cut = Name(At(2011, 2, 23, 14, 5, 9), 3, hundred.c_str());
    EXPECT_EQ(cut, "C:\\ZENTRIDVR\\201102231405093" + std::string(79, 'L') + ".360");
    // A location field without terminator ends with its field.
    char field[80];
    std::memset(field, 'F', sizeof field);
    char out[400];
    ASSERT_TRUE(FormatSnapshotFileName(out, sizeof out, kFolder, At(2011, 2, 23, 14, 5, 9), 3, field, sizeof field));
    EXPECT_EQ(std::string(out), "C:\\ZENTRIDVR\\201102231405093" + std::string(79, 'F') + ".360");
}

// A camera's location cannot take a snapshot out of the folder, nor make a
// name that Windows refuses.
TEST(SnapshotNames, LocationsStayInsideTheFolder) {
    const RecordTime t = At(2011, 2, 23, 14, 5, 9);
    const struct {
        const char* location;
        const char* stored;
    } cases[] = {
        {"..\\..\\Windows\\win", "______Windows_win"},
        {"../x", "___x"},
        {"C:\\boot", "C__boot"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"tab\there", "tab_here"},
        {"Gate.", "Gate_"},
        {"Hall 2.b", "Hall 2.b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Each expected name is the folder, the 15-character stamp and view, the stored location
        // and the extension.
        EXPECT_EQ(Name(t, 3, c.location), std::string(kFolder) + "201102231405093" + c.stored + ".360");
    }
    // The folder (13), the stamp and view (15), "Gate" (4) and ".360" (4) need 36 characters, far
    // beyond 20 bytes.
    char small[20];
    EXPECT_FALSE(FormatSnapshotFileName(small, sizeof small, kFolder, t, 3, "Gate", 5));
    EXPECT_STREQ(small, "");
}

TEST(SnapshotNames, OtherNamesAndEntriesNameNoSnapshot) {
    char out[400];
    // An empty stem; exactly 14 digits with no view character; no digits at all; and an 'x' inside
    // the stamp.
    for (const char* stem : {"", "20110223140509", "notes", "2011022314050x3Gate"}) {
        SCOPED_TRACE(stem);
        EXPECT_FALSE(SnapshotListEntry(stem, out, sizeof out));
    }
    // Too short (21 characters); dashes instead of slashes; no shape at all; separators in the
    // rest; and ':' in slot 20, which passes the shape check but is caught by the separator check.
    for (const char* entry : {"", "2011/02/23 14:05:09 3", "2011-02-23 14:05:09 3 Gate", "Gate",
                              "2011/02/23 14:05:09 3 ..\\..\\evil", "2011/02/23 14:05:09 3 a/b",
                              "2011/02/23 14:05:09 : x"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(SnapshotPathFromEntry(entry, kFolder, out, sizeof out));
    }
    EXPECT_TRUE(HasSnapshotExtension("201102231405093Gate.360"));
    EXPECT_TRUE(HasSnapshotExtension("X.360"));
    // The name must be longer than the extension.
    EXPECT_FALSE(HasSnapshotExtension(".360"));
    // Only the last four characters are compared, and ".3600" ends in "3600".
    EXPECT_FALSE(HasSnapshotExtension("a.3600"));
    EXPECT_FALSE(HasSnapshotExtension("a.jpg"));
}

// 0xAB filler stands in for the picture, followed by one trailer, so the trailer begins exactly at
// byte pictureBytes.
std::vector<uint8_t> SnapshotBytes(size_t pictureBytes, const CameraRecord& record) {
    std::vector<uint8_t> bytes(pictureBytes, 0xAB);
    uint8_t trailer[kTrailerSize];
    MakeTrailerBytes(record, trailer);
    bytes.insert(bytes.end(), trailer, trailer + sizeof trailer);
    return bytes;
}

// The bytes a browser hands to a snapshot window: a record only from a
// trailer the data really ends in.
TEST(SnapshotBytes, ARecordOnlyFromATrailerAtTheEnd) {
    CameraRecord stored{};
    stored.lensType = 3;
    std::strcpy(stored.location, "Gate");
    // A user and the next two fields are set so the test can check that reading clears them.
    std::strcpy(stored.user, "YWRtaW4=");
    stored.ownerView = 77;
    stored.eventOn = 1;
    const std::vector<uint8_t> valid = SnapshotBytes(50000, stored);
    std::vector<uint8_t> noTag = valid;
    // Byte 50000 is the first trailer byte, where MakeTrailerBytes puts the tag, so overwriting it
    // breaks the tag.
    noTag[50000] = 'X';
    std::vector<uint8_t> moved = valid;
    // One extra byte shifts the last kTrailerSize bytes off the trailer.
    moved.push_back(0);  // the trailer is no longer at the end
    // A trailer alone is still a snapshot, and its picture part is 0 bytes.
    const std::vector<uint8_t> trailerOnly = SnapshotBytes(0, stored);
    // One byte short of a trailer, so nothing can be parsed.
    const std::vector<uint8_t> shortData(kTrailerSize - 1, 'H');

    const struct {
        const char* name;
        const std::vector<uint8_t>& data;
        bool record;
        size_t picture;
    } cases[] = {
        {"valid snapshot", valid, true, 50000},
        {"missing tag", noTag, false, noTag.size()},
        {"trailer not at the end", moved, false, moved.size()},
        {"trailer without picture", trailerOnly, true, 0},
        {"short data", shortData, false, shortData.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 and 12345 are sentinels that show whether the call wrote the record and the size.
        CameraRecord record{};
        record.lensType = 99;
        size_t picture = 12345;
        EXPECT_EQ(ReadSnapshotBytes(c.data.data(), c.data.size(), &record, &picture), c.record);
        EXPECT_EQ(picture, c.picture);
        if (c.record) {
            EXPECT_EQ(record.lensType, 3);
            EXPECT_STREQ(record.location, "Gate");
            // Reading clears the user, the owner view and the event flag, while lens type and
            // location pass through.
            EXPECT_EQ(record.user[0], 0) << "no account is ever stored";
            EXPECT_EQ(record.ownerView, 0u);
            EXPECT_EQ(record.eventOn, 0);
        } else {
            EXPECT_EQ(record.lensType, 99) << "the record is left alone";
        }
    }
    size_t picture = 1;
    CameraRecord record{};
    // Null data with a nonzero size still reports a picture of 0.
    EXPECT_FALSE(ReadSnapshotBytes(nullptr, 100, &record, &picture));
    EXPECT_EQ(picture, 0u);
}

TEST(SnapCommands, LensTypesChangeTheRecordAsTheirTableSays) {
    CameraRecord r{};
    r.lensType = 3;
    r.flipH = 1;
    r.fovHalf = 100;
    r.effectiveAngle = 40;
    const CameraRecord before = r;
    // The type is already set: nothing changes.
    EXPECT_FALSE(ApplySnapLensCommand(*FindSnapLensCommand(Z360_ID_LENS_CONCAVE), &r));
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);

    // 2305 is applied again and again: the angles come back each time.
    for (int round = 0; round < 2; ++round) {
        // The fisheye ring command sets type 7, a half field of view of 90 and an effective angle
        // of 65, and clears flipH.
        EXPECT_TRUE(ApplySnapLensCommand(*FindSnapLensCommand(Z360_ID_LENS_FISHEYE_RING), &r));
        EXPECT_EQ(r.lensType, 7);
        EXPECT_EQ(r.fovHalf, 90);
        EXPECT_EQ(r.effectiveAngle, 65);
        EXPECT_EQ(r.flipH, 0);
        // Changing the angles between rounds shows that the command sets them again each time
        // rather than only once.
        r.fovHalf = 33;
        r.effectiveAngle = 21;
    }

    // 180 degrees keeps the flips and the effective angle.
    r.flipH = 1;
    r.flipV = 1;
    EXPECT_TRUE(ApplySnapLensCommand(*FindSnapLensCommand(Z360_ID_LENS_180), &r));
    EXPECT_EQ(r.lensType, 8);
    EXPECT_EQ(r.flipH, 1);
    EXPECT_EQ(r.flipV, 1);
    EXPECT_EQ(r.fovHalf, 90);
    EXPECT_EQ(r.effectiveAngle, 21);

    // Each row pairs a lens type and both flips with the command reported as current; types 1 and
    // 9 have none, and type 2 depends on the flips.
    const struct {
        int lens, flips, command;
    } current[] = {{2, 0, Z360_ID_LENS_FISHEYE}, {2, 1, Z360_ID_LENS_FISHEYE_REV}, {3, 0, Z360_ID_LENS_CONCAVE},
                   {4, 0, Z360_ID_LENS_CONVEX},  {5, 0, Z360_ID_LENS_ANNULAR},      {6, 0, Z360_ID_LENS_ANNULAR_REV},
                   {7, 0, Z360_ID_LENS_FISHEYE_RING}, {8, 1, Z360_ID_LENS_180},    {1, 0, 0}, {9, 0, 0}};
    for (const auto& c : current) {
        CameraRecord x{};
        x.lensType = c.lens;
        x.flipH = x.flipV = c.flips;
        EXPECT_EQ(CurrentSnapLensCommand(x), c.command) << c.lens;
    }
    // A command that is not in the lens table is not found.
    EXPECT_EQ(FindSnapLensCommand(Z360_ID_SHOW_SOURCE), nullptr);
    EXPECT_EQ(FindSnapViewModeCommand(Z360_ID_VIEW_4PTZ_AUTOPAN), nullptr) << "stills do not pan by themselves";
    // The panorama view command carries the value 6.
    EXPECT_EQ(FindSnapViewModeCommand(Z360_ID_VIEW_PANO)->value, 6);
    EXPECT_TRUE(FindSnapViewModeCommand(Z360_ID_WIDE_SOURCE_3PTZ)->wide);
}

}  // namespace
