// The browser control through its COM interfaces, as containers and page
// scripts use it: type library, dispatch ids, properties and the event,
// persistence, safety by page, drawing and unloading.
#include <gtest/gtest.h>

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>

#include "control/control_ids.h"
#include "control/control_test_support.h"
#include "tests/support/core_copy.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

using control_test::ContainerSite;
using control_test::ControlLibrary;
using control_test::EventSink;
using control_test::PropertyBag;
using control_test::Ref;

// The control library that every fixture loads from the test binaries folder, and that the
// type-library test opens directly as a file.
constexpr char kOcx[] = "Zentri360_003906.ocx";

// Widens byte by byte, so each byte becomes one wide character of the same value; this is right
// for ASCII paths such as the test folders and is not a code-page conversion.
std::wstring WidePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// Each test gets OLE initialised, a freshly loaded control library and one control created from
// it, held as unknown_.
class ControlObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // The library is heap-held so TearDown can free it explicitly, and only after the control
        // it created is gone.
        library_ = new ControlLibrary(zentri_test::BinFile(kOcx));
        ASSERT_TRUE(library_->module());
        // A null result from Create stops the test here, so every test body can use unknown_
        // without checking it.
        unknown_.reset(library_->Create());
        ASSERT_TRUE(unknown_);
    }
    void TearDown() override {
        // The last Release runs code inside the library, so the control is dropped before the
        // library is deleted and before OleUninitialize.
        unknown_.reset();
        delete library_;
        OleUninitialize();
    }

    // Queries the fixture's control for riid; a refused query is recorded as a non-fatal failure
    // and an empty Ref is returned.
    template <typename T>
    Ref<T> As(REFIID riid) {
        Ref<T> p;
        EXPECT_EQ(unknown_->QueryInterface(riid, p.outVoid()), S_OK);
        return p;
    }

    DISPID IdOf(const wchar_t* name) {
        auto dispatch = As<IDispatch>(IID_IDispatch);
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = -12345;
        const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        // A failed lookup maps to -1, which the tests use to assert that a name is not scriptable
        // (Config and Snapshot).
        return SUCCEEDED(hr) ? id : -1;
    }

    HRESULT Put(DISPID id, const wchar_t* text) {
        auto dispatch = As<IDispatch>(IID_IDispatch);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        // A property put needs exactly one named argument, DISPID_PROPERTYPUT, so the DISPPARAMS
        // carries one argument and one name.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        const HRESULT hr =
            dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        // In-parameters stay owned by the caller under COM rules, so the BSTR is freed here after
        // Invoke returns.
        VariantClear(&value);
        return hr;
    }

    std::wstring Get(DISPID id, HRESULT* hr = nullptr) {
        auto dispatch = As<IDispatch>(IID_IDispatch);
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        const HRESULT r =
            dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        if (hr) *hr = r;
        std::wstring text = result.vt == VT_BSTR && result.bstrVal ? result.bstrVal : L"<none>";
        VariantClear(&result);
        return text;
    }

    // Invokes a method with no arguments; the tests use id 3, LoadParameter.
    HRESULT Call(DISPID id) {
        auto dispatch = As<IDispatch>(IID_IDispatch);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }

    // Connects a sink to the event interface; returns its cookie.
    DWORD Connect(EventSink* sink) {
        auto container = As<IConnectionPointContainer>(IID_IConnectionPointContainer);
        Ref<IConnectionPoint> point;
        // The connection point is looked up by the event interface id; if Advise fails the cookie
        // stays 0.
        EXPECT_EQ(container->FindConnectionPoint(kEventsIid, point.out()), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
        return cookie;
    }

    ControlLibrary* library_ = nullptr;
    Ref<IUnknown> unknown_;
};

// REGKIND_NONE reads the type library straight from the control file without registering it, so
// this test leaves the registry untouched.
TEST(ControlTypeLibrary, DeclaresTheControlsInterfaces) {
    Ref<ITypeLib> lib;
    ASSERT_EQ(LoadTypeLibEx(WidePath(zentri_test::BinFile(kOcx)).c_str(), REGKIND_NONE, lib.out()), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kTypeLibId));
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x0409u);
    lib->ReleaseTLibAttr(attr);

    BSTR name = nullptr, doc = nullptr, help = nullptr;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &help), S_OK);
    EXPECT_STREQ(name, L"Zentri360_003906Lib");
    EXPECT_STREQ(doc, L"Zentri360_003906 ActiveX Control module");
    EXPECT_NE(std::wstring(help ? help : L"").find(L"Zentri360_003906.hlp"), std::wstring::npos);
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(help);

    struct Member {
        const GUID* iid;
        const wchar_t* name;
        DISPID id;
    };
    // Each name is resolved in the dispatch type of its own interface, which is why
    // ParameterLoaded on the event interface can also carry id 1 beside InputParameter.
    const Member members[] = {
        {&kDispatchIid, L"InputParameter", 1},
        {&kDispatchIid, L"OutputParameter", 2},
        {&kDispatchIid, L"LoadParameter", 3},
        {&kEventsIid, L"ParameterLoaded", 1},
    };
    for (const Member& m : members) {
        Ref<ITypeInfo> info;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(*m.iid, info.out()), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, TKIND_DISPATCH);
        info->ReleaseTypeAttr(type);
        LPOLESTR names[] = {const_cast<LPOLESTR>(m.name)};
        DISPID id = -1;
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK) << m.name;
        EXPECT_EQ(id, m.id) << m.name;
    }

    Ref<ITypeInfo> coclass;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kControlClsid, coclass.out()), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    // The coclass lists two implemented types; the one at index 1 must be flagged default and
    // source, so containers find the event interface there.
    EXPECT_EQ(type->cImplTypes, 2);
    coclass->ReleaseTypeAttr(type);
    INT flags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
}

TEST_F(ControlObject, AnswersTheInterfacesOfAControl) {
    // Every interface a container or script may ask for must be answered with S_OK.
    for (const IID* iid : {&IID_IDispatch, &kDispatchIid, &IID_IOleObject, &IID_IOleInPlaceObject,
                           &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IViewObject2,
                           &IID_IPersistPropertyBag, &IID_IPersistStreamInit, &IID_IConnectionPointContainer,
                           &IID_IProvideClassInfo2, &IID_IObjectSafety}) {
        Ref<IUnknown> p;
        EXPECT_EQ(unknown_->QueryInterface(*iid, p.outVoid()), S_OK);
    }
    auto object = As<IOleObject>(IID_IOleObject);
    DWORD status = 0;
    EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // The status word is compared as one exact bit set, so adding or dropping any flag fails this
    // test.
    EXPECT_EQ(status, 0x20191u);
    CLSID clsid{};
    EXPECT_EQ(object->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, kControlClsid));

    auto classInfo = As<IProvideClassInfo2>(IID_IProvideClassInfo2);
    GUID events{};
    // The default source id must be the event interface, the same one Connect finds with
    // FindConnectionPoint.
    EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_TRUE(IsEqualGUID(events, kEventsIid));
    Ref<ITypeInfo> info;
    EXPECT_EQ(classInfo->GetClassInfo(info.out()), S_OK);
}

TEST_F(ControlObject, DispatchIdsAndProperties) {
    EXPECT_EQ(IdOf(L"InputParameter"), 1);
    EXPECT_EQ(IdOf(L"OutputParameter"), 2);
    EXPECT_EQ(IdOf(L"LoadParameter"), 3);
    // Config and Snapshot are object parameters of the page only.
    EXPECT_EQ(IdOf(L"Config"), -1);
    EXPECT_EQ(IdOf(L"Snapshot"), -1);

    auto persist = As<IPersistStreamInit>(IID_IPersistStreamInit);
    // A fresh control reports clean; a single successful put is enough to flip IsDirty to S_OK.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(Put(1, L"camera 7"), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK) << "a change marks the control modified";
    EXPECT_EQ(Get(1), L"camera 7");
    // OutputParameter is still empty after InputParameter is set; only LoadParameter copies
    // between them, while a direct put to id 2 is also accepted.
    EXPECT_EQ(Get(2), L"");
    EXPECT_EQ(Put(2, L"out"), S_OK);
    EXPECT_EQ(Get(2), L"out");
    HRESULT hr = S_OK;
    // Id 4 is past the last member, so a get on it is rejected with DISP_E_MEMBERNOTFOUND.
    Get(4, &hr);
    EXPECT_EQ(hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(ControlObject, LoadParameterCopiesAndFiresOnce) {
    // The sink is released by this test at the end; the count parameterLoaded is read while it is
    // still connected.
    auto* sink = new EventSink;
    Connect(sink);
    EXPECT_EQ(Call(3), S_OK);
    EXPECT_EQ(sink->parameterLoaded, 1) << "with nothing set the event still fires once";
    EXPECT_EQ(Get(2), L"");

    Put(1, L"pan=30");
    EXPECT_EQ(Call(3), S_OK);
    EXPECT_EQ(sink->parameterLoaded, 2);
    // After InputParameter is "pan=30", one call both copies it to OutputParameter and raises the
    // event count from 1 to 2.
    EXPECT_EQ(Get(2), L"pan=30");

    // Frozen events are not fired.
    auto control = As<IOleControl>(IID_IOleControl);
    control->FreezeEvents(TRUE);
    Call(3);
    control->FreezeEvents(FALSE);
    // The count is still 2 after unfreezing, so an event suppressed while frozen is dropped, not
    // replayed later.
    EXPECT_EQ(sink->parameterLoaded, 2);
    sink->Release();
}

TEST_F(ControlObject, UnadvisedSinkHearsNothing) {
    auto* sink = new EventSink;
    const DWORD cookie = Connect(sink);
    auto container = As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    Ref<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, point.out()), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie works for one Unadvise only; repeating it gives CONNECT_E_NOCONNECTION.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    Call(3);
    // With the sink disconnected, LoadParameter reaches no one and the count stays 0.
    EXPECT_EQ(sink->parameterLoaded, 0);
    sink->Release();
}

// A page with Config and no Port loads Port 80; defaults of a new control.
TEST_F(ControlObject, PropertyBagDefaults) {
    auto persist = As<IPersistPropertyBag>(IID_IPersistPropertyBag);
    // InitNew followed by a full Save shows the defaults: empty Config and Snapshot and Port as
    // the text "80".
    ASSERT_EQ(persist->InitNew(), S_OK);
    auto* saved = new PropertyBag;
    ASSERT_EQ(persist->Save(saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved->Text(kPropConfig), L"");
    EXPECT_EQ(saved->Text(kPropSnapshot), L"");
    EXPECT_EQ(saved->Text(kPropPort), L"80");
    saved->Release();

    auto* page = new PropertyBag;
    page->SetText(kPropConfig, L"Lobby.cctv");
    // The bag holds only Config, so Port must fall back to its default of 80 rather than be
    // cleared.
    ASSERT_EQ(persist->Load(page, nullptr), S_OK);
    page->Release();
    auto* again = new PropertyBag;
    ASSERT_EQ(persist->Save(again, TRUE, TRUE), S_OK);
    EXPECT_EQ(again->Text(kPropConfig), L"Lobby.cctv");
    EXPECT_EQ(again->Text(kPropSnapshot), L"");
    EXPECT_EQ(again->Text(kPropPort), L"80");
    again->Release();
}

TEST_F(ControlObject, PropertyBagValues) {
    auto persist = As<IPersistPropertyBag>(IID_IPersistPropertyBag);
    auto* page = new PropertyBag;
    page->SetText(kPropSnapshot, L"snaps/Gate.360");
    page->SetText(kPropPort, L"8080");  // pages give every parameter as text
    // 5000 characters exceed the control's limit for one parameter.
    page->SetText(kPropConfig, std::wstring(5000, L'x'));
    // Load still succeeds: the over-long Config is skipped on its own while Snapshot and Port from
    // the same bag are taken.
    ASSERT_EQ(persist->Load(page, nullptr), S_OK);
    page->Release();
    auto* saved = new PropertyBag;
    ASSERT_EQ(persist->Save(saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved->Text(kPropConfig), L"") << "an over-long parameter is not taken";
    EXPECT_EQ(saved->Text(kPropSnapshot), L"snaps/Gate.360");
    // Port went in as the text "8080" and comes back as the same text, so a textual number is
    // converted on load.
    EXPECT_EQ(saved->Text(kPropPort), L"8080");
    saved->Release();
}

TEST_F(ControlObject, StreamRoundTripAndDamagedStreams) {
    auto bagSide = As<IPersistPropertyBag>(IID_IPersistPropertyBag);
    auto* page = new PropertyBag;
    page->SetText(kPropConfig, L"cams/North gate.cctv");
    page->SetText(kPropPort, L"81");
    bagSide->Load(page, nullptr);
    page->Release();

    auto persist = As<IPersistStreamInit>(IID_IPersistStreamInit);
    Ref<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()), S_OK);
    // The control's values come from the bag loaded above, so the stream carries a Config with a
    // space and Port 81.
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    ULARGE_INTEGER size{};
    persist->GetSizeMax(&size);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    // GetSizeMax must equal the exact number of bytes Save wrote, not merely an upper bound.
    EXPECT_EQ(stat.cbSize.QuadPart, size.QuadPart);

    Ref<IUnknown> other(library_->Create());
    Ref<IPersistStreamInit> otherPersist;
    ASSERT_EQ(other->QueryInterface(IID_IPersistStreamInit, otherPersist.outVoid()), S_OK);
    LARGE_INTEGER zero{};
    // Save leaves the stream position at its end, so it is rewound before a second control loads
    // it.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream.get()), S_OK);
    Ref<IPersistPropertyBag> otherBag;
    other->QueryInterface(IID_IPersistPropertyBag, otherBag.outVoid());
    auto* saved = new PropertyBag;
    otherBag->Save(saved, TRUE, TRUE);
    EXPECT_EQ(saved->Text(kPropConfig), L"cams/North gate.cctv");
    EXPECT_EQ(saved->Text(kPropPort), L"81");
    saved->Release();

    // Truncated, or a text longer than any parameter: refused, nothing changed.
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream.get(), &memory);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
    // Copies the whole saved stream, bytes of the real format, as the base for the damaged
    // variants.
    const std::string whole(reinterpret_cast<const char*>(bytes), static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    std::string huge = whole;
    // Bytes 4 and 5 are overwritten with 0xFF to form the over-long case named above.
    huge[4] = '\xFF';
    huge[5] = '\xFF';
    // Three inputs: the stream minus its last byte, only its first three bytes, and the patched
    // copy.
    for (const std::string& damaged : {whole.substr(0, whole.size() - 1), whole.substr(0, 3), huge}) {
        Ref<IStream> bad;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, bad.out()), S_OK);
        bad->Write(damaged.data(), static_cast<ULONG>(damaged.size()), nullptr);
        bad->Seek(zero, STREAM_SEEK_SET, nullptr);
        // Each damaged stream is refused with E_FAIL by the first control, the one that holds the
        // good values.
        EXPECT_EQ(persist->Load(bad.get()), E_FAIL);
    }
    auto* after = new PropertyBag;
    bagSide->Save(after, TRUE, TRUE);
    // Config is unchanged after the three refused loads, so a failing load does not apply partial
    // values.
    EXPECT_EQ(after->Text(kPropConfig), L"cams/North gate.cctv");
    after->Release();
}

// Safe to script and to initialise only for local, intranet and allowed
// pages.
TEST_F(ControlObject, SafetyFollowsThePage) {
    struct Case {
        std::wstring page;
        HRESULT result;
    };
    // A real file on disk gives a local page path for the third case.
    zentri_test::TempFolder folder;
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder.File("p.html"), "<html>", 6));
    // An internet host is refused, while a private address, a local file and a single-label host
    // with a port are accepted.
    const Case cases[] = {
        {L"http://www.example.com/cams/p.html", E_FAIL},
        {L"http://192.168.1.5/p.html", S_OK},
        {WidePath(folder.File("p.html")), S_OK},
        {L"http://nvr:8080/p.html", S_OK},
    };
    const DWORD both = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    for (const Case& c : cases) {
        Ref<IUnknown> control(library_->Create());
        Ref<IOleObject> object;
        control->QueryInterface(IID_IOleObject, object.outVoid());
        // Each case uses a new control, so a verdict from one page cannot carry over to the next.
        auto* site = new ContainerSite(c.page, nullptr, RECT{0, 0, 10, 10});
        object->SetClientSite(site);
        Ref<IObjectSafety> safety;
        control->QueryInterface(IID_IObjectSafety, safety.outVoid());
        DWORD supported = 0, enabled = 0;
        EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
        // Both safety options are offered whatever the page; only setting them depends on it.
        EXPECT_EQ(supported, both);
        const std::string page(c.page.begin(), c.page.end());
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, both, both), c.result) << page;
        // Initialising from page data follows the same verdict as scripting.
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag, both, both), c.result) << page;
        // Scripting the control from a refused page fails.
        Ref<IDispatch> dispatch;
        control->QueryInterface(IID_IDispatch, dispatch.outVoid());
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        const HRESULT call =
            dispatch->Invoke(3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        // A refused page is refused again on every script call, with E_ACCESSDENIED, not only when
        // options are set.
        EXPECT_EQ(call, c.result == S_OK ? S_OK : E_ACCESSDENIED) << page;
        // The site is detached before the test drops its own reference to it.
        object->SetClientSite(nullptr);
        site->Release();
    }
}

// Asked before it knows its page, the control says yes for now and checks
// the page at the first script call.
TEST_F(ControlObject, SafetyCheckedAgainOnceThePageIsKnown) {
    auto safety = As<IObjectSafety>(IID_IObjectSafety);
    const DWORD both = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // With no client site the page is unknown, and the request is accepted for now.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, both, both), S_OK);
    auto object = As<IOleObject>(IID_IOleObject);
    auto* site = new ContainerSite(L"http://www.example.com/p.html", nullptr, RECT{0, 0, 10, 10});
    object->SetClientSite(site);
    // Once the site names an internet page, the first script call is denied even though safety was
    // granted earlier.
    EXPECT_EQ(Call(3), E_ACCESSDENIED);
    object->SetClientSite(nullptr);
    site->Release();
    // A container that never asks for safety (an application of the
    // operator's own) drives the control freely.
    Ref<IUnknown> plain(library_->Create());
    Ref<IDispatch> dispatch;
    plain->QueryInterface(IID_IDispatch, dispatch.outVoid());
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch->Invoke(3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
}

// The operator's allow-list admits a site of the internet.
TEST_F(ControlObject, AllowListAdmitsASite) {
    HKEY key;
    // Creates the allow-list key under the current user, one of the two roots the control reads.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAllowedSitesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const char site[] = "cams.example.com";
    // sizeof site counts the terminating null, which REG_SZ data includes.
    RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(site), sizeof site);
    RegCloseKey(key);

    auto object = As<IOleObject>(IID_IOleObject);
    auto* container = new ContainerSite(L"https://cams.example.com/lobby.html", nullptr, RECT{0, 0, 10, 10});
    object->SetClientSite(container);
    auto safety = As<IObjectSafety>(IID_IObjectSafety);
    const DWORD both = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // The verdict is taken before cleanup so the registry is emptied even when the expectation
    // below fails.
    const HRESULT allowed = safety->SetInterfaceSafetyOptions(IID_IDispatch, both, both);
    // The tree is removed and then each parent key in turn; a parent that still has other subkeys
    // is left in place.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Brenvik\\Zentri360_003906");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Brenvik\\Zentri360_003906");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Brenvik");
    EXPECT_EQ(allowed, S_OK);
    // The same control refuses once the entry is gone, so the allow-list is read again at each
    // request.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, both, both), E_FAIL) << "the entry is gone";
    object->SetClientSite(nullptr);
    container->Release();
}

TEST_F(ControlObject, DrawFillsItsBoundsBlack) {
    auto view = As<IViewObject2>(IID_IViewObject2);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bounds span x 10 to 30 and y 5 to 25 inside a 40 by 30 bitmap painted white.
    RECTL bounds = {10, 5, 30, 25};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
    const auto pixels = zentri_test::ReadDcPixels(dc, 40, 30);
    // Pixels are indexed y times 40 plus x: (20,15) inside the bounds is black, while (2,2) and
    // (35,15) outside stay white.
    EXPECT_EQ(pixels[15 * 40 + 20], 0x000000u);
    EXPECT_EQ(pixels[2 * 40 + 2], 0xFFFFFFu);
    EXPECT_EQ(pixels[15 * 40 + 35], 0xFFFFFFu);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    // Drawing without a device context is rejected with E_INVALIDARG.
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
              E_INVALIDARG);
}

TEST_F(ControlObject, UnloadsOnlyWhenNothingIsLeft) {
    using CanUnloadProc = HRESULT(STDAPICALLTYPE*)();
    auto canUnload = library_->Get<CanUnloadProc>("DllCanUnloadNow");
    ASSERT_TRUE(canUnload);
    // The fixture's control counts as a live object, so the library refuses to unload.
    EXPECT_EQ(canUnload(), S_FALSE) << "a control is alive";
    unknown_.reset();
    // Releasing the only control leaves no objects or locks, so unloading is allowed.
    EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
