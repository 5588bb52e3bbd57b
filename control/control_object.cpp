/*
 * Implements a windowed OLE control that, once activated in place, fetches a data file named by
 * its persistent properties and hands it to a child window of one of two forwarding window
 * classes. A container first gives it a client site and loads Config, Snapshot and Port from a
 * property bag or a stream. It may then set safety options, and finally activates it through
 * DoVerb. Activation creates the host window, whose WM_CREATE runs OnCreate. OnCreate judges the
 * page (when safety was asked for), reads or downloads the file, and creates the child window,
 * which from then on follows the host's size and focus. Scripts reach two text properties and a
 * method that fires the one event through IDispatch, and each call is gated by the same page
 * judgement.
 */
#include "control/control_object.h"

#include <olectl.h>

#include <cstring>
#include <new>

#include "control/control_ids.h"
#include "control/download.h"
#include "control/web_core.h"
#include "core/startup/proxy_settings.h"
#include "core/view/camera_record.h"

// Incremented by each control's constructor and decremented by its destructor.
LONG g_objectCount = 0;
LONG g_lockCount = 0;

namespace {

// Object parameters longer than this are not taken (no URL is).
constexpr size_t kMaxPropertyChars = 4096;
// The stream form of the persistent properties.
constexpr uint16_t kStreamVersionMajor = 1;
// Written by Save(IStream) but not checked by Load(IStream); only the major number must match.
constexpr uint16_t kStreamVersionMinor = 0;
// A new control's size, in 0.01 mm: 320 x 240 pixels at 96 dpi.
constexpr LONG kDefaultExtentX = 8467;
// 8467 x 0.01 mm = 84.67 mm = 3.333 in x 96 = 320 px; 6350 -> 63.5 mm = 2.5 in x 96 = 240 px.
constexpr LONG kDefaultExtentY = 6350;
// Local files are read in blocks.
constexpr DWORD kReadBlock = 30000;

// Loaded lazily by ControlTypeLib and dropped by ReleaseControlTypeLib; null again after a failed
// load, so the next caller retries.
ITypeLib* g_typeLib = nullptr;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures; with an explicit length the result carries no terminator, so
    // the string holds exactly n bytes.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A path or URL unescaped from a page: UTF-8 as browsers write it, else
// the system's ANSI code page.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    // UTF-8 is tried first and, because of MB_ERR_INVALID_CHARS, fails on malformed bytes: "caf"
    // followed by the lone byte 0xE9 is not valid UTF-8, so it falls through and is read in the
    // ANSI code page instead.
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (n <= 0) continue;
        std::wstring out(n, L'\0');
        MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
        return out;
    }
    // Reached only when neither code page converts the text; callers treat an empty result as an
    // unusable path.
    return {};
}

bool IsEqual(REFIID a, const GUID& b) { return IsEqualGUID(a, b) != FALSE; }

// Converts any variant type the bag or caller supplies (number, string and so on) to text; an
// unconvertible value or a null BSTR gives an empty string.
std::wstring VariantText(VARIANT* value) {
    VARIANT text;
    VariantInit(&text);
    std::wstring out;
    if (SUCCEEDED(VariantChangeType(&text, value, 0, VT_BSTR)) && text.bstrVal)
        out.assign(text.bstrVal, SysStringLen(text.bstrVal));
    VariantClear(&text);
    return out;
}

// A text object parameter: empty when absent, unreadable or over-long.
std::wstring ReadBagText(IPropertyBag* bag, const wchar_t* name, IErrorLog* log) {
    VARIANT value;
    VariantInit(&value);
    // Presetting VT_BSTR tells the bag which type the caller wants back.
    value.vt = VT_BSTR;
    std::wstring out;
    if (SUCCEEDED(bag->Read(name, &value, log))) out = VariantText(&value);
    VariantClear(&value);
    // An over-long value is dropped entirely rather than truncated, so it is indistinguishable
    // from an absent one.
    if (out.size() > kMaxPropertyChars) out.clear();
    return out;
}

HRESULT WriteBagText(IPropertyBag* bag, const wchar_t* name, const std::wstring& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The length is given explicitly, so embedded nulls survive and an empty text becomes an empty
    // BSTR, not a null one.
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value.bstrVal) return E_OUTOFMEMORY;
    const HRESULT hr = bag->Write(name, &value);
    VariantClear(&value);
    return hr;
}

bool ReadExact(IStream* stream, void* data, ULONG size) {
    ULONG got = 0;
    // A short read counts as failure, so a truncated stream is rejected instead of leaving part of
    // the buffer unfilled.
    return size == 0 || (SUCCEEDED(stream->Read(data, size, &got)) && got == size);
}

bool WriteExact(IStream* stream, const void* data, ULONG size) {
    ULONG put = 0;
    return size == 0 || (SUCCEEDED(stream->Write(data, size, &put)) && put == size);
}

bool ReadStreamText(IStream* stream, std::wstring* out) {
    uint32_t count = 0;
    // The count is capped before allocating, so a stream cannot ask for a huge buffer; at the cap
    // the payload is 4096 x 2 = 8192 bytes.
    if (!ReadExact(stream, &count, sizeof count) || count > kMaxPropertyChars) return false;
    std::wstring text(count, L'\0');
    if (!ReadExact(stream, text.data(), count * sizeof(wchar_t))) return false;
    *out = text;
    return true;
}

bool WriteStreamText(IStream* stream, const std::wstring& text) {
    const uint32_t count = static_cast<uint32_t>(text.size());
    // Layout: a 32-bit character count, then that many UTF-16 units with no terminator; "abc"
    // takes 4 + 6 = 10 bytes.
    return WriteExact(stream, &count, sizeof count) && WriteExact(stream, text.data(), count * sizeof(wchar_t));
}

// A camera record from a downloaded or read camera file: the file's bytes
// (at most one record), zeros after them, and no event library: code named
// by downloaded data is never loaded.
CameraRecord RecordFromFile(const std::vector<unsigned char>& bytes) {
    CameraRecord record{};
    // Copies min(file size, record size) bytes; a 100-byte file fills the first 100 bytes and the
    // rest stays zero from the value-initialisation.
    std::memcpy(&record, bytes.data(), bytes.size() < sizeof record ? bytes.size() : sizeof record);
    record.eventOn = 0;
    std::memset(record.eventLibrary, 0, sizeof record.eventLibrary);
    std::memset(record.eventFunction, 0, sizeof record.eventFunction);
    // The owner view is a runtime field, so whatever the file carried there is cleared as well.
    record.ownerView = 0;
    return record;
}

// The stock brush needs no deletion.
void FillBlack(HDC dc, const RECT& r) { FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }

}  // namespace

ITypeLib* ControlTypeLib() {
    if (!g_typeLib) {
        wchar_t path[MAX_PATH];
        // Type information is read from the control's own module; a path that fills or overflows
        // the buffer is treated as a failure rather than used truncated.
        const DWORD n = GetModuleFileNameW(g_controlInstance, path, MAX_PATH);
        // REGKIND_NONE loads the library without registering it.
        if (n == 0 || n >= MAX_PATH || FAILED(LoadTypeLibEx(path, REGKIND_NONE, &g_typeLib))) g_typeLib = nullptr;
    }
    return g_typeLib;
}

// Sets the pointer back to null so a later ControlTypeLib loads afresh.
void ReleaseControlTypeLib() {
    if (g_typeLib) g_typeLib->Release();
    g_typeLib = nullptr;
}

// Collects the string values of the allow-list key from the machine hive and then the user hive;
// duplicates are kept and value names are ignored.
std::vector<std::string> ReadAllowedSites() {
    std::vector<std::string> sites;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY key;
        if (RegOpenKeyExA(root, kAllowedSitesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
        // At most 1000 values are examined per hive.
        for (DWORD index = 0; index < 1000; ++index) {
            char name[256];
            DWORD nameSize = sizeof name;
            char data[512];
            // One byte is held back so the terminator always fits.
            DWORD dataSize = sizeof data - 1;
            DWORD type = 0;
            const LONG r = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                         &dataSize);
            if (r == ERROR_NO_MORE_ITEMS) break;
            // A value too long for the buffers returns ERROR_MORE_DATA and is skipped, as are
            // non-string types; enumeration continues with the next index.
            if (r != ERROR_SUCCESS || type != REG_SZ) continue;
            // The stored data may or may not include its own terminator, so one is always written
            // at the reported length, clamped inside the buffer.
            data[dataSize < sizeof data ? dataSize : sizeof data - 1] = '\0';
            sites.emplace_back(data);
        }
        RegCloseKey(key);
    }
    return sites;
}

// ---- Life and IUnknown ----------------------------------------------------

CZentri360_003906Ctrl::CZentri360_003906Ctrl() {
    // The constructor and destructor keep this count balanced.
    InterlockedIncrement(&g_objectCount);
    extent_.cx = kDefaultExtentX;
    extent_.cy = kDefaultExtentY;
    // Runs once per control, at construction.
    ReadProxySettings();
}

CZentri360_003906Ctrl::~CZentri360_003906Ctrl() {
    // Destroying the window first lets WM_DESTROY reach this object while it is still whole.
    if (window_) DestroyWindow(window_);
    // Each sink holds the reference taken in EventPoint::Advise.
    for (Sink& s : sinks_) s.sink->Release();
    if (viewSink_) viewSink_->Release();
    if (adviseHolder_) adviseHolder_->Release();
    if (frame_) frame_->Release();
    if (uiWindow_) uiWindow_->Release();
    if (inPlaceSite_) inPlaceSite_->Release();
    if (site_) site_->Release();
    InterlockedDecrement(&g_objectCount);
}

STDMETHODIMP CZentri360_003906Ctrl::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown always resolves through the IDispatch base, so every query for it returns the same
    // pointer, as COM identity requires.
    if (IsEqual(riid, IID_IUnknown) || IsEqual(riid, IID_IDispatch) || IsEqual(riid, kDispatchIid))
        *out = static_cast<IDispatch*>(this);
    else if (IsEqual(riid, IID_IOleObject))
        *out = static_cast<IOleObject*>(this);
    else if (IsEqual(riid, IID_IOleWindow) || IsEqual(riid, IID_IOleInPlaceObject))
        *out = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqual(riid, IID_IOleInPlaceActiveObject))
        *out = static_cast<IOleInPlaceActiveObject*>(this);
    else if (IsEqual(riid, IID_IOleControl))
        *out = static_cast<IOleControl*>(this);
    else if (IsEqual(riid, IID_IViewObject) || IsEqual(riid, IID_IViewObject2))
        *out = static_cast<IViewObject2*>(this);
    else if (IsEqual(riid, IID_IPersist) || IsEqual(riid, IID_IPersistPropertyBag))
        *out = static_cast<IPersistPropertyBag*>(this);
    else if (IsEqual(riid, IID_IPersistStreamInit))
        *out = static_cast<IPersistStreamInit*>(this);
    else if (IsEqual(riid, IID_IConnectionPointContainer))
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqual(riid, IID_IProvideClassInfo) || IsEqual(riid, IID_IProvideClassInfo2))
        *out = static_cast<IProvideClassInfo2*>(this);
    else if (IsEqual(riid, IID_IObjectSafety))
        *out = static_cast<IObjectSafety*>(this);
    else
        return E_NOINTERFACE;
    // Every successful query hands out a counted reference, whichever base it resolved to.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CZentri360_003906Ctrl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CZentri360_003906Ctrl::Release() {
    const LONG n = InterlockedDecrement(&refs_);
    // n is a local copy, so returning it after delete touches no member.
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// ---- IDispatch ------------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // Only index 0 exists.
    if (index != 0) return DISP_E_BADINDEX;
    ITypeLib* lib = ControlTypeLib();
    return lib ? lib->GetTypeInfoOfGuid(kDispatchIid, info) : TYPE_E_CANTLOADLIBRARY;
}

STDMETHODIMP CZentri360_003906Ctrl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                                  DISPID* ids) {
    // Only the default interface id is accepted for dispatch calls.
    if (!IsEqual(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = GetTypeInfo(0, locale, &info);
    if (FAILED(hr)) return hr;
    // Names are resolved from the type library, so its dispatch ids must match the kDispid
    // constants handled by Invoke.
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
}

STDMETHODIMP CZentri360_003906Ctrl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO*, UINT* argError) {
    // Checked before anything else, so a refused page gets no property value and fires no event.
    if (!IsEqual(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    // A page that was not allowed to script the control cannot.
    if (safetyRequested_ && !PageAllowed()) return E_ACCESSDENIED;
    // The result is initialised before any branch, so every early return leaves it empty.
    if (result) VariantInit(result);
    switch (id) {
        case kDispidInputParameter:
        case kDispidOutputParameter: {
            // Both properties share one code path and differ only in which string they read or
            // write.
            std::wstring& text = id == kDispidInputParameter ? inputParameter_ : outputParameter_;
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                VARIANT value;
                VariantInit(&value);
                // Accepts any argument convertible to text, so a number set from script becomes
                // its string form.
                const HRESULT hr = VariantChangeType(&value, &params->rgvarg[0], 0, VT_BSTR);
                if (FAILED(hr)) {
                    if (argError) *argError = 0;
                    return DISP_E_TYPEMISMATCH;
                }
                text.assign(value.bstrVal ? value.bstrVal : L"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
                VariantClear(&value);
                // Setting either property makes IsDirty report a change, though neither property
                // is persisted.
                modified_ = true;
                return S_OK;
            }
            // A call that is neither a put nor a get, such as a method call, is refused.
            if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            // A get with no result pointer still succeeds but returns nothing.
            if (result) {
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                if (!result->bstrVal) return E_OUTOFMEMORY;
            }
            return S_OK;
        }
        case kDispidLoadParameter:
            // LoadParameter only answers a method call, not a property get.
            if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            LoadParameter();
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// Copies the input text to the output property, then tells every advised sink through the
// ParameterLoaded event.
void CZentri360_003906Ctrl::LoadParameter() {
    outputParameter_ = inputParameter_;
    FireParameterLoaded();
}

void CZentri360_003906Ctrl::FireParameterLoaded() {
    // While frozen, events are dropped, not queued.
    if (freezeEvents_ > 0) return;
    // A sink may unadvise while it is called.
    std::vector<IDispatch*> sinks;
    // Taking a reference on each sink and copying the list means an Unadvise made during a
    // callback can neither free a sink about to be called nor invalidate this loop.
    for (const Sink& s : sinks_) {
        s.sink->AddRef();
        sinks.push_back(s.sink);
    }
    for (IDispatch* sink : sinks) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        // The sink's return value is ignored; one failing sink does not stop the others.
        sink->Invoke(kDispidParameterLoaded, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                     nullptr);
        sink->Release();
    }
}

// ---- IOleObject -----------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::SetClientSite(IOleClientSite* site) {
    // The new site is referenced before the old one is released, so passing the current site again
    // never frees it.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    // The in-place site was obtained from the old client site, so losing the client site drops it
    // too.
    if (inPlaceSite_ && !site) {
        inPlaceSite_->Release();
        inPlaceSite_ = nullptr;
    }
    return S_OK;
}

// The returned pointer is counted; null is returned with S_OK when there is no site.
STDMETHODIMP CZentri360_003906Ctrl::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = site_;
    if (site_) site_->AddRef();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

STDMETHODIMP CZentri360_003906Ctrl::Close(DWORD) {
    // The window goes away before advise sinks hear of the close.
    InPlaceDeactivate();
    if (adviseHolder_) adviseHolder_->SendOnClose();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
STDMETHODIMP CZentri360_003906Ctrl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CZentri360_003906Ctrl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CZentri360_003906Ctrl::GetClipboardData(DWORD, IDataObject** data) {
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CZentri360_003906Ctrl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) {
    // A site given with the verb is adopted only when the container has not set one already.
    if (site && !site_) SetClientSite(site);
    switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        // These verbs UI-activate; OLEIVERB_INPLACEACTIVATE activates without taking focus or the
        // active-object role.
        case OLEIVERB_UIACTIVATE: return ActivateInPlace(true);
        case OLEIVERB_INPLACEACTIVATE: return ActivateInPlace(false);
        case OLEIVERB_HIDE:
            if (window_) ShowWindow(window_, SW_HIDE);
            return S_OK;
        // Negative verbs are standard OLE verbs this control does not carry out; unknown positive
        // verbs are reported as invalid.
        default: return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT CZentri360_003906Ctrl::ActivateInPlace(bool uiActivate) {
    // Activation needs the client site, which supplies the in-place site, the window context and
    // the page address.
    if (!site_) return E_UNEXPECTED;
    if (!inPlaceActive_) {
        // The in-place site is queried once and kept until the client site is cleared.
        if (!inPlaceSite_ &&
            FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_))))
            return E_NOINTERFACE;
        // Anything other than S_OK, including S_FALSE, refuses activation.
        if (inPlaceSite_->CanInPlaceActivate() != S_OK) return E_FAIL;
        if (FAILED(inPlaceSite_->OnInPlaceActivate())) return E_FAIL;
        // Set before the window context is fetched so that InPlaceDeactivate on a failure below
        // still notifies the site with OnInPlaceDeactivate.
        inPlaceActive_ = true;
        HWND parent = nullptr;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO frameInfo = {sizeof frameInfo};
        // Any frame and UI window left from an earlier activation are released before
        // GetWindowContext fills them again.
        if (frame_) frame_->Release();
        if (uiWindow_) uiWindow_->Release();
        frame_ = nullptr;
        uiWindow_ = nullptr;
        if (FAILED(inPlaceSite_->GetWindow(&parent)) ||
            FAILED(inPlaceSite_->GetWindowContext(&frame_, &uiWindow_, &position, &clip, &frameInfo)) ||
            !RegisterHostClass()) {
            InPlaceDeactivate();
            return E_FAIL;
        }
        AddRef();  // the window's creation may call back into the container
        // Passing this as the creation parameter lets HostSubclassProc store the object pointer on
        // WM_NCCREATE, before WM_CREATE runs OnCreate synchronously inside this call.
        window_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  position.left, position.top, position.right - position.left,
                                  position.bottom - position.top, parent, nullptr, g_controlInstance, this);
        const bool created = window_ != nullptr;
        Release();
        // OnCreate returning -1 makes creation fail, for example when the page is refused or the
        // data file cannot be had; the activation is then fully undone.
        if (!created) {
            InPlaceDeactivate();
            return E_FAIL;
        }
    }
    if (uiActivate && !uiActive_) {
        // Set before the container callbacks so a re-entrant call does not UI-activate a second
        // time.
        uiActive_ = true;
        inPlaceSite_->OnUIActivate();
        // The frame and the UI window are both told that this object is active; UIDeactivate
        // clears them again in the reverse order.
        if (frame_) frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), nullptr);
        if (uiWindow_) uiWindow_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), nullptr);
        if (window_) SetFocus(window_);
    }
    // Also reached on a second DoVerb for an already active control, where it only shows the
    // existing window.
    ShowWindow(window_, SW_SHOW);
    return S_OK;
}

// Verbs come from the registry entries of the control's class.
STDMETHODIMP CZentri360_003906Ctrl::EnumVerbs(IEnumOLEVERB** verbs) { return OleRegEnumVerbs(kControlClsid, verbs); }
STDMETHODIMP CZentri360_003906Ctrl::Update() { return S_OK; }
STDMETHODIMP CZentri360_003906Ctrl::IsUpToDate() { return S_OK; }

STDMETHODIMP CZentri360_003906Ctrl::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = kControlClsid;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetUserType(DWORD form, LPOLESTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    // Only the full name is built in; the short and application forms are looked up in the
    // registry.
    if (form != USERCLASSTYPE_FULL) return OleRegGetUserType(kControlClsid, form, name);
    const wchar_t text[] = L"Zentri360_003906 Control";
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof text));
    if (!*name) return E_OUTOFMEMORY;
    std::memcpy(*name, text, sizeof text);
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    // The extent is only stored; the window is sized by SetObjectRects, not by this.
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::Advise(IAdviseSink* sink, DWORD* connection) {
    // The advise holder is created on the first Advise and reused afterwards.
    if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_))) return E_OUTOFMEMORY;
    return adviseHolder_->Advise(sink, connection);
}

STDMETHODIMP CZentri360_003906Ctrl::Unadvise(DWORD connection) {
    // Without a holder no connection can exist.
    return adviseHolder_ ? adviseHolder_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

STDMETHODIMP CZentri360_003906Ctrl::EnumAdvise(IEnumSTATDATA** advise) {
    if (advise) *advise = nullptr;
    // The enumerator pointer is nulled before the holder fills it, so a missing holder leaves it
    // null.
    return adviseHolder_ ? adviseHolder_->EnumAdvise(advise) : E_FAIL;
}

STDMETHODIMP CZentri360_003906Ctrl::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = kControlMiscStatus;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// ---- IOleInPlaceObject, IOleInPlaceActiveObject ---------------------------

STDMETHODIMP CZentri360_003906Ctrl::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = window_;
    // The window exists only while the control is in-place active.
    return window_ ? S_OK : E_FAIL;
}

STDMETHODIMP CZentri360_003906Ctrl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP CZentri360_003906Ctrl::InPlaceDeactivate() {
    // Deactivating an inactive control is a no-op, so Close and failed activations may call it
    // freely.
    if (!inPlaceActive_) return S_OK;
    // UI state is dropped first, while the window and the site it talks to are still there.
    UIDeactivate();
    inPlaceActive_ = false;
    // DestroyWindow sends WM_DESTROY, whose handler also clears window_ and child_; setting it
    // here covers a window already gone.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::UIDeactivate() {
    // Repeated calls do nothing after the first.
    if (!uiActive_) return S_OK;
    uiActive_ = false;
    // Clears the active object on the UI window, then the frame, in the reverse order of
    // ActivateInPlace, before telling the site.
    if (uiWindow_) uiWindow_->SetActiveObject(nullptr, nullptr);
    if (frame_) frame_->SetActiveObject(nullptr, nullptr);
    if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position) return E_POINTER;
    // Only the position rectangle is used; the clip rectangle is ignored. The resize arrives as
    // WM_SIZE and is passed on to the child window.
    if (window_)
        MoveWindow(window_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::ReactivateAndUndo() { return E_NOTIMPL; }
// Keys reach the view through the window; nothing is an accelerator here.
STDMETHODIMP CZentri360_003906Ctrl::TranslateAccelerator(LPMSG) { return S_FALSE; }
STDMETHODIMP CZentri360_003906Ctrl::OnFrameWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP CZentri360_003906Ctrl::OnDocWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP CZentri360_003906Ctrl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
STDMETHODIMP CZentri360_003906Ctrl::EnableModeless(BOOL) { return S_OK; }

// ---- IOleControl ----------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    // No accelerators and no flags, which matches TranslateAccelerator declining every key.
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::OnMnemonic(MSG*) { return E_NOTIMPL; }
// Ambient property changes are accepted and ignored.
STDMETHODIMP CZentri360_003906Ctrl::OnAmbientPropertyChange(DISPID) { return S_OK; }

STDMETHODIMP CZentri360_003906Ctrl::FreezeEvents(BOOL freeze) {
    // Freezes nest: two freezes need two thaws, and an extra thaw is ignored instead of
    // underflowing.
    if (freeze)
        ++freezeEvents_;
    else if (freezeEvents_ > 0)
        --freezeEvents_;
    return S_OK;
}

// ---- IViewObject2 ---------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                                         LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    // Only the content aspect is drawn, and it is always a black rectangle; the live picture
    // exists only in the child window.
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    const RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    FillBlack(dc, r);
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
    // No palette is needed, which S_FALSE signals.
    if (colors) *colors = nullptr;
    return S_FALSE;
}

STDMETHODIMP CZentri360_003906Ctrl::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP CZentri360_003906Ctrl::Unfreeze(DWORD) { return E_NOTIMPL; }

// Holds a single view sink; a new call replaces the previous one, and a null sink just releases
// it.
STDMETHODIMP CZentri360_003906Ctrl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    if (sink) sink->AddRef();
    if (viewSink_) viewSink_->Release();
    viewSink_ = sink;
    // Aspects and flags are stored only to be returned by GetAdvise; no view change is ever sent
    // to the sink.
    viewAspects_ = aspects;
    viewAdviseFlags_ = flags;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = viewAspects_;
    if (flags) *flags = viewAdviseFlags_;
    if (sink) {
        *sink = viewSink_;
        if (viewSink_) viewSink_->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    // The drawing-aspect form shares the content extent; the index and target device are ignored.
    return GetExtent(aspect, size);
}

// ---- Persistence ----------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::GetClassID(CLSID* clsid) { return GetUserClassID(clsid); }

// Config empty, Snapshot empty and Port 80 are the defaults; with both texts empty OnCreate
// refuses to create the window.
void CZentri360_003906Ctrl::ResetProperties() {
    config_.clear();
    snapshot_.clear();
    port_ = kDefaultPort;
}

STDMETHODIMP CZentri360_003906Ctrl::InitNew() {
    // A fresh control starts clean, so IsDirty reports no change.
    ResetProperties();
    modified_ = false;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) return E_POINTER;
    // Missing or over-long texts load as empty, and Load still succeeds.
    config_ = ReadBagText(bag, kPropConfig, log);
    snapshot_ = ReadBagText(bag, kPropSnapshot, log);
    // The port falls back to 80 whenever the bag lacks it or holds something that cannot become a
    // 32-bit integer; a text value "8080" becomes 8080.
    port_ = kDefaultPort;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    if (SUCCEEDED(bag->Read(kPropPort, &value, log))) {
        VARIANT number;
        VariantInit(&number);
        if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4))) port_ = number.lVal;
        VariantClear(&number);
    }
    VariantClear(&value);
    // Loading leaves the control clean, whatever the bag held.
    modified_ = false;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
    if (!bag) return E_POINTER;
    // Writes Config, Snapshot and Port in that order and stops at the first failure.
    HRESULT hr = WriteBagText(bag, kPropConfig, config_);
    if (SUCCEEDED(hr)) hr = WriteBagText(bag, kPropSnapshot, snapshot_);
    if (SUCCEEDED(hr)) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = port_;
        hr = bag->Write(kPropPort, &value);
    }
    // The dirty flag is kept when the container asks to remember it or when a write failed.
    if (SUCCEEDED(hr) && clearDirty) modified_ = false;
    return hr;
}

STDMETHODIMP CZentri360_003906Ctrl::IsDirty() { return modified_ ? S_OK : S_FALSE; }

STDMETHODIMP CZentri360_003906Ctrl::Load(LPSTREAM stream) {
    if (!stream) return E_POINTER;
    // Stream layout: major and minor version (16 bits each), Config and Snapshot as counted texts,
    // then the port as a signed 32-bit integer.
    uint16_t version[2] = {};
    std::wstring config, snapshot;
    int32_t port = 0;
    // Everything is read into locals first, so any failure, a different major version or an
    // over-long text leaves the current properties unchanged.
    if (!ReadExact(stream, version, sizeof version) || version[0] != kStreamVersionMajor ||
        !ReadStreamText(stream, &config) || !ReadStreamText(stream, &snapshot) || !ReadExact(stream, &port, sizeof port))
        return E_FAIL;
    config_ = config;
    snapshot_ = snapshot;
    // Unlike the bag form, the stream port is taken exactly as stored.
    port_ = port;
    modified_ = false;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::Save(LPSTREAM stream, BOOL clearDirty) {
    if (!stream) return E_POINTER;
    const uint16_t version[2] = {kStreamVersionMajor, kStreamVersionMinor};
    const int32_t port = port_;
    // Written in the same order Load(IStream) reads it.
    if (!WriteExact(stream, version, sizeof version) || !WriteStreamText(stream, config_) ||
        !WriteStreamText(stream, snapshot_) || !WriteExact(stream, &port, sizeof port))
        return STG_E_CANTSAVE;
    // A failed save returns earlier and never clears the dirty flag.
    if (clearDirty) modified_ = false;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    // Exact size of the stream form: for Config "a.cfg" (5 characters) and an empty Snapshot, 2x2
    // + 2x4 + 5x2 + 4 = 26 bytes.
    size->QuadPart = 2 * sizeof(uint16_t) + 2 * sizeof(uint32_t) + (config_.size() + snapshot_.size()) * sizeof(wchar_t) +
                     sizeof(int32_t);
    return S_OK;
}

// ---- Events ---------------------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points) *points = nullptr;
    // The one connection point is reached through FindConnectionPoint instead.
    return E_NOTIMPL;
}

STDMETHODIMP CZentri360_003906Ctrl::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // Only the events interface of the type library has a connection point.
    if (!IsEqual(riid, kEventsIid)) return CONNECT_E_NOCONNECTION;
    *point = &eventPoint_;
    AddRef();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only IUnknown and IConnectionPoint are answered.
    if (!IsEqual(riid, IID_IUnknown) && !IsEqual(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = kEventsIid;
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = static_cast<IConnectionPointContainer*>(owner_);
    owner_->AddRef();
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    // The events interface is tried first, plain IDispatch second; the reference obtained is kept
    // in the sink list and released by Unadvise or the destructor.
    if (FAILED(sink->QueryInterface(kEventsIid, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = owner_->nextCookie_++;
    owner_->sinks_.push_back({*cookie, dispatch});
    return S_OK;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::Unadvise(DWORD cookie) {
    auto& sinks = owner_->sinks_;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->cookie != cookie) continue;
        IDispatch* sink = it->sink;
        // The entry is erased before Release, so a sink that calls back while being released no
        // longer finds itself in the list.
        sinks.erase(it);
        sink->Release();
        return S_OK;
    }
    // An unknown or already used cookie is reported, not ignored.
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CZentri360_003906Ctrl::EventPoint::EnumConnections(IEnumConnections** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

// ---- IProvideClassInfo2 ---------------------------------------------------

STDMETHODIMP CZentri360_003906Ctrl::GetClassInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    ITypeLib* lib = ControlTypeLib();
    // The class's coclass description comes from the same embedded type library as the dispatch
    // interface.
    return lib ? lib->GetTypeInfoOfGuid(kControlClsid, info) : TYPE_E_CANTLOADLIBRARY;
}

STDMETHODIMP CZentri360_003906Ctrl::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    // Only the default source dispatch interface is answered.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = kEventsIid;
    return S_OK;
}

// ---- IObjectSafety --------------------------------------------------------

namespace {

// Both standard options are offered together.
constexpr DWORD kSafetyOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

bool SafetyInterface(REFIID riid) {
    // The interfaces whose safety a container may query or set; any other gets E_NOINTERFACE.
    return IsEqual(riid, IID_IDispatch) || IsEqual(riid, kDispatchIid) || IsEqual(riid, IID_IPersistPropertyBag) ||
           IsEqual(riid, IID_IPersistStreamInit) || IsEqual(riid, IID_IUnknown);
}

}  // namespace

STDMETHODIMP CZentri360_003906Ctrl::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) {
    if (!supported || !enabled) return E_POINTER;
    if (!SafetyInterface(riid)) return E_NOINTERFACE;
    *supported = kSafetyOptions;
    *enabled = safety_;
    return S_OK;
}

// The control is safe to script and to initialise only for the pages it is
// made for: local files, the local network and the operator's allow-list.
// A container that asks before the control knows its page gets a
// provisional yes; the page is checked again before every script call and
// when the window is created.
STDMETHODIMP CZentri360_003906Ctrl::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
    if (!SafetyInterface(riid)) return E_NOINTERFACE;
    // Asking about any option outside the two supported ones fails outright.
    if (mask & ~kSafetyOptions) return E_FAIL;
    const DWORD wanted = enabled & mask;
    if (wanted) {
        // Once any option is requested the control stays in judged mode, even if the request is
        // refused, so later script calls and window creation are checked too.
        safetyRequested_ = true;
        if (!PageAllowed()) return E_FAIL;
    }
    // Only the bits in the mask change: with safety_ = 2, mask = 1 and enabled = 1, the result is
    // (2 & ~1) | 1 = 3.
    safety_ = (safety_ & ~mask) | wanted;
    return S_OK;
}

bool CZentri360_003906Ctrl::PageAllowed() {
    // Before a site exists there is no page to judge.
    if (!site_) return true;  // checked again once the page is known
    // A page whose address cannot be read, or is too long, is refused.
    if (!GetPageUrl()) return false;
    // The allow-list is read from the registry afresh on each judgement, so edits take effect
    // without reloading the control.
    return IsTrustedPage(JudgePage(ReadAllowedSites()));
}

// A page from a file is judged with its Mark of the Web, read from the
// file itself on every judgement (the file is what the browser shows).
PageTrust CZentri360_003906Ctrl::JudgePage(const std::vector<std::string>& allowList) const {
    std::string head;
    bool read = false;
    // An empty path means the page is not a file that can be read, and the page is judged by its
    // address alone.
    const std::wstring path = Wide(PageFilePath(pageUrl_));
    if (!path.empty()) {
        // Wide sharing lets the file be opened even while another process holds it for writing or
        // deletion.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            head.resize(kPageHeadBytes);
            DWORD got = 0;
            read = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr) != FALSE;
            // The head is cut to the bytes actually read, so a short file yields a short head.
            head.resize(got);
            CloseHandle(file);
        }
    }
    // A file that could not be opened or read is passed as null, which is distinct from an empty
    // head.
    return ClassifyPage(pageUrl_, allowList, read ? &head : nullptr);
}

// ---- The control window ---------------------------------------------------

bool CZentri360_003906Ctrl::GetPageUrl() {
    // Cleared first, so every failure leaves the page address empty.
    pageUrl_.clear();
    if (!site_) return false;
    IMoniker* moniker = nullptr;
    // The address comes from the display name of the container's moniker.
    if (FAILED(site_->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_CONTAINER, &moniker)) || !moniker) return false;
    IBindCtx* context = nullptr;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(CreateBindCtx(0, &context))) {
        if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name) {
            // Stored as UTF-8, the form the classification and URL resolution functions take.
            pageUrl_ = Utf8(name);
            CoTaskMemFree(name);
        }
        context->Release();
    }
    moniker->Release();
    // An empty address or one longer than kMaxUrlLength counts as unknown.
    return !pageUrl_.empty() && pageUrl_.size() <= kMaxUrlLength;
}

bool CZentri360_003906Ctrl::ReadLocalData(const std::wstring& path, size_t cap, std::vector<unsigned char>* data) {
    // Unlike JudgePage, this open shares read access only.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    std::vector<unsigned char> bytes;
    // A camera file is read in one call of at most one record's size, which is all RecordFromFile
    // uses; the cap is not consulted here, and an empty file fails.
    if (mode_ == Mode::Live) {
        bytes.resize(sizeof(CameraRecord));
        DWORD got = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got > 0;
        bytes.resize(got);
    } else {
        LARGE_INTEGER size{};
        // A snapshot must fit within the cap as a whole, or nothing is read.
        ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= cap;
        if (ok) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            size_t done = 0;
            while (ok && done < bytes.size()) {
                // Read in 30000-byte blocks: a 65000-byte file takes 30000, 30000 and 5000.
                const DWORD want = static_cast<DWORD>(bytes.size() - done < kReadBlock ? bytes.size() - done : kReadBlock);
                DWORD got = 0;
                // A short block ends the loop as a failure, for example when the file shrinks
                // while being read.
                ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got == want;
                done += got;
            }
        }
    }
    CloseHandle(file);
    // The caller's buffer is replaced only on success.
    if (ok) *data = std::move(bytes);
    return ok;
}

// Runs from WM_CREATE inside the CreateWindowExW call of ActivateInPlace; returning -1 makes that
// creation fail.
int CZentri360_003906Ctrl::OnCreate(HWND window) {
    window_ = window;
    child_ = nullptr;
    // Config takes precedence: when both properties are set, the control shows live view and
    // ignores Snapshot.
    if (!config_.empty())
        mode_ = Mode::Live;
    else if (!snapshot_.empty())
        mode_ = Mode::Snapshot;
    else
        return -1;
    // Camera files are capped at 4000 bytes and snapshots at 50000000.
    const size_t cap = mode_ == Mode::Live ? kCameraFileCap : kSnapshotCap;

    if (!GetPageUrl()) return -1;
    // In a container that asks for safety, the page and every address the
    // data comes from must be trusted.
    const bool judged = safetyRequested_;
    // Read once here and shared by the page check and every address check below.
    const std::vector<std::string> allowList = judged ? ReadAllowedSites() : std::vector<std::string>();
    if (judged && !IsTrustedPage(JudgePage(allowList))) {
        MessageBoxW(window, L"This web site is not allowed to show cameras with the Zentri360 control.",
                    L"Zentri360", MB_OK | MB_ICONERROR);
        return -1;
    }
    const std::string name = Utf8(mode_ == Mode::Live ? config_ : snapshot_);
    // Resolves the property against the page address into either a local path or a URL.
    if (!ResolveDataUrl(pageUrl_, name, &location_)) return -1;
    isLocal_ = location_.isLocal ? 1 : 0;
    DownloadJudge mayFetch;
    if (judged)
        mayFetch = [&allowList](const std::string& url) { return IsTrustedPage(ClassifyAddress(url, allowList)); };

    std::vector<unsigned char> data;
    if (location_.isLocal) {
        const std::wstring path = Wide(location_.dataPath);
        // A path at or beyond MAX_PATH characters, or one the allow-list refuses, fails like an
        // unreadable file.
        if (path.empty() || path.size() >= MAX_PATH || (mayFetch && !mayFetch(location_.dataPath)) ||
            !ReadLocalData(path, cap, &data)) {
            MessageBoxW(window, L"Can't Download Configure File !!\n(File not Opened!)", path.c_str(),
                        MB_OK | MB_ICONERROR);
            return -1;
        }
    } else {
        unsigned char* bytes = nullptr;
        size_t length = 0;
        // The download uses the Port property, the same cap and the same address check; the buffer
        // it returns is freed with delete[] here whether or not the call succeeded.
        const bool ok = DownloadToMemory(location_.dataUrl.c_str(), port_, cap, &bytes, &length, mayFetch) != 0;
        if (ok) data.assign(bytes, bytes + length);
        delete[] bytes;
        // An empty camera file describes no camera.
        if (!ok || (mode_ == Mode::Live && data.empty())) {
            MessageBoxW(window, L"Can't Download Configure File !!(HTTP download!)", Wide(location_.dataUrl).c_str(),
                        MB_OK | MB_ICONERROR);
            return -1;
        }
    }

    // Runs only after the data is in hand and before either child window is created.
    LoadWebCore();
    RECT client{};
    GetClientRect(window, &client);
    // The child's width is derived from the client width, and OnWindowSized applies the same rule
    // on each resize.
    const int width = ChildWindowWidth(client.right);
    const int height = client.bottom;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (mode_ == Mode::Snapshot) {
        child_ = CreateWindowExA(0, kSnapshotClassA, "", style, 0, 0, width, height, window, nullptr, g_controlInstance,
                                 nullptr);
        // SendMessageA delivers the bytes synchronously, so the local buffer only has to live
        // until it returns.
        if (child_) SendMessageA(child_, kSnapFrameLoadData, data.size(), reinterpret_cast<LPARAM>(data.data()));
    } else {
        // The record goes as the creation parameter, a pointer to this local that stays valid for
        // the length of the CreateWindowExA call.
        CameraRecord record = RecordFromFile(data);
        child_ = CreateWindowExA(0, kLiveClassA, "", style, 0, 0, width, height, window, nullptr, g_controlInstance,
                                 &record);
    }
    if (child_) return 0;
    // This message box has no owner window, unlike the ones above.
    MessageBoxA(nullptr, "Create Window Failed", nullptr, MB_OK | MB_ICONERROR);
    return -1;
}

void CZentri360_003906Ctrl::OnWindowDestroyed() {
    // Cleared so that neither InPlaceDeactivate nor the destructor destroys the window a second
    // time.
    child_ = nullptr;
    window_ = nullptr;
}

void CZentri360_003906Ctrl::OnWindowSized(int width, int height) {
    // The child always fills the host's height and starts at its top-left corner.
    if (child_) MoveWindow(child_, 0, 0, ChildWindowWidth(width), height, TRUE);
}

void CZentri360_003906Ctrl::OnWindowFocus() {
    // Focus given to the host is passed on to the child so keys reach the view.
    if (child_) SetFocus(child_);
}

void CZentri360_003906Ctrl::OnMouseActivate() {
    // A click on an inactive control makes it UI-active, taking focus and the active-object role.
    if (!uiActive_) ActivateInPlace(true);
}

bool RegisterHostClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostSubclassProc;
    wc.hInstance = g_controlInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kHostClass;
    // A class already registered counts as success, so every activation can call this.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK HostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object pointer stored in GWLP_USERDATA; null before WM_NCCREATE stores it and after
    // WM_DESTROY clears it. The window holds no reference on the object.
    auto* control = reinterpret_cast<CZentri360_003906Ctrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            // lpCreateParams is the this pointer passed by ActivateInPlace; falling through to
            // DefWindowProcW lets WM_NCCREATE return TRUE so creation goes on.
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        // Without a stored object, creation is refused.
        case WM_CREATE: return control ? control->OnCreate(window) : -1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT client;
            GetClientRect(window, &client);
            // The whole client area is painted black every time; the child window covers it once
            // it exists.
            FillBlack(dc, client);
            EndPaint(window, &ps);
            return 0;
        }
        // Background erasing is skipped because WM_PAINT fills the whole area anyway.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE:
            if (control) control->OnWindowSized(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            if (control) control->OnWindowFocus();
            return 0;
        case WM_MOUSEACTIVATE:
            if (control) control->OnMouseActivate();
            // The window is activated by the click, and the click is passed on as well.
            return MA_ACTIVATE;
        case WM_DESTROY:
            if (control) control->OnWindowDestroyed();
            // Cleared so messages arriving after destruction no longer reach the object.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
