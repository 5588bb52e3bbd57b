// Test-only COM pieces around the browser control: a container site (client
// site with the page's URL moniker, and in-place site over a window of the
// test's), a property bag, an event sink, and the control made from its
// library's class factory.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>
#include <urlmon.h>

#include <cstring>
#include <map>
#include <string>

#include "control/control_ids.h"

namespace control_test {

// Reference counting shared by the test objects. Each derived class supplies its own
// QueryInterface.
template <typename... Interfaces>
class TestObject : public Interfaces... {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    // Virtual so that delete this in Release destroys the most-derived object.
    virtual ~TestObject() = default;

protected:
    // Starts at 1, so whoever creates the object holds its first reference and must Release it
    // rather than delete it.
    LONG refs_ = 1;
};

// The container's side of one control: a client site that names the page,
// and an in-place site over the given window (position rect).
class ContainerSite : public TestObject<IOleClientSite, IOleInPlaceSite> {
public:
    ContainerSite(std::wstring pageUrl, HWND window, RECT position)
        : pageUrl_(std::move(pageUrl)), window_(window), position_(position) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        // IOleWindow is answered with the in-place site, which derives from it. None of these
        // QueryInterface methods check out for null.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    // The page's moniker is a real URL moniker, as a browser's: the
    // control sees the page URL in the form URL monikers give it.
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override {
        *moniker = nullptr;
        // Only the container's moniker is served. An empty URL means the page has no moniker, and
        // lastAssign is left unchanged in either failure case.
        if (pageUrl_.empty() || which != OLEWHICHMK_CONTAINER) return E_FAIL;
        lastAssign = assign;
        return CreateURLMonikerEx(nullptr, pageUrl_.c_str(), moniker, URL_MK_UNIFORM);
    }
    STDMETHODIMP GetContainer(IOleContainer** container) override {
        *container = nullptr;
        // No container is offered, so a control that asks for its container gets none.
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override {
        ++inPlaceActivations;
        return S_OK;
    }
    STDMETHODIMP OnUIActivate() override {
        ++uiActivations;
        return S_OK;
    }
    // Frame and document windows are null, the clip rectangle equals the position, and no
    // accelerators are given.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) override {
        *frame = nullptr;
        *doc = nullptr;
        *position = position_;
        *clip = position_;
        info->fMDIApp = FALSE;
        info->hwndFrame = window_;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override {
        ++inPlaceDeactivations;
        return S_OK;
    }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // Public counters for the test to check how the control activated and deactivated in place.
    int inPlaceActivations = 0;
    int inPlaceDeactivations = 0;
    int uiActivations = 0;
    DWORD lastAssign = 0;

private:
    std::wstring pageUrl_;
    HWND window_;
    RECT position_;
};

// A property bag of object parameters, as a page's <param> elements give.
class PropertyBag : public TestObject<IPropertyBag> {
public:
    ~PropertyBag() override {
        for (auto& [name, value] : values_) VariantClear(&value);
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (riid != IID_IUnknown && riid != IID_IPropertyBag) return E_NOINTERFACE;
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        auto it = values_.find(name);
        if (it == values_.end()) return E_INVALIDARG;
        // The caller's vt on entry selects the result type. VT_EMPTY copies the value as stored,
        // while for example VT_I4 against a stored BSTR "42" converts it to 42. A missing name
        // returns E_INVALIDARG.
        const VARTYPE wanted = value->vt;
        VariantInit(value);
        if (wanted == VT_EMPTY) return VariantCopy(value, &it->second);
        return VariantChangeType(value, &it->second, 0, wanted);
    }
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override {
        // For a new name, operator[] value-initialises the VARIANT to all zeros, which is
        // VT_EMPTY, so clearing it is harmless. A failed copy still leaves the name present.
        VARIANT& slot = values_[name];
        VariantClear(&slot);
        return VariantCopy(&slot, value);
    }
    void SetText(const wchar_t* name, const std::wstring& text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        Write(name, &v);
        // Write stored its own copy, so the local BSTR is freed here.
        VariantClear(&v);
    }
    bool Has(const wchar_t* name) const { return values_.count(name) != 0; }
    std::wstring Text(const wchar_t* name) const {
        auto it = values_.find(name);
        // The two bracketed strings mark a missing name and a value that cannot be converted to
        // text.
        if (it == values_.end()) return L"<absent>";
        VARIANT v;
        VariantInit(&v);
        std::wstring out = L"<not text>";
        // The const_cast is there because VariantChangeType takes a non-const source. The
        // converted copy in v is freed once its text has been taken.
        if (SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&it->second), 0, VT_BSTR)))
            out.assign(v.bstrVal, SysStringLen(v.bstrVal));
        VariantClear(&v);
        return out;
    }

private:
    std::map<std::wstring, VARIANT> values_;
};

// Counts ParameterLoaded.
class EventSink : public TestObject<IDispatch> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        // The events interface ID is answered with IDispatch, so a connection point that asks for
        // that interface accepts this sink.
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != kEventsIid) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Only ParameterLoaded with no arguments is counted. Every other call succeeds and is
        // ignored.
        if (id == kDispidParameterLoaded && params && params->cArgs == 0) ++parameterLoaded;
        return S_OK;
    }
    int parameterLoaded = 0;
};

// The control library loaded by path and a new control from its factory.
class ControlLibrary {
public:
    // module_ stays null if the library fails to load.
    explicit ControlLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~ControlLibrary() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module() const { return module_; }

    template <typename F>
    F Get(const char* name) const {
        // The cast goes through void* to turn the returned procedure address into any function
        // pointer type.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    // A new control's IUnknown, or null.
    IUnknown* Create() const {
        using GetClassObjectProc = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = Get<GetClassObjectProc>("DllGetClassObject");
        IClassFactory* factory = nullptr;
        if (!get || FAILED(get(kControlClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
        IUnknown* control = nullptr;
        // The result is not checked: this library's factory nulls the out pointer first, so a
        // failed CreateInstance still leaves control null.
        factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&control));
        // Releasing the factory lowers the library's lock count again.
        factory->Release();
        return control;
    }

private:
    HMODULE module_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    // Adopts p without AddRef, so it takes over a reference the caller already owns.
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() {
        // Any held reference is released first, so reusing a Ref as an out parameter does not leak
        // its old interface.
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace control_test
