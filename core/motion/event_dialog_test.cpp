// The "Event" dialog in real windows, from the language library, with the
// event library double in the program's folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/motion/event_dialog.h"
#include "core/motion/event_library.h"
#include "core/startup/module_folder.h"
#include "core/startup/text_loaders.h"
#include "core/view/camera_store.h"
#include "resources/zentri360/zentri360_ids.h"
#include "tests/support/caller_id_scope.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/event_library_fixture.h"

namespace {

using zentri_test::DialogDriver;

// Reads a control's text into a 128-byte buffer that starts empty, so a failed send gives "" and
// longer text comes back cut.
std::string Text(HWND dialog, int id) {
    char buffer[128] = "";
    DialogDriver::Send(GetDlgItem(dialog, id), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Only BST_CHECKED counts; an indeterminate box reads as off.
bool Ticked(HWND dialog) { return DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_EVENT_ON), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Tick(HWND dialog, bool on) {
    // BM_SETCHECK changes the box without a click notification, so the dialog sees the new state
    // only when it reads the box.
    DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_EVENT_ON), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

class EventDialog : public zentri_test::EventLibraryFolder {
protected:
    // The module folder, then the language library, then the base fixture; TearDown undoes them in
    // reverse order.
    void SetUp() override {
        GetModuleFolder();
        // The dialog and LoadResString both take their texts from this library, so nothing below
        // works without it.
        ASSERT_TRUE(LoadLanguageLibrary("Zentri360_003906.r"));
        EventLibraryFolder::SetUp();
    }
    void TearDown() override {
        EventLibraryFolder::TearDown();
        FreeLanguageLibrary();
    }

    // Blocks in the dialog's modal loop with no owner window while the DialogDriver callback works
    // the windows concurrently; the tests expect 1 for OK and 0 for Cancel.
    INT_PTR Run() { return EditEventAction(nullptr, view_.get()); }

    // Presses OK and expects a message box with the text; closes it and
    // leaves the dialog open.
    static void ExpectComplaint(DialogDriver& d, HWND dialog, int textId) {
        DialogDriver::Press(dialog, IDOK);
        HWND box = d.WaitForWindow();
        ASSERT_TRUE(box);
        // The expected text comes from the loaded language library, so the check holds in any
        // language.
        EXPECT_EQ(DialogDriver::MessageText(box), std::wstring(LoadResString(textId)));
        DialogDriver::Press(box, IDOK);
        EXPECT_TRUE(DialogDriver::WaitClosed(box));
        // A failed OK must not end the dialog.
        EXPECT_TRUE(IsWindow(dialog));
    }
};

// Opening unloads the view's library and shows the record; OK with the
// switch on loads the typed names from the program's folder.
TEST_F(EventDialog, OkLoadsTheNamedFunction) {
    // With the record in the store, EventLibraryFromStore passes, so the library loads before the
    // dialog opens.
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    // Clears the switch and the function in the view's record only: the store still holds them, so
    // the same name typed below passes the store check again.
    view_->record.eventOn = 0;
    std::memset(view_->record.eventFunction, 0, sizeof view_->record.eventFunction);
    // -2 is never a dialog result, so a Run that never happened shows up in the checks.
    INT_PTR result = -2;
    {
        // The inner block ends the driver before the record and the library are checked.
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // Opening the dialog unloaded the library loaded above.
            EXPECT_EQ(view_->eventModule, nullptr);
            EXPECT_EQ(view_->eventProc, nullptr);
            EXPECT_EQ(Text(dialog, Z360_IDC_EVENT_CAMERA), "Loading bay");
            EXPECT_EQ(Text(dialog, Z360_IDC_EVENT_LIBRARY), zentri_test::kEventDoubleLibrary);
            EXPECT_EQ(Text(dialog, Z360_IDC_EVENT_FUNCTION), "");
            EXPECT_FALSE(Ticked(dialog));
            // The library name field takes at most 30 characters.
            EXPECT_EQ(DialogDriver::Send(GetDlgItem(dialog, Z360_IDC_EVENT_LIBRARY), EM_GETLIMITTEXT, 0, 0), 30);
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_FUNCTION, zentri_test::kEventDoubleFunction);
            Tick(dialog, true);
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(view_->record.eventOn, 1);
    EXPECT_STREQ(view_->record.eventFunction, zentri_test::kEventDoubleFunction);
    ASSERT_TRUE(view_->eventModule);
    ASSERT_TRUE(view_->eventProc);
    const uint8_t bytes[3] = {1, 2, 3};
    // Event kind 1 and three bytes; 7 is the double's own answer, proving that the loaded function
    // is the one called.
    EXPECT_EQ(view_->eventProc(&view_->record, 1, bytes, 3), 7);
    ASSERT_EQ(Calls().size(), 1u);
}

// No StoreTheViewsRecord here, so the store has nothing for this camera and no name can pass the
// store check.
TEST_F(EventDialog, MissingLibraryOrFunctionKeepsTheDialogOpen) {
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            Tick(dialog, true);
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, "NoSuchEvents.dll");
            ExpectComplaint(d, dialog, Z360_IDS_PLUGIN_NOT_FOUND);
            // A path is never followed, even to the library itself.
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, ".\\ZentriEventDouble.dll");
            ExpectComplaint(d, dialog, Z360_IDS_PLUGIN_NOT_FOUND);
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, zentri_test::kEventDoubleLibrary);
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_FUNCTION, "NoSuchFunction");
            // A library that exists, with a function it lacks, gives the other complaint.
            ExpectComplaint(d, dialog, Z360_IDS_FUNCTION_NOT_FOUND);
            // No failed attempt leaves a library loaded.
            EXPECT_EQ(view_->eventModule, nullptr);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        // Cancel loads what the record names, as the capture thread does:
        // the store has nothing for this camera, so nothing.
        result = Run();
    }
    EXPECT_EQ(result, 0);
    // The typed text never reached the record: Cancel keeps the fixture's names.
    EXPECT_STREQ(view_->record.eventLibrary, zentri_test::kEventDoubleLibrary);
    EXPECT_STREQ(view_->record.eventFunction, zentri_test::kEventDoubleFunction);
    EXPECT_EQ(view_->eventModule, nullptr);
}

TEST_F(EventDialog, SwitchedOffKeepsTheNames) {
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // The fixture's record starts with the switch on.
            EXPECT_TRUE(Ticked(dialog));
            Tick(dialog, false);
            // The typed library name is not saved when the switch is off; only eventOn changes.
            DialogDriver::SetText(dialog, Z360_IDC_EVENT_LIBRARY, "Other.dll");
            DialogDriver::Press(dialog, IDOK);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(view_->record.eventOn, 0);
    EXPECT_STREQ(view_->record.eventLibrary, zentri_test::kEventDoubleLibrary);
    EXPECT_EQ(view_->eventModule, nullptr);
}

// Cancel puts back the library the opening unloaded, when the store names it.
TEST_F(EventDialog, CancelReloadsTheStoredLibrary) {
    // Here the store names the record, so Cancel's reload passes the store check and puts the
    // library back.
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    INT_PTR result = -2;
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(view_->eventModule, nullptr);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        result = Run();
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(view_->eventModule);
    EXPECT_TRUE(view_->eventProc);
}

// Under the browser control nothing is loaded, whatever is typed.
TEST_F(EventDialog, BrowserControlLoadsNothing) {
    // Caller id 2 is the browser control, under which EventLibrariesAllowed is false.
    zentri_test::CallerIdScope caller(2);
    {
        DialogDriver driver([&](DialogDriver& d) {
            HWND dialog = d.WaitForWindow();
            ASSERT_TRUE(dialog);
            // OK with the fixture's names, untouched, still complains that the library is not
            // found.
            ExpectComplaint(d, dialog, Z360_IDS_PLUGIN_NOT_FOUND);
            DialogDriver::Press(dialog, IDCANCEL);
            EXPECT_TRUE(DialogDriver::WaitClosed(dialog));
        });
        EXPECT_EQ(Run(), 0);
    }
    EXPECT_EQ(view_->eventModule, nullptr);
}

}  // namespace
