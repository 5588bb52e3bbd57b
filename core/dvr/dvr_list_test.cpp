// The recorded-file list: what it takes from the slots, its order, its
// texts, a list box filled from it, and a real folder of many files.
#include "core/dvr/dvr_list.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_format.h"
#include "tests/dvr/dvr_test_doubles.h"
#include "tests/support/temp_folder.h"

namespace {

using dvrtest::FakeDrives;
using dvrtest::FakeLister;

std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next)
        out.push_back(std::to_string(n->slot) + ":" + n->name);
    return out;
}

// The list links both ways between its sentinels.
void ExpectLinked() {
    DvrFileNode* head = DVRFileListHead();
    DvrFileNode* tail = DVRFileListTail();
    DvrFileNode* before = head;
    for (DvrFileNode* n = head->next; n != tail; n = n->next) {
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->previous, before);
        before = n;
    }
    EXPECT_EQ(tail->previous, before);
    EXPECT_EQ(tail->next, nullptr);
}

class DvrListTest : public ::testing::Test {
protected:
    void SetUp() override {
        drives_.Add("[-d-]", DRIVE_FIXED, 50e9, 100e9);
        drives_.Add("[-e-]", DRIVE_FIXED, 50e9, 100e9);
        SetDvrDriveSystem(&drives_);
        SetDVRNetworkStorage(0, "");
        ScanDVRDrives();
        SetDvrDirectoryLister(&lister_);
    }
    void TearDown() override {
        FreeDVRInfo();
        SetDvrDirectoryLister(nullptr);
        SetDVRNetworkStorage(0, "");
        FakeDrives none;
        SetDvrDriveSystem(&none);
        ScanDVRDrives();
        SetDvrDriveSystem(nullptr);
    }
    FakeDrives drives_;
    FakeLister lister_;
};

TEST_F(DvrListTest, NewestHourFirstAcrossSlots) {
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {"202403011500Gate.Z360", "202403011600Gate.Z360", "notes.txt",
                                          "202403011600Yard.z360", "202312312300Gate.Z360"};
    lister_.byFolder["E:\\ZENTRIDVR\\"] = {"202403011530Gate.Z360", "202403011500Gate.Z360", "x.Z360.bak"};
    DvrFileNode* first = GetDVRInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            "0:202403011600Yard.z360",
                            "0:202403011600Gate.Z360",
                            "1:202403011530Gate.Z360",
                            "1:202403011500Gate.Z360",  // equal names: the one found later first
                            "0:202403011500Gate.Z360",
                            "0:202312312300Gate.Z360",
                        }));
    EXPECT_EQ(first, DVRFileListHead()->next);
    ExpectLinked();
    EXPECT_EQ(ImportDVRInfo(), DVRFileListHead());
    EXPECT_EQ(Listed().size(), 6u);

    char path[300];
    ASSERT_TRUE(GetDVRFilePath(DVRFileListHead()->next->next->next, path, sizeof path));
    EXPECT_STREQ(path, "E:\\ZENTRIDVR\\202403011530Gate.Z360");
}

// The files of one hour and position follow one another in the order of
// their frames: the hour's own file, then the files that took the hour
// over while it was held, by number (never as text: alt10 after alt9); by
// the times the files were started where those can be read, files whose
// start cannot be read after those. A list given no name shows the hour's
// own file first.
TEST_F(DvrListTest, TheFilesOfAnHourFollowTheOrderOfTheirFrames) {
    const std::string d = "D:\\ZENTRIDVR\\";
    std::vector<std::string> hour = {"202403011500Gate.Z360"};
    for (int n = 2; n <= 12; ++n) hour.push_back("202403011500Gate..alt" + std::to_string(n) + ".Z360");
    auto at = [](int minute) { return RecordTime{2024, 3, 5, 1, 15, static_cast<uint16_t>(minute), 0, 0}; };
    struct Case {
        const char* what;
        std::vector<std::string> listed;             // as the folder lists them
        std::map<std::string, RecordTime> starts;    // by name; others cannot be read
        std::vector<std::string> want;
        const char* shownFirst;
    };
    std::vector<std::string> scrambled = hour;
    std::reverse(scrambled.begin(), scrambled.end());
    std::swap(scrambled[2], scrambled[7]);
    std::vector<std::string> withOthers = scrambled;
    withOthers.insert(withOthers.end(), {"202403011600Gate.Z360", "202403011500Yard.Z360", "202403011400Gate..alt3.Z360",
                                         "202403011400Gate.Z360"});
    std::vector<std::string> wantWithOthers = {"202403011600Gate.Z360", "202403011500Yard.Z360"};
    wantWithOthers.insert(wantWithOthers.end(), hour.begin(), hour.end());
    wantWithOthers.insert(wantWithOthers.end(), {"202403011400Gate.Z360", "202403011400Gate..alt3.Z360"});
    std::map<std::string, RecordTime> inOrder;
    for (size_t i = 0; i < hour.size(); ++i) inOrder[hour[i]] = at(static_cast<int>(2 + 4 * i));
    const Case cases[] = {
        {"no start readable: by kind and number", scrambled, {}, hour, "202403011500Gate.Z360"},
        {"starts readable", scrambled, inOrder, hour, "202403011500Gate.Z360"},
        {"among other hours and positions", withOthers, inOrder, wantWithOthers, "202403011600Gate.Z360"},
        // The hour's file was held from the hour's start (made by an
        // earlier run): the hour began in "..alt2"; a file set aside as
        // damaged holds what came before the hour's file was made anew; a
        // file whose head cannot be read comes last.
        {"by start, whatever the names",
         {"202403011500Gate..alt3.Z360", "202403011500Gate.Z360", "202403011500Gate..1.Z360",
          "202403011500Gate..alt2.Z360", "202403011500Gate..alt4.Z360"},
         {{"202403011500Gate..alt2.Z360", at(1)}, {"202403011500Gate..1.Z360", at(3)},
          {"202403011500Gate.Z360", at(20)}, {"202403011500Gate..alt3.Z360", at(40)}},
         {"202403011500Gate..alt2.Z360", "202403011500Gate..1.Z360", "202403011500Gate.Z360",
          "202403011500Gate..alt3.Z360", "202403011500Gate..alt4.Z360"},
         "202403011500Gate.Z360"},
        {"a set-aside file and no start readable",
         {"202403011500Gate..alt2.Z360", "202403011500Gate.Z360", "202403011500Gate..1.Z360"}, {},
         {"202403011500Gate..1.Z360", "202403011500Gate.Z360", "202403011500Gate..alt2.Z360"},
         "202403011500Gate.Z360"},
        {"only files that took the hour over",
         {"202403011500Gate..alt10.Z360", "202403011500Gate..alt9.Z360"}, {},
         {"202403011500Gate..alt9.Z360", "202403011500Gate..alt10.Z360"}, "202403011500Gate..alt9.Z360"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lister_.byFolder.clear();
        lister_.byFolder[d] = c.listed;
        lister_.starts.clear();
        for (const auto& [name, start] : c.starts) lister_.starts[d + name] = start;
        GetDVRInfo();
        std::vector<std::string> want;
        for (const std::string& name : c.want) want.push_back("0:" + name);
        EXPECT_EQ(Listed(), want);
        ExpectLinked();
        const DvrFileNode* shown = DefaultDVRFileNode();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->name, c.shownFirst);
        // A drop-down list given no name chooses that entry.
        HWND combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 300, 200, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(combo, nullptr);
        FillDVRFileComboList(combo, nullptr);
        const LRESULT chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        EXPECT_EQ(reinterpret_cast<const DvrFileNode*>(SendMessageA(combo, CB_GETITEMDATA, chosen, 0)), shown);
        ForgetDVRFileList(combo);
        DestroyWindow(combo);
    }
    lister_.byFolder.clear();
    GetDVRInfo();
    EXPECT_EQ(DefaultDVRFileNode(), nullptr);
}

TEST_F(DvrListTest, EmptyListAndRebuilds) {
    DvrFileNode* first = GetDVRInfo();
    EXPECT_EQ(first, DVRFileListTail());
    ExpectLinked();
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {"202403011500Gate.Z360"};
    GetDVRInfo();
    EXPECT_EQ(Listed().size(), 1u);
    GetDVRInfo();  // a rebuild frees the old nodes and lists again
    EXPECT_EQ(Listed().size(), 1u);
    FreeDVRInfo();
    EXPECT_TRUE(Listed().empty());
    ExpectLinked();
}

TEST_F(DvrListTest, NetworkSlotIsListedWithTheDrives) {
    drives_.networkFree["\\\\nas\\dvr\\"] = 1e12;
    SetDVRNetworkStorage(1, "\\\\nas\\dvr\\");
    ScanDVRDrives();
    lister_.byFolder["\\\\nas\\dvr\\"] = {"202403011500Gate.Z360"};
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {"202403011400Gate.Z360"};
    lister_.byFolder["E:\\ZENTRIDVR\\"] = {"202403011300Gate.Z360"};
    GetDVRInfo();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"0:202403011500Gate.Z360", "1:202403011400Gate.Z360",
                                                  "2:202403011300Gate.Z360"}));
    // A folder stored without its final backslash: the files are listed
    // where they are written.
    SetDVRNetworkStorage(1, "\\\\nas\\share\\recordings");
    ScanDVRDrives();
    lister_.byFolder["\\\\nas\\share\\"] = {"202403011600Gate.Z360"};
    GetDVRInfo();
    ASSERT_FALSE(Listed().empty());
    EXPECT_EQ(Listed()[0], "0:202403011600Gate.Z360");
    char path[300];
    ASSERT_TRUE(GetDVRFilePath(DVRFileListHead()->next, path, sizeof path));
    EXPECT_STREQ(path, "\\\\nas\\share\\202403011600Gate.Z360");
}

TEST_F(DvrListTest, InsertKeepsTheSameOrderAsTheBuild) {
    std::vector<std::string> names;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2024%02d%02d%02d00Cam%d.Z360", 1 + random() % 3, 1 + random() % 3,
                      random() % 3, static_cast<int>(random() % 4));
        names.push_back(name);
    }
    // No hour: it comes after every recording, although its bytes above
    // 127 compare above the digits.
    names.push_back("\xE9t\xE9.Z360");
    lister_.byFolder["D:\\ZENTRIDVR\\"].assign(names.begin(), names.begin() + 150);
    lister_.byFolder["E:\\ZENTRIDVR\\"].assign(names.begin() + 150, names.end());
    GetDVRInfo();
    const std::vector<std::string> built = Listed();

    FreeDVRInfo();
    for (size_t i = 0; i < names.size(); ++i) {
        DvrFileNode* node = static_cast<DvrFileNode*>(std::calloc(1, sizeof(DvrFileNode)));
        node->slot = i < 150 ? 0 : 1;
        std::strcpy(node->name, names[i].c_str());
        InsertDVRFileNode(node);
    }
    EXPECT_EQ(Listed(), built);
    ExpectLinked();
    EXPECT_EQ(built.back(), "1:\xE9t\xE9.Z360");
    for (size_t i = 1; i + 1 < built.size(); ++i)
        ASSERT_GE(std::strcmp(built[i - 1].c_str() + 2, built[i].c_str() + 2), 0) << i;

    // Removing a node keeps the links whole.
    RemoveDVRFileNode(DVRFileListHead()->next->next);
    RemoveDVRFileNode(DVRFileListTail()->previous);
    EXPECT_EQ(Listed().size(), names.size() - 2);
    ExpectLinked();
}

TEST_F(DvrListTest, TenThousandFiles) {
    std::vector<std::string>& names = lister_.byFolder["D:\\ZENTRIDVR\\"];
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        // Ten cameras, every hour of two months, in the scrambled order a
        // folder listing gives.
        const int k = (i * 7919) % 10000;
        std::snprintf(name, sizeof name, "2024%02d%02d%02d00Cam%d.Z360", 1 + k / 6720, 1 + (k / 240) % 28,
                      (k / 10) % 24, k % 10);
        names.push_back(name);
    }
    ASSERT_NE(GetDVRInfo(), nullptr);
    const std::vector<std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 10000u);
    for (size_t i = 1; i < listed.size(); ++i) ASSERT_GT(listed[i - 1], listed[i]) << i;
    ExpectLinked();
}

TEST_F(DvrListTest, LongNamesAreLeftOut) {
    const std::string longName = "202403011500" + std::string(150, 'x') + ".Z360";  // 167 characters
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {longName, "202403011500Gate.Z360"};
    GetDVRInfo();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"0:202403011500Gate.Z360"}));
}

TEST_F(DvrListTest, ListBoxTextsDataAndSelection) {
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {"202403011500Gate.Z360", "202403011600Yard.Z360"};
    lister_.byFolder["E:\\ZENTRIDVR\\"] = {"202403011500Door.Z360"};
    GetDVRInfo();
    for (DWORD style : {DWORD(LBS_EXTENDEDSEL | LBS_MULTIPLESEL), DWORD(0)}) {
        HWND box = CreateWindowExA(0, "ListBox", "", WS_POPUP | LBS_NOTIFY | style, 0, 0, 300, 200, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(box, nullptr);
        SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));
        EXPECT_EQ(FillDVRFileList(box, "202403011500door.z360"), 3);
        ASSERT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 3);
        const char* texts[] = {"2024/03/01 16:00  -- Yard", "2024/03/01 15:00  -- Gate", "2024/03/01 15:00  -- Door"};
        for (int i = 0; i < 3; ++i) {
            char text[200] = {};
            SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, texts[i]);
            DvrFileNode* node = reinterpret_cast<DvrFileNode*>(SendMessageA(box, LB_GETITEMDATA, i, 0));
            ASSERT_NE(node, nullptr);
            char expected[200];
            FormatDVRListText(node->name, expected, sizeof expected);
            EXPECT_STREQ(text, expected);
        }
        // Of two equal-looking hours the one named (in any case) is chosen.
        if (style) {
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 1);
            EXPECT_GT(SendMessageA(box, LB_GETSEL, 2, 0), 0);
        } else {
            EXPECT_EQ(SendMessageA(box, LB_GETCURSEL, 0, 0), 2);
        }
        EXPECT_EQ(FillDVRFileList(box, nullptr), 3);
        DestroyWindow(box);
    }
}

// One hour's file on two drives (a restart picked the other drive): each
// entry's text says which drive it is on; names on one drive only keep the
// usual text.
TEST_F(DvrListTest, OneNameOnTwoDrivesSaysWhichDrive) {
    lister_.byFolder["D:\\ZENTRIDVR\\"] = {"202403011500Gate.Z360", "202403011600Gate.Z360"};
    lister_.byFolder["E:\\ZENTRIDVR\\"] = {"202403011500Gate.Z360"};
    GetDVRInfo();
    HWND box = CreateWindowExA(0, "ListBox", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(FillDVRFileList(box, nullptr), 3);
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        char text[200] = {};
        SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2024/03/01 16:00  -- Gate", "2024/03/01 15:00  -- Gate  [E:]",
                                               "2024/03/01 15:00  -- Gate  [D:]"}));
    DestroyWindow(box);
}

// Files in a recording folder whose names are not hours ("zero.Z360",
// "short.Z360" and the like) come after every recording, so that a player
// started without a name opens the newest recording.
TEST(DvrListFolder, StrayNamesComeAfterTheRecordings) {
    zentri_test::TempFolder folder;
    dvrtest::FakeDrives drives;
    dvrtest::UseFolderAsOnlySlot(&drives, folder.path() + "\\");
    for (const char* name : {"zero.Z360", "202403011500Gate.Z360", "short.Z360", "202403011600Gate.Z360", "9.Z360",
                             "2024.Z360", "202403011500Gate..alt2.Z360"}) {
        FILE* f = std::fopen(folder.File(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    GetDVRInfo();
    std::vector<std::string> names;
    for (DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next) names.push_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"202403011600Gate.Z360", "202403011500Gate.Z360",
                                               "202403011500Gate..alt2.Z360", "zero.Z360", "short.Z360", "9.Z360",
                                               "2024.Z360"}));
    // Inserting one by one gives the same order.
    DvrFileNode* added = static_cast<DvrFileNode*>(std::calloc(1, sizeof(DvrFileNode)));
    std::strcpy(added->name, "aaaa.Z360");
    InsertDVRFileNode(added);
    DvrFileNode* dated = static_cast<DvrFileNode*>(std::calloc(1, sizeof(DvrFileNode)));
    std::strcpy(dated->name, "202001010000Old.Z360");
    InsertDVRFileNode(dated);
    names.clear();
    for (DvrFileNode* n = DVRFileListHead()->next; n && n != DVRFileListTail(); n = n->next) names.push_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"202403011600Gate.Z360", "202403011500Gate.Z360",
                                               "202403011500Gate..alt2.Z360", "202001010000Old.Z360", "zero.Z360",
                                               "short.Z360", "aaaa.Z360", "9.Z360", "2024.Z360"}));
    FreeDVRInfo();
    SetDVRNetworkStorage(0, "");
    dvrtest::FakeDrives none;
    SetDvrDriveSystem(&none);
    ScanDVRDrives();
    SetDvrDriveSystem(nullptr);
}

// The default lister on a real folder: only files named *.Z360.
TEST(DvrListFolder, RealFolderListing) {
    zentri_test::TempFolder folder;
    for (const char* name : {"202403011500Gate.Z360", "202403011600Gate.z360", "readme.txt",
                             "202403011700Gate.Z360.bak"}) {
        FILE* f = std::fopen(folder.File(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    CreateDirectoryA(folder.File("202403011800Dir.Z360").c_str(), nullptr);
    std::vector<std::string> seen;
    DefaultDvrDirectoryLister()->List(folder.File("*.Z360").c_str(), [&](const char* name) {
        seen.push_back(name);
        return true;
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"202403011500Gate.Z360", "202403011600Gate.z360"}));
}

}  // namespace
