// Self-registration in the test prefix's registry: what DllRegisterServer
// writes, that it can run twice, and that DllUnregisterServer takes it all
// away again but the two component categories.
#include <gtest/gtest.h>

#include <windows.h>
#include <comcat.h>

#include <string>

#include "control/control_ids.h"
#include "control/control_test_support.h"
#include "tests/support/core_copy.h"

namespace {

using control_test::ControlLibrary;
using RegisterProc = HRESULT(STDAPICALLTYPE*)();

std::string Guid(const GUID& guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    std::string out;
    for (const wchar_t* p = text; *p; ++p) out += static_cast<char>(*p);
    return out;
}

// The default value (name null) or a named value of a key of HKCR;
// "<absent>" when the key or value does not exist.
std::string Value(const std::string& key, const char* name = nullptr) {
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "<absent>";
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return "<absent>";
    return std::string(data, size && data[size - 1] == '\0' ? size - 1 : size);
}

bool KeyExists(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        library_ = new ControlLibrary(zentri_test::BinFile("Zentri360_003906.ocx"));
        ASSERT_TRUE(library_->module());
        char path[MAX_PATH];
        GetModuleFileNameA(library_->module(), path, sizeof path);
        path_ = path;
        registerServer_ = library_->Get<RegisterProc>("DllRegisterServer");
        unregisterServer_ = library_->Get<RegisterProc>("DllUnregisterServer");
        ASSERT_TRUE(registerServer_ && unregisterServer_);
    }
    void TearDown() override {
        // Nothing of the control stays in the prefix.
        if (KeyExists(ClassKey())) unregisterServer_();
        delete library_;
        CoUninitialize();
    }

    static std::string ClassKey(const std::string& sub = "") {
        return "CLSID\\" + Guid(kControlClsid) + (sub.empty() ? "" : "\\" + sub);
    }

    ControlLibrary* library_ = nullptr;
    std::string path_;
    RegisterProc registerServer_ = nullptr;
    RegisterProc unregisterServer_ = nullptr;
};

TEST_F(Registration, RoundTrip) {
    ASSERT_EQ(registerServer_(), S_OK);
    ASSERT_EQ(registerServer_(), S_OK) << "registering twice succeeds";

    const std::string typeLib = Guid(kTypeLibId);
    EXPECT_EQ(Value(ClassKey()), "Zentri360_003906 Control");
    EXPECT_EQ(Value(ClassKey("InprocServer32")), path_);
    EXPECT_EQ(Value(ClassKey("InprocServer32"), "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(ClassKey("ProgID")), kControlProgId);
    EXPECT_TRUE(KeyExists(ClassKey("Control")));
    EXPECT_EQ(Value(ClassKey("ToolboxBitmap32")), path_ + ", 1");
    EXPECT_EQ(Value(ClassKey("MiscStatus\\1")), "131473");
    EXPECT_EQ(Value(ClassKey("TypeLib")), typeLib);
    EXPECT_EQ(Value(ClassKey("Version")), "1.0");
    EXPECT_EQ(Value(kControlProgId), "Zentri360_003906 Control");
    EXPECT_EQ(Value(std::string(kControlProgId) + "\\CLSID"), Guid(kControlClsid));
    EXPECT_TRUE(KeyExists("TypeLib\\" + typeLib + "\\1.0"));
    EXPECT_TRUE(KeyExists("Interface\\" + Guid(kDispatchIid)));
    EXPECT_TRUE(KeyExists("Interface\\" + Guid(kEventsIid)));

    // The categories exist, but the class is not entered in them: whether
    // a page may script or initialise it is decided page by page.
    for (const GUID* cat : {&kCatidSafeForScripting, &kCatidSafeForInitializing}) {
        EXPECT_TRUE(KeyExists("Component Categories\\" + Guid(*cat))) << Guid(*cat);
        EXPECT_FALSE(KeyExists(ClassKey("Implemented Categories\\" + Guid(*cat)))) << Guid(*cat);
    }
    EXPECT_EQ(Value("Component Categories\\" + Guid(kCatidSafeForScripting), "409"), "Controls safely scriptable!");

    // The registered class is created by COM from its registration.
    IUnknown* control = nullptr;
    ASSERT_EQ(CoCreateInstance(kControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&control)),
              S_OK);
    control->Release();
    CoFreeUnusedLibraries();

    ASSERT_EQ(unregisterServer_(), S_OK);
    EXPECT_FALSE(KeyExists(ClassKey()));
    EXPECT_FALSE(KeyExists(kControlProgId));
    EXPECT_FALSE(KeyExists("TypeLib\\" + typeLib));
    EXPECT_FALSE(KeyExists("Interface\\" + Guid(kDispatchIid)));
    for (const GUID* cat : {&kCatidSafeForScripting, &kCatidSafeForInitializing})
        EXPECT_TRUE(KeyExists("Component Categories\\" + Guid(*cat))) << "the categories stay";
}

// An earlier registration that entered the class in the safe categories is
// corrected by registering again.
TEST_F(Registration, RemovesOldSafetyEntries) {
    for (const GUID* cat : {&kCatidSafeForScripting, &kCatidSafeForInitializing}) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey("Implemented Categories\\" + Guid(*cat)).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    ASSERT_EQ(registerServer_(), S_OK);
    for (const GUID* cat : {&kCatidSafeForScripting, &kCatidSafeForInitializing})
        EXPECT_FALSE(KeyExists(ClassKey("Implemented Categories\\" + Guid(*cat)))) << Guid(*cat);
    ASSERT_EQ(unregisterServer_(), S_OK);
}

TEST_F(Registration, UnregisteringWhatIsNotRegisteredReportsTheTypeLibrary) {
    EXPECT_EQ(unregisterServer_(), static_cast<HRESULT>(0x80040200));
}

}  // namespace
