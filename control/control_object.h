// The browser control: an in-process ActiveX control in plain COM. It keeps
// its properties (InputParameter, OutputParameter and the object parameters
// Config, Snapshot and Port), persists them in a property bag or a stream,
// fires ParameterLoaded, activates in place inside its container, and on
// the creation of its window fetches the camera file or snapshot named by
// Config or Snapshot from the page's own location and shows it through a
// child window of the web build of the core.
//
// Every control keeps its own state: two controls on one page are two
// independent objects, windows and downloads.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <objsafe.h>
#include <oleidl.h>

#include <string>
#include <vector>

#include "control/page_location.h"

// Live objects and server locks of the library (DllCanUnloadNow).
extern LONG g_objectCount;
extern LONG g_lockCount;

// The control's type library, loaded from the control's own file (no
// registration needed); null when it cannot be loaded. Not AddRef'd.
ITypeLib* ControlTypeLib();
void ReleaseControlTypeLib();

// The sites the operator allows beside local and intranet pages: the
// string values of "AllowedSites" under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER.
std::vector<std::string> ReadAllowedSites();

class CZentri360_003906Ctrl final : public IDispatch,
                              public IOleObject,
                              public IOleInPlaceObject,
                              public IOleInPlaceActiveObject,
                              public IOleControl,
                              public IViewObject2,
                              public IPersistPropertyBag,
                              public IPersistStreamInit,
                              public IConnectionPointContainer,
                              public IProvideClassInfo2,
                              public IObjectSafety {
public:
    enum class Mode { Live, Snapshot };

    CZentri360_003906Ctrl();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch (_DZentri360_003906)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* name) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;

    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG* msg) override;
    STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
    STDMETHODIMP FreezeEvents(BOOL freeze) override;

    // IViewObject2
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDc, HDC dc,
                      LPCRECTL bounds, LPCRECTL window, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                      ULONG_PTR contArg) override;
    STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDc,
                             LOGPALETTE** colors) override;
    STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
    STDMETHODIMP Unfreeze(DWORD freeze) override;
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;

    // IPersist, IPersistPropertyBag, IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override;
    STDMETHODIMP Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM stream) override;
    STDMETHODIMP Save(LPSTREAM stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;

    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    // The control window's creation: fetch the data, create the child
    // window of the web build. 0 when the child exists, -1 otherwise.
    int OnCreate(HWND window);
    void OnWindowDestroyed();
    void OnWindowSized(int width, int height);
    void OnWindowFocus();
    void OnMouseActivate();

    // LoadParameter: OutputParameter = InputParameter, then ParameterLoaded.
    void LoadParameter();

private:
    class EventPoint : public IConnectionPoint {
    public:
        explicit EventPoint(CZentri360_003906Ctrl* owner) : owner_(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
        STDMETHODIMP GetConnectionInterface(IID* iid) override;
        STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
        STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
        STDMETHODIMP Unadvise(DWORD cookie) override;
        STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    private:
        CZentri360_003906Ctrl* owner_;
    };

    ~CZentri360_003906Ctrl();

    HRESULT ActivateInPlace(bool uiActivate);
    void FireParameterLoaded();
    bool GetPageUrl();
    bool PageAllowed();
    PageTrust JudgePage(const std::vector<std::string>& allowList) const;
    bool ReadLocalData(const std::wstring& path, size_t cap, std::vector<unsigned char>* data);
    void ResetProperties();

    LONG refs_ = 1;
    EventPoint eventPoint_{this};

    std::wstring inputParameter_;
    std::wstring outputParameter_;
    std::wstring config_;
    std::wstring snapshot_;
    long port_ = 80;
    bool modified_ = false;

    IOleClientSite* site_ = nullptr;
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    IOleInPlaceFrame* frame_ = nullptr;
    IOleInPlaceUIWindow* uiWindow_ = nullptr;
    IOleAdviseHolder* adviseHolder_ = nullptr;
    IAdviseSink* viewSink_ = nullptr;
    DWORD viewAspects_ = 0;
    DWORD viewAdviseFlags_ = 0;
    SIZEL extent_{};
    bool inPlaceActive_ = false;
    bool uiActive_ = false;
    int freezeEvents_ = 0;

    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;

    DWORD safety_ = 0;
    bool safetyRequested_ = false;

    // State of the control window.
    HWND window_ = nullptr;
    HWND child_ = nullptr;
    Mode mode_ = Mode::Live;
    int isLocal_ = 0;
    std::string pageUrl_;
    DataLocation location_;
};

// The control window's procedure (class "Halvornik Activex Host"): paints
// black under the web build's window, forwards creation, size and focus to
// the control.
LRESULT CALLBACK HostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool RegisterHostClass();
