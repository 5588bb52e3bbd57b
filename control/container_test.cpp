// A minimal container hosting the browser control in real windows, as a
// browser would: the page's URL through the client site, the object
// parameters through a property bag, in-place activation in a window of the
// container. Pages and data files come from the loopback file server (or
// from local folders), cameras from the loopback camera; what the control
// shows is read back from the screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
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

// One control on the page: its object, site and window.
struct Hosted {
    Ref<IUnknown> control;
    ContainerSite* site = nullptr;
    HRESULT activation = E_FAIL;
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
        // The control and the web build in a folder of their own, as a
        // browser installs them from the cabinet.
        for (const char* name : {"Zentri360_003906.ocx", "HalvornikWeb_003906.dll", "Zentri360Web_003906.r",
                                 "ZentriEventDouble.dll"})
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

    // Hosts a control on the page: client site first, then the page's
    // parameters, then in-place activation over position.
    Hosted& Host(const std::string& pageUrl, const std::vector<std::pair<const wchar_t*, std::wstring>>& params,
                 RECT position) {
        hosted_.push_back(std::make_unique<Hosted>());
        Hosted& h = *hosted_.back();
        h.control.reset(Library().Create());
        EXPECT_TRUE(h.control);
        if (!h.control) return h;
        h.site = new ContainerSite(Wide(pageUrl), page_, position);
        Ref<IOleObject> object;
        h.control->QueryInterface(IID_IOleObject, object.outVoid());
        object->SetClientSite(h.site);
        Ref<IPersistPropertyBag> persist;
        h.control->QueryInterface(IID_IPersistPropertyBag, persist.outVoid());
        auto* bag = new PropertyBag;
        for (const auto& [name, value] : params) bag->SetText(name, value);
        persist->Load(bag, nullptr);
        bag->Release();
        h.activation = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, h.site, 0, page_, &position);
        return h;
    }

    // Hosting that must fail with a message box; returns its text and
    // caption.
    std::pair<std::wstring, std::wstring> HostExpectingBox(const std::string& pageUrl, const std::wstring& config,
                                                          Hosted** hosted = nullptr) {
        std::pair<std::wstring, std::wstring> box;
        {
            DialogDriver driver([&](DialogDriver& d) {
                HWND w = d.WaitForWindow();
                if (!w) return;
                box = {DialogDriver::MessageText(w), DialogDriver::Caption(w)};
                DialogDriver::Press(w, IDOK);
            });
            Hosted& h = Host(pageUrl, {{kPropConfig, config}}, RECT{0, 0, 320, 240});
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

// The snapshot path: a ".360" file from the page's folder, over HTTP and
// from disk, shown by the web build's snapshot window.
TEST_F(ContainerTest, ShowsASnapshot) {
    // The snapshot window is the core's (SnapFrameWndProc); until it is in
    // the build, its stand-in refuses every window.
    {
        HMODULE web = LoadLibraryA(install_.File("HalvornikWeb_003906.dll").c_str());
        ASSERT_TRUE(web);
        auto snap = reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(GetProcAddress(web, "SnapFrameWndProc")));
        ASSERT_TRUE(snap);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = snap;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Zentri Snapshot Probe";
        RegisterClassA(&wc);
        HWND probe = CreateWindowExA(0, "Zentri Snapshot Probe", "", WS_CHILD, 0, 0, 64, 48, page_, nullptr,
                                     wc.hInstance, nullptr);
        if (probe) DestroyWindow(probe);
        if (!probe) GTEST_SKIP() << "the snapshot window (SnapFrameWndProc) is not in the core yet";
    }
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
