// The library's COM server side: entry, class factory, unloading and
// self-registration.
#include <windows.h>
#include <comcat.h>
#include <olectl.h>

#include <new>
#include <string>

#include "control/control_ids.h"
#include "control/control_object.h"
#include "control/web_core.h"

namespace {

// Registration failures, as self-registering libraries report them.
constexpr HRESULT kSelfRegTypeLib = static_cast<HRESULT>(0x80040200);
// The library's own base HRESULTs for type-library and class registration failures, returned
// directly by DllRegisterServer and DllUnregisterServer.
constexpr HRESULT kSelfRegClass = static_cast<HRESULT>(0x80040201);

#ifdef _WIN64
// Picks the SYSKIND that UnRegisterTypeLib is given, so that the type library entry for this
// build's pointer width is the one removed.
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

class ClassFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // A static object: its references are the library's locks.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&g_lockCount)); }
    // Never deletes anything: the returned count is the library-wide lock count, not a count for
    // this factory.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&g_lockCount)); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused, so a non-null outer unknown never yields an object.
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* control = new (std::nothrow) CZentri360_003906Ctrl();
        if (!control) return E_OUTOFMEMORY;
        const HRESULT hr = control->QueryInterface(riid, out);
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_lockCount);
        else
            InterlockedDecrement(&g_lockCount);
        return S_OK;
    }
};

ClassFactory g_factory;

wchar_t* GuidText(const GUID& guid, wchar_t (&text)[40]) {
    // 40 characters hold the braced 38-character GUID text plus its terminator, so the conversion
    // always fits.
    StringFromGUID2(guid, text, 40);
    return text;
}

bool SetKeyValue(const wchar_t* keyPath, const wchar_t* name, const wchar_t* value) {
    HKEY key;
    // Creates the key if it is missing and opens it if it exists, so writing a value again
    // overwrites it.
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The byte count includes the terminator: L"1.0" gives (3 + 1) * 2 = 8 bytes, and an empty
    // value gives 2.
    const LONG r = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                  static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool DeleteTree(const wchar_t* keyPath) {
    const LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath);
    // A key that is already gone at either step counts as success, so unregistering twice, or
    // after a registration that stopped partway, still succeeds.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return false;
    const LONG k = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyPath);
    return k == ERROR_SUCCESS || k == ERROR_FILE_NOT_FOUND;
}

bool ModulePath(wchar_t (&path)[MAX_PATH]) {
    const DWORD n = GetModuleFileNameW(g_controlInstance, path, MAX_PATH);
    // Zero means the call failed and MAX_PATH means the path was cut short, so both are rejected.
    return n > 0 && n < MAX_PATH;
}

std::wstring ClassKey(const wchar_t* sub = nullptr) {
    wchar_t clsid[40];
    std::wstring key = std::wstring(L"CLSID\\") + GuidText(kControlClsid, clsid);
    if (sub) key += std::wstring(L"\\") + sub;
    return key;
}

std::wstring Widen(const char* text) {
    std::wstring out;
    // Each byte becomes the wide character of the same value, so only ASCII text keeps its
    // meaning.
    for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

bool RegisterControlClass(const wchar_t* path) {
    wchar_t text[40];
    const std::wstring progId = Widen(kControlProgId);
    const std::wstring userType = Widen(kControlUserType);
    wchar_t miscStatus[16];
    // 16 characters hold the ten decimal digits of any 32-bit value plus the terminator.
    wsprintfW(miscStatus, L"%lu", static_cast<unsigned long>(kControlMiscStatus));
    const std::wstring bitmap = std::wstring(path) + L", 1";
    // The && chain stops at the first failed write and leaves the keys already written. The shared
    // text buffer is safe because each GuidText result is used by its own SetKeyValue call before
    // the next one overwrites the buffer.
    return SetKeyValue(ClassKey().c_str(), nullptr, userType.c_str()) &&
           SetKeyValue(ClassKey(L"InprocServer32").c_str(), nullptr, path) &&
           SetKeyValue(ClassKey(L"InprocServer32").c_str(), L"ThreadingModel", L"Apartment") &&
           SetKeyValue(ClassKey(L"ProgID").c_str(), nullptr, progId.c_str()) &&
           SetKeyValue(ClassKey(L"Control").c_str(), nullptr, L"") &&
           SetKeyValue(ClassKey(L"ToolboxBitmap32").c_str(), nullptr, bitmap.c_str()) &&
           SetKeyValue(ClassKey(L"MiscStatus").c_str(), nullptr, L"0") &&
           SetKeyValue(ClassKey(L"MiscStatus\\1").c_str(), nullptr, miscStatus) &&
           SetKeyValue(ClassKey(L"TypeLib").c_str(), nullptr, GuidText(kTypeLibId, text)) &&
           SetKeyValue(ClassKey(L"Version").c_str(), nullptr, L"1.0") &&
           SetKeyValue(progId.c_str(), nullptr, userType.c_str()) &&
           SetKeyValue((progId + L"\\CLSID").c_str(), nullptr, GuidText(kControlClsid, text));
}

bool UnregisterControlClass() {
    const std::wstring progId = Widen(kControlProgId);
    return DeleteTree(ClassKey().c_str()) && DeleteTree(progId.c_str());
}

// Work is passed as a plain function pointer, so callers pass captureless lambdas and hand their
// values in through category and description.
HRESULT WithCategoryManager(HRESULT (*work)(ICatRegister*, const GUID&, const wchar_t*), const GUID& category,
                            const wchar_t* description) {
    ICatRegister* manager = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&manager));
    if (FAILED(hr)) return hr;
    hr = work(manager, category, description);
    manager->Release();
    return hr;
}

}  // namespace

// Creates a component category (locale 1033, description cut to 127
// characters).
HRESULT CreateComponentCategory(const GUID& category, const wchar_t* description) {
    return WithCategoryManager(
        [](ICatRegister* manager, const GUID& id, const wchar_t* text) {
            CATEGORYINFO info = {};
            info.catid = id;
            info.lcid = 1033;
            lstrcpynW(info.szDescription, text, 128);
            return manager->RegisterCategories(1, &info);
        },
        category, description);
}

HRESULT UnRegisterCLSIDInCategory(const GUID& category) {
    return WithCategoryManager(
        [](ICatRegister* manager, const GUID& id, const wchar_t*) {
            // A local copy is taken because the call takes a non-const CATID array.
            CATID catid = id;
            return manager->UnRegisterClassImplCategories(kControlClsid, 1, &catid);
        },
        category, nullptr);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Nothing else here: the web build is loaded on first need, never under
    // the loader lock.
    if (reason == DLL_PROCESS_ATTACH) {
        g_controlInstance = instance;
        // Stops per-thread attach and detach calls. g_controlInstance is what ModulePath later
        // uses to find this library's file.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(clsid, kControlClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    // QueryInterface AddRefs the static factory, which raises the lock count, so a caller holding
    // the factory keeps DllCanUnloadNow answering S_FALSE.
    return g_factory.QueryInterface(riid, out);
}

// Once the web build is loaded the library stays: its window classes name
// this library's procedures, and its capture threads may still be ending.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    if (g_objectCount != 0 || g_lockCount != 0 || WebCoreLoaded()) return S_FALSE;
    // The type library is released only on the path that allows unloading.
    ReleaseControlTypeLib();
    return S_OK;
}

// Registers the type library, the control's class and ProgID, and the two
// component categories of safe controls. The class itself is not entered
// in them: whether a page may script or initialise it is decided page by
// page (IObjectSafety), and an earlier registration's entries are removed.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    wchar_t path[MAX_PATH];
    if (!ModulePath(path)) return kSelfRegClass;
    ITypeLib* lib = nullptr;
    // REGKIND_REGISTER loads the type library from this module's file and registers it. The loaded
    // library is not needed afterwards, so it is released at once.
    if (FAILED(LoadTypeLibEx(path, REGKIND_REGISTER, &lib))) return kSelfRegTypeLib;
    lib->Release();
    if (!RegisterControlClass(path)) return kSelfRegClass;
    HRESULT hr = CreateComponentCategory(kCatidSafeForInitializing, L"Controls safely initializable from persistent data!");
    if (FAILED(hr)) return hr;
    hr = CreateComponentCategory(kCatidSafeForScripting, L"Controls safely scriptable!");
    if (FAILED(hr)) return hr;
    // Their results are not checked, so registration succeeds whether or not the class had been
    // entered in either category.
    UnRegisterCLSIDInCategory(kCatidSafeForInitializing);
    UnRegisterCLSIDInCategory(kCatidSafeForScripting);
    return S_OK;
}

// Unregisters the type library and removes the class from the two
// categories and from the registry; the categories themselves stay.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    // If this fails, nothing else is removed and the class keys stay in place.
    if (FAILED(UnRegisterTypeLib(kTypeLibId, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, kSysKind)))
        return kSelfRegTypeLib;
    UnRegisterCLSIDInCategory(kCatidSafeForInitializing);
    UnRegisterCLSIDInCategory(kCatidSafeForScripting);
    if (!UnregisterControlClass()) return kSelfRegClass;
    return S_OK;
}
