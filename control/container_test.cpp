// A minimal container hosting the browser control in real windows, as a
// browser would: the page's URL through the client site, the object
// parameters through a property bag, in-place activation in a window of the
// container. Pages and data files come from the loopback file server (or
// from local folders), cameras from the loopback camera; what the control
// shows is read back from the screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>
#include <objsafe.h>
#include <olectl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/control_ids.h"
#include "control/control_test_support.h"
#include "control/page_location.h"
#include "core/view/camera_record.h"
#include "tests/loopback_camera/loopback_client.h"
#include "tests/support/core_copy.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_pixels.h"

namespace {

using control_test::ContainerSite;
using control_test::ControlLibrary;
using control_test::PropertyBag;
using control_test::Ref;
using zentri_test::DialogDriver;
using zentri_test::TempFolder;

constexpr int kPushType = 27;  // server push, "--myboundary"
constexpr DWORD kHangLimitMs = 20000;  // guards against a hang, never a timing check

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kHangLimitMs) return false;
        Pump(20);
    }
    return true;
}

// The file server's state folder (Windows form), its port and URLs.
std::string ServerState() {
    const char* state = std::getenv("ZENTRI_FILE_SERVER");
    std::string s = state ? state : "";
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

int ServerPort() {
    const auto bytes = zentri_test::ReadWholeFile(ServerState() + "\\port");
    return std::atoi(std::string(bytes.begin(), bytes.end()).c_str());
}

CameraRecord LoopbackRecord(int port, const char* location, int type = kPushType) {
    CameraRecord r{};
    r.cameraType = type;
    r.cameraId = 1;
    r.lensType = 1;
    r.sourceWidth = r.referenceWidth = 640;
    r.sourceHeight = r.referenceHeight = 480;
    std::snprintf(r.location, sizeof r.location, "%s", location);
    std::snprintf(r.host, sizeof r.host, "127.0.0.1");
    r.httpPort = port;
    return r;
}

// A ".360" snapshot: a JPEG and its settings trailer.
std::vector<unsigned char> SnapshotFile(const std::vector<uint8_t>& jpeg) {
    std::vector<unsigned char> bytes(jpeg.begin(), jpeg.end());
    const char tag[] = "Halvornik";
    bytes.insert(bytes.end(), tag, tag + 9);
    CameraRecord r = LoopbackRecord(80, "Snapshot");
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
    return bytes;
}

// True when most of the window shows a camera's test picture: coloured
// pixels, where the page behind is white and an empty view black.
bool ShowsPicture(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    const auto pixels = zentri_test::ReadWindowPixels(window, r.right, r.bottom);
    if (pixels.empty()) return false;
    size_t coloured = 0;
    for (uint32_t p : pixels) {
        const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        coloured += std::max({red, green, blue}) - std::min({red, green, blue}) > 64;
    }
    return coloured > pixels.size() * 4 / 10;
}

HWND ChildOfClass(HWND parent, const char* className) {
    return FindWindowExA(parent, nullptr, className, nullptr);
}

std::wstring FromUtf8(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// A URL as a query value.
std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A network share as Wine serves "\\server\share": a folder below the
// prefix's "unc" device folder, removed again. Empty outside Wine.
class TestShare {
public:
    explicit TestShare(const std::string& server) {
        char prefix[MAX_PATH];
        const DWORD n = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
        if (n == 0 || n >= sizeof prefix) return;
        std::string unc = std::string("Z:") + prefix + "\\dosdevices\\unc";
        for (char& c : unc)
            if (c == '/') c = '\\';
        char share[64];
        std::snprintf(share, sizeof share, "s%lu_%lu", GetCurrentProcessId(), GetTickCount());
        unc_ = unc;
        server_ = unc + "\\" + server;
        folder_ = server_ + "\\" + share;
        CreateDirectoryA(unc_.c_str(), nullptr);
        CreateDirectoryA(server_.c_str(), nullptr);
        if (!CreateDirectoryA(folder_.c_str(), nullptr)) {
            folder_.clear();
            return;
        }
        path_ = "\\\\" + server + "\\" + share;
    }
    ~TestShare() {
        for (const std::string& f : files_) DeleteFileA(f.c_str());
        if (!folder_.empty()) RemoveDirectoryA(folder_.c_str());
        // Other tests may share the server or the device folder.
        RemoveDirectoryA(server_.c_str());
        RemoveDirectoryA(unc_.c_str());
    }
    // "\\server\share", or empty when no share could be made.
    const std::string& path() const { return path_; }
    std::string Put(const std::string& name, const std::string& text) {
        const std::string local = folder_ + "\\" + name;
        EXPECT_TRUE(zentri_test::WriteWholeFile(local, text.data(), text.size())) << local;
        files_.push_back(local);
        return path_ + "\\" + name;
    }

private:
    std::string unc_, server_, folder_, path_;
    std::vector<std::string> files_;
};

// One control on the page: its object, site and window.
struct Hosted {
    Ref<IUnknown> control;
    ContainerSite* site = nullptr;
    HRESULT activation = E_FAIL;
    HRESULT scripting = E_FAIL;     // asked for safe scripting, when the container asks
    HRESULT initialising = E_FAIL;  // asked for safe initialising
    ~Hosted() {
        if (control) {
            Ref<IOleObject> object;
            control->QueryInterface(IID_IOleObject, object.outVoid());
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
        }
        control.reset();
        if (site) site->Release();
    }
    HWND Window() {
        Ref<IOleInPlaceObject> inPlace;
        if (!control || FAILED(control->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid()))) return nullptr;
        HWND w = nullptr;
        inPlace->GetWindow(&w);
        return w;
    }
};

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_GT(ServerPort(), 0) << "the file server is not running";
        // The control, the web build and the libraries it imports in a
        // folder of their own, as a browser installs them from the cabinet:
        // they are looked for there and in the system's folder only.
        for (const char* name : {"Zentri360_003906.ocx", "HalvornikWeb_003906.dll", "Zentri360Web_003906.r",
                                 "QvDib7.dll", "Qv_Varo4.dll", "ZentriIO64.dll", "ZentriEventDouble.dll"})
            ASSERT_TRUE(CopyFileA(zentri_test::BinFile(name).c_str(), install_.File(name).c_str(), FALSE)) << name;
        // The site's folder on the file server.
        char name[64];
        std::snprintf(name, sizeof name, "site%lu_%lu", GetCurrentProcessId(), GetTickCount());
        siteName_ = name;
        siteFolder_ = ServerState() + "\\root\\" + siteName_;
        CreateDirectoryA((ServerState() + "\\root").c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryA(siteFolder_.c_str(), nullptr));
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Zentri Test Page";
        RegisterClassA(&wc);
        page_ = CreateWindowExA(WS_EX_TOPMOST, "Zentri Test Page", "page", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, 1300, 520, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(page_);
    }

    void TearDown() override {
        hosted_.clear();
        if (page_) DestroyWindow(page_);
        library_.reset();
        for (const std::string& f : served_) DeleteFileA(f.c_str());
        RemoveDirectoryA((siteFolder_ + "\\cams").c_str());
        RemoveDirectoryA(siteFolder_.c_str());
        OleUninitialize();
    }

    ControlLibrary& Library() {
        if (!library_) library_ = std::make_unique<ControlLibrary>(install_.File("Zentri360_003906.ocx"));
        return *library_;
    }

    // A file served at http://127.0.0.1:port/<site>/<relative>.
    std::string Serve(const std::string& relative, const void* data, size_t size) {
        std::string path = siteFolder_ + "\\" + relative;
        for (char& c : path)
            if (c == '/') c = '\\';
        const size_t slash = path.rfind('\\');
        if (slash > siteFolder_.size()) CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
        EXPECT_TRUE(zentri_test::WriteWholeFile(path, data, size)) << path;
        served_.push_back(path);
        return "http://127.0.0.1:" + std::to_string(ServerPort()) + "/" + siteName_ + "/" + relative;
    }
    std::string ServeRecord(const std::string& relative, const CameraRecord& record) {
        return Serve(relative, &record, sizeof record);
    }
    std::string PageUrl(const std::string& relative) {
        return "http://127.0.0.1:" + std::to_string(ServerPort()) + "/" + siteName_ + "/" + relative;
    }

    // Hosts a control on the page: client site first, then (in a container
    // that asks for safety, as a browser does) the safety options, then the
    // page's parameters, then in-place activation over position.
    Hosted& Host(const std::string& pageUrl, const std::vector<std::pair<const wchar_t*, std::wstring>>& params,
                 RECT position, bool askSafety = false) {
        hosted_.push_back(std::make_unique<Hosted>());
        Hosted& h = *hosted_.back();
        h.control.reset(Library().Create());
        EXPECT_TRUE(h.control);
        if (!h.control) return h;
        h.site = new ContainerSite(Wide(pageUrl), page_, position);
        Ref<IOleObject> object;
        h.control->QueryInterface(IID_IOleObject, object.outVoid());
        object->SetClientSite(h.site);
        if (askSafety) AskSafety(h);
        Ref<IPersistPropertyBag> persist;
        h.control->QueryInterface(IID_IPersistPropertyBag, persist.outVoid());
        auto* bag = new PropertyBag;
        for (const auto& [name, value] : params) bag->SetText(name, value);
        persist->Load(bag, nullptr);
        bag->Release();
        h.activation = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, h.site, 0, page_, &position);
        return h;
    }

    static void AskSafety(Hosted& h) {
        Ref<IObjectSafety> safety;
        if (FAILED(h.control->QueryInterface(IID_IObjectSafety, safety.outVoid()))) return;
        h.scripting = safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                        INTERFACESAFE_FOR_UNTRUSTED_CALLER);
        h.initialising = safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                           INTERFACESAFE_FOR_UNTRUSTED_DATA);
    }

    // Hosting that must fail with a message box; returns its text and
    // caption.
    std::pair<std::wstring, std::wstring> HostExpectingBox(const std::string& pageUrl, const std::wstring& config,
                                                          Hosted** hosted = nullptr, bool askSafety = false) {
        std::pair<std::wstring, std::wstring> box;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND w = d.WaitForWindow();
                if (!w) return;
                box = {DialogDriver::MessageText(w), DialogDriver::Caption(w)};
                DialogDriver::Press(w, IDOK);
            });
            Hosted& h = Host(pageUrl, {{kPropConfig, config}}, RECT{0, 0, 320, 240}, askSafety);
            if (hosted) *hosted = &h;
        }
        return box;
    }

    TempFolder install_;
    std::string siteName_;
    std::string siteFolder_;
    std::vector<std::string> served_;
    std::unique_ptr<ControlLibrary> library_;
    std::vector<std::unique_ptr<Hosted>> hosted_;
    HWND page_ = nullptr;
};

// A page on a web server with Config naming a camera file beside it: the
// control downloads the file and the web build's view shows the camera.
TEST_F(ContainerTest, ShowsALoopbackCameraFromAnHttpPage) {
    const loopback::Camera camera = loopback::NewCamera("frames=0&interval=20");
    ASSERT_NE(camera.id, 0) << "the loopback camera is not running";
    ServeRecord("Lobby.cctv", LoopbackRecord(camera.port, "Lobby"));
    Hosted& h = Host(PageUrl("index.html?view=1"), {{kPropConfig, L"Lobby.cctv"}}, RECT{10, 10, 651, 490});
    ASSERT_EQ(h.activation, S_OK);
    EXPECT_EQ(h.site->inPlaceActivations, 1);
    EXPECT_EQ(h.site->lastAssign, static_cast<DWORD>(OLEGETMONIKER_TEMPFORUSER));
    HWND window = h.Window();
    ASSERT_TRUE(window);
    HWND view = ChildOfClass(window, "Halvornik Activex Control");
    ASSERT_TRUE(view) << "the web build's live view";
    RECT r;
    GetClientRect(view, &r);
    EXPECT_EQ(r.right, 640) << "a client width of 641 gives a child 640 wide";
    EXPECT_EQ(r.bottom, 480);
    EXPECT_EQ(SendMessageA(view, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(view); })) << "the camera's picture is shown";
    EXPECT_GE(loopback::Stats(camera).connections, 1);

    // UI activation gives the view the keyboard.
    Ref<IOleObject> object;
    h.control->QueryInterface(IID_IOleObject, object.outVoid());
    RECT position = {10, 10, 651, 490};
    EXPECT_EQ(object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, h.site, 0, page_, &position), S_OK);
    EXPECT_EQ(h.site->uiActivations, 1);
    EXPECT_EQ(GetFocus(), view);

    // The container moves and sizes the control; the view follows.
    Ref<IOleInPlaceObject> inPlace;
    h.control->QueryInterface(IID_IOleInPlaceObject, inPlace.outVoid());
    RECT smaller = {20, 20, 342, 260};
    EXPECT_EQ(inPlace->SetObjectRects(&smaller, &smaller), S_OK);
    GetClientRect(view, &r);
    EXPECT_EQ(r.right, 324) << "322 wide gives 324";
    EXPECT_EQ(r.bottom, 240);

    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(h.site->inPlaceDeactivations, 1);
}

// Two controls on one page keep their own pages, downloads, windows and
// cameras; closing one leaves the other running.
TEST_F(ContainerTest, TwoControlsOnOnePage) {
    const loopback::Camera north = loopback::NewCamera("frames=1&interval=20");
    const loopback::Camera south = loopback::NewCamera("frames=4&interval=20");  // another scene, 1280 x 960
    ASSERT_NE(north.id, 0);
    ServeRecord("cams/North.cctv", LoopbackRecord(north.port, "North"));
    CameraRecord southRecord = LoopbackRecord(south.port, "South");
    southRecord.sourceWidth = southRecord.referenceWidth = 1280;
    southRecord.sourceHeight = southRecord.referenceHeight = 960;
    ServeRecord("cams/South.cctv", southRecord);
    Hosted& a = Host(PageUrl("north.html"), {{kPropConfig, L"cams/North.cctv"}}, RECT{0, 0, 640, 480});
    Hosted& b = Host(PageUrl("south.html"), {{kPropConfig, L"cams\\South.cctv"}}, RECT{650, 0, 1290, 480});
    ASSERT_EQ(a.activation, S_OK);
    ASSERT_EQ(b.activation, S_OK);
    HWND viewA = ChildOfClass(a.Window(), "Halvornik Activex Control");
    HWND viewB = ChildOfClass(b.Window(), "Halvornik Activex Control");
    ASSERT_TRUE(viewA && viewB);
    ASSERT_NE(viewA, viewB);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(viewA) && ShowsPicture(viewB); }));
    // Different pictures.
    const auto pixelsA = zentri_test::ReadWindowPixels(viewA, 640, 480);
    const auto pixelsB = zentri_test::ReadWindowPixels(viewB, 640, 480);
    size_t differ = 0;
    for (size_t i = 0; i < pixelsA.size() && i < pixelsB.size(); ++i) differ += pixelsA[i] != pixelsB[i];
    EXPECT_GT(differ, pixelsA.size() * 3 / 10) << "each shows its own camera";
    EXPECT_GE(loopback::Stats(north).connections, 1);
    EXPECT_GE(loopback::Stats(south).connections, 1);

    Ref<IOleObject> objectA;
    a.control->QueryInterface(IID_IOleObject, objectA.outVoid());
    objectA->Close(OLECLOSE_NOSAVE);
    EXPECT_FALSE(IsWindow(viewA));
    ASSERT_TRUE(IsWindow(viewB));
    const int partsBefore = loopback::Stats(south).parts;
    ASSERT_TRUE(PumpUntil([&] { return loopback::Stats(south).parts > partsBefore + 5; }))
        << "the other control's camera still runs";
    EXPECT_TRUE(ShowsPicture(viewB));
}

// A camera of a type the core streams over RTSP connects over HTTP server
// push in the web build; the downloaded record's event library is never
// loaded.
TEST_F(ContainerTest, RtspTypeRunsAsServerPushAndNoEventLibraryLoads) {
    const loopback::Camera camera = loopback::NewCamera("frames=3&interval=20&wait_request=0");
    ASSERT_NE(camera.id, 0);
    CameraRecord record = LoopbackRecord(camera.port, "Rtsp type", 251);
    record.eventOn = 1;
    std::snprintf(record.eventLibrary, sizeof record.eventLibrary, "ZentriEventDouble.dll");
    std::snprintf(record.eventFunction, sizeof record.eventFunction, "OnMotionEvent");
    record.motionSensitivity = 1;
    ServeRecord("Rtsp.cctv", record);
    Hosted& h = Host(PageUrl("rtsp.html"), {{kPropConfig, L"Rtsp.cctv"}}, RECT{0, 0, 640, 480});
    ASSERT_EQ(h.activation, S_OK);
    HWND view = ChildOfClass(h.Window(), "Halvornik Activex Control");
    ASSERT_TRUE(view);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(view); })) << "pictures arrive over HTTP";
    EXPECT_GE(loopback::Stats(camera).parts, 1);
    Pump(300);
    EXPECT_EQ(GetModuleHandleA("ZentriEventDouble.dll"), nullptr);
    // No FFmpeg library either.
    for (const char* name : {"avcodec-59.dll", "avformat-59.dll", "avutil-57.dll", "avcodec-51.dll"})
        EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;
}

// A page opened from a local file whose folder name holds a blank: the
// camera file is read from that folder.
TEST_F(ContainerTest, LocalPageReadsFromItsFolder) {
    const loopback::Camera camera = loopback::NewCamera("frames=0&interval=20");
    ASSERT_NE(camera.id, 0);
    TempFolder local;
    const std::string folder = local.File("My Pages");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const CameraRecord record = LoopbackRecord(camera.port, "Local");
    ASSERT_TRUE(zentri_test::WriteWholeFile(folder + "\\Gate.cctv", &record, sizeof record));
    std::string url = "file:///" + folder + "\\page.html";
    for (char& c : url)
        if (c == '\\') c = '/';
    const size_t blank = url.find(' ');
    url.replace(blank, 1, "%20");
    Hosted& h = Host(url, {{kPropConfig, L"Gate.cctv"}}, RECT{0, 0, 320, 240});
    ASSERT_EQ(h.activation, S_OK);
    HWND view = ChildOfClass(h.Window(), "Halvornik Activex Control");
    ASSERT_TRUE(view);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(view); }));
    hosted_.clear();
}

TEST_F(ContainerTest, FailedDownloadsAreShown) {
    const std::string missing = PageUrl("missing.cctv");
    auto box = HostExpectingBox(PageUrl("p.html"), L"missing.cctv");
    EXPECT_EQ(box.first, L"Can't Download Configure File !!(HTTP download!)");
    EXPECT_EQ(box.second, Wide(missing));
    EXPECT_NE(hosted_.back()->activation, S_OK);
    EXPECT_EQ(hosted_.back()->site->inPlaceDeactivations, 1);
    EXPECT_FALSE(hosted_.back()->Window());

    // A camera file of 4001 bytes is not a camera file.
    std::vector<unsigned char> tooLong(4001, 1);
    Serve("long.cctv", tooLong.data(), tooLong.size());
    box = HostExpectingBox(PageUrl("p.html"), L"long.cctv");
    EXPECT_EQ(box.first, L"Can't Download Configure File !!(HTTP download!)");
    // Nor is an empty one.
    Serve("empty.cctv", "", 0);
    box = HostExpectingBox(PageUrl("p.html"), L"empty.cctv");
    EXPECT_EQ(box.first, L"Can't Download Configure File !!(HTTP download!)");

    TempFolder local;
    const std::string page = "file:///" + local.path() + "/p.html";
    box = HostExpectingBox(page, L"absent.cctv");
    EXPECT_EQ(box.first, L"Can't Download Configure File !!\n(File not Opened!)");
    EXPECT_EQ(box.second, Wide(local.File("absent.cctv")));
}

// Nothing to show, or a name that leads nowhere: the window's creation
// fails without a message.
TEST_F(ContainerTest, NothingToShowFailsQuietly) {
    DialogDriver driver([&](DialogDriver& d) { EXPECT_TRUE(d.NoWindowFor(1500)); });
    EXPECT_NE(Host(PageUrl("p.html"), {}, RECT{0, 0, 100, 100}).activation, S_OK);
    EXPECT_NE(Host(PageUrl("p.html"), {{kPropConfig, L"file:///C:/secret.cctv"}}, RECT{0, 0, 100, 100}).activation,
              S_OK);
    EXPECT_NE(Host("about:blank", {{kPropConfig, L"c.cctv"}}, RECT{0, 0, 100, 100}).activation, S_OK);
}

// The web build is taken from the control's own folder only: without it
// there, the one beside the test program is not used.
TEST_F(ContainerTest, WithoutTheWebBuildBesideItNoWindowIsMade) {
    TempFolder bare;
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile("Zentri360_003906.ocx").c_str(), bare.File("Zentri360_003906.ocx").c_str(),
                          FALSE));
    library_ = std::make_unique<ControlLibrary>(bare.File("Zentri360_003906.ocx"));
    CameraRecord record = LoopbackRecord(1, "Nowhere");
    ServeRecord("n.cctv", record);
    auto box = HostExpectingBox(PageUrl("p.html"), L"n.cctv");
    EXPECT_EQ(box.first, L"Create Window Failed");
    EXPECT_NE(hosted_.back()->activation, S_OK);
    EXPECT_EQ(GetModuleHandleA("HalvornikWeb_003906.dll"), nullptr);
    hosted_.clear();
}

// The web build inside a browser loads its libraries by full path from its
// own folder: not the one beside the browser program, nor one planted in
// the page's folder that is the current directory.
TEST_F(ContainerTest, LibrariesComeFromTheWebBuildsFolder) {
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile("QvLoad5.dll").c_str(), install_.File("QvLoad5.dll").c_str(), FALSE));
    TempFolder pageFolder;
    ASSERT_TRUE(CopyFileA(zentri_test::BinFile("ZentriEventDouble.dll").c_str(), pageFolder.File("QvLoad5.dll").c_str(),
                          FALSE));
    const std::vector<uint8_t> jpeg = loopback::Picture(0);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_TRUE(zentri_test::WriteWholeFile(pageFolder.File("picture.jpg"), jpeg.data(), jpeg.size()));
    ServeRecord("n.cctv", LoopbackRecord(1, "Nowhere"));
    Hosted& h = Host(PageUrl("p.html"), {{kPropConfig, L"n.cctv"}}, RECT{0, 0, 320, 240});
    ASSERT_EQ(h.activation, S_OK);
    HMODULE web = GetModuleHandleA("HalvornikWeb_003906.dll");
    ASSERT_TRUE(web);
    using AppendProc = HWND(__stdcall*)(HWND, const char*, const char*, int);
    auto append = reinterpret_cast<AppendProc>(reinterpret_cast<void*>(GetProcAddress(web, "AppendPanoramicImage")));
    ASSERT_TRUE(append);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    ASSERT_TRUE(SetCurrentDirectoryA(pageFolder.path().c_str()));
    // The page's window is no MDI client: the picture is loaded, no child made.
    append(page_, pageFolder.File("picture.jpg").c_str(), nullptr, 0);
    SetCurrentDirectoryA(current);
    HMODULE loader = GetModuleHandleA("QvLoad5.dll");
    ASSERT_TRUE(loader) << "the picture loader was loaded";
    char path[MAX_PATH] = "";
    GetModuleFileNameA(loader, path, sizeof path);
    EXPECT_EQ(lstrcmpiA(path, install_.File("QvLoad5.dll").c_str()), 0) << path;
    hosted_.clear();
}

// A container that asks for safety, as a browser does, gets it for the
// pages the control is meant for only: each page through a real URL
// moniker, the verdict for scripting and for initialising.
TEST_F(ContainerTest, SafetyByPageThroughUrlMonikers) {
    TempFolder local;
    const std::string plain = local.File("plain.html");
    const std::string saved = local.File("saved.html");
    const std::string test = local.File("test.html");
    ASSERT_TRUE(zentri_test::WriteWholeFile(plain, "<html></html>", 13));
    const std::string internetMark = "<!-- saved from url=(0014)about:internet -->\r\n<html></html>";
    ASSERT_TRUE(zentri_test::WriteWholeFile(saved, internetMark.data(), internetMark.size()));
    const std::string localhostMark = "<!-- saved from url=(0016)http://localhost -->\r\n<html></html>";
    ASSERT_TRUE(zentri_test::WriteWholeFile(test, localhostMark.data(), localhostMark.size()));
    std::string plainUrl = "file:///" + plain;
    for (char& c : plainUrl)
        if (c == '\\') c = '/';

    struct Case {
        std::string page;
        bool allowed;
    };
    std::vector<Case> cases = {
        // This PC and the local network.
        {PageUrl("p.html"), true},
        {"http://nvr/p.html", true},
        {"http://nvr:8080/p.html", true},
        {"http://192.168.1.5/p.html", true},
        {"http://0x7f.1/p.html", true},
        {"http://[::ffff:192.168.1.1]/p.html", true},
        {"http://[fe80::1]/p.html", true},
        {plainUrl, true},
        {plain, true},
        {test, true},
        // Internet addresses in every disguise.
        {"http://www.example.com/p.html", false},
        {"http://0x8080808/p.html", false},
        {"http://134744072/p.html", false},
        {"http://8.8.8.8./p.html", false},
        {"http://8%2e8%2e8%2e8/p.html", false},
        {"http://[::ffff:8.8.8.8]/p.html", false},
        {"http://nvr./p.html", false},
        {"http://example\xE3\x80\x82" "com/p.html", false},
        {"http://example\xEF\xBC\x8E" "com/p.html", false},
        {"http://example\xEF\xBD\xA1" "com/p.html", false},
        {"http://nvr\xE3\x80\x82/p.html", false},
        // A page saved from the internet, and one that is not there.
        {saved, false},
        {local.File("missing.html"), false},
        // Pages of shares that cannot be read, whatever their host.
        {"\\\\www.example.com@SSL\\DavWWWRoot\\p.html", false},
        {"file:////8.8.8.8/share/p.html", false},
    };
    // Shares that can be read: judged by their host and their mark.
    TestShare nearby("nvrshare");
    TestShare internetAddress("8.8.8.8");
    TestShare internetName("cams.example.com");
    if (!nearby.path().empty() && !internetAddress.path().empty() && !internetName.path().empty()) {
        cases.push_back({nearby.Put("p.html", "<html></html>"), true});
        cases.push_back({nearby.Put("saved.html", internetMark), false});
        cases.push_back({internetAddress.Put("p.html", "<html></html>"), false});
        cases.push_back({internetName.Put("p.html", "<html></html>"), false});
    } else {
        ADD_FAILURE() << "no share could be made";
    }

    for (const Case& c : cases) {
        auto site = std::make_unique<Hosted>();
        site->control.reset(Library().Create());
        ASSERT_TRUE(site->control);
        site->site = new ContainerSite(FromUtf8(c.page), page_, RECT{0, 0, 10, 10});
        Ref<IOleObject> object;
        site->control->QueryInterface(IID_IOleObject, object.outVoid());
        object->SetClientSite(site->site);
        AskSafety(*site);
        const HRESULT expected = c.allowed ? S_OK : E_FAIL;
        EXPECT_EQ(site->scripting, expected) << "scripting from " << c.page;
        EXPECT_EQ(site->initialising, expected) << "initialising from " << c.page;
    }
}

// A page that is refused but shown anyway gets no camera: the control's
// window is not made, and the operator sees why.
TEST_F(ContainerTest, RefusedPageShowsWhyAtCreation) {
    const loopback::Camera camera = loopback::NewCamera("frames=0&interval=20");
    ASSERT_NE(camera.id, 0);
    ServeRecord("Lobby.cctv", LoopbackRecord(camera.port, "Lobby"));
    Hosted* hosted = nullptr;
    // The data address is the loopback's: only the page is at fault.
    const auto box = HostExpectingBox("http://0x8080808/p.html", FromUtf8(PageUrl("Lobby.cctv")), &hosted, true);
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->scripting, E_FAIL);
    EXPECT_EQ(hosted->initialising, E_FAIL);
    EXPECT_EQ(box.first, L"This web site is not allowed to show cameras with the Zentri360 control.");
    EXPECT_EQ(box.second, L"Zentri360");
    EXPECT_NE(hosted->activation, S_OK);
    EXPECT_FALSE(hosted->Window());
    EXPECT_EQ(loopback::Stats(camera).connections, 0);
}

// The camera file's address and every redirect's target are judged as the
// page is: a trusted address that redirects to a trusted one shows the
// camera; one that redirects to, or names, an internet address does not.
TEST_F(ContainerTest, DataAddressesAndRedirectsAreJudged) {
    const loopback::Camera camera = loopback::NewCamera("frames=0&interval=20");
    ASSERT_NE(camera.id, 0);
    const std::string cameraFile = ServeRecord("Lobby.cctv", LoopbackRecord(camera.port, "Lobby"));
    const std::string local = "/redirect/302?to=" + Escaped(cameraFile);
    Hosted& h = Host(PageUrl("p.html"), {{kPropConfig, FromUtf8(local)}}, RECT{0, 0, 320, 240}, true);
    EXPECT_EQ(h.scripting, S_OK);
    ASSERT_EQ(h.activation, S_OK);
    HWND view = ChildOfClass(h.Window(), "Halvornik Activex Control");
    ASSERT_TRUE(view);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(view); })) << "the redirected camera file is used";
    hosted_.clear();
    const int connections = loopback::Stats(camera).connections;

    const std::string marker = "refused" + std::to_string(GetTickCount());
    const std::string away = "/redirect/302?" + marker + "=1&to=" + Escaped("http://0x8080808/Lobby.cctv");
    auto box = HostExpectingBox(PageUrl("p.html"), FromUtf8(away), nullptr, true);
    EXPECT_EQ(box.first, L"Can't Download Configure File !!(HTTP download!)");
    EXPECT_NE(hosted_.back()->activation, S_OK);
    EXPECT_FALSE(hosted_.back()->Window());
    // The redirect itself was asked for.
    const auto log = zentri_test::ReadWholeFile(ServerState() + "\\requests.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find(marker), std::string::npos);

    box = HostExpectingBox(PageUrl("p.html"), L"http://0x8080808/Lobby.cctv", nullptr, true);
    EXPECT_EQ(box.first, L"Can't Download Configure File !!(HTTP download!)");
    EXPECT_EQ(box.second, L"http://0x8080808/Lobby.cctv");
    EXPECT_FALSE(hosted_.back()->Window());
    EXPECT_EQ(loopback::Stats(camera).connections, connections) << "no refused control reached the camera";
}

// The snapshot path: a ".360" file from the page's folder, over HTTP and
// from disk, shown by the web build's snapshot window.
TEST_F(ContainerTest, ShowsASnapshot) {
    const std::vector<uint8_t> jpeg = loopback::Picture(0);
    ASSERT_FALSE(jpeg.empty());
    const std::vector<unsigned char> snapshot = SnapshotFile(jpeg);
    Serve("Gate.360", snapshot.data(), snapshot.size());
    Hosted& h = Host(PageUrl("snap.html"), {{kPropSnapshot, L"Gate.360"}}, RECT{0, 0, 640, 480});
    ASSERT_EQ(h.activation, S_OK);
    HWND view = ChildOfClass(h.Window(), "Halvornik Activex Snapshot");
    ASSERT_TRUE(view);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(view); })) << "the snapshot is shown";

    TempFolder local;
    ASSERT_TRUE(zentri_test::WriteWholeFile(local.File("Gate.360"), snapshot.data(), snapshot.size()));
    Hosted& l = Host("file:///" + local.path() + "/snap.html", {{kPropSnapshot, L"Gate.360"}}, RECT{650, 0, 1290, 480});
    ASSERT_EQ(l.activation, S_OK);
    HWND localView = ChildOfClass(l.Window(), "Halvornik Activex Snapshot");
    ASSERT_TRUE(localView);
    ASSERT_TRUE(PumpUntil([&] { return ShowsPicture(localView); }));
    hosted_.clear();
}

}  // namespace
