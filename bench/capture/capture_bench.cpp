// Live capture at scale: N loopback cameras push 1280 x 960 MJPEG at a fixed
// rate into N capture threads, each with a view's real frame hand-off
// (decode into the view's frames under its mutex, motion, dewarping into
// the view's output image). Prints frames delivered against frames sent,
// processor time per camera and the process's peak memory.
//
// A second measured phase of the same length follows on the same
// connections, with the views' output images taken away (nothing is
// dewarped), so that the run splits the processor time per frame into
// receive, decode and hand-off on one side and the view's dewarping on the
// other.
//
// Run through bench/capture/run_capture_bench, which starts the loopback
// camera and runs this under Wine:
//   capture_bench [cameras] [seconds] [fps]     (default 16 30 15)
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/support/bench_view.h"
#include "bench/support/processor_time.h"
#include "core/capture/camera_window_table.h"
#include "core/capture/capture_loops.h"
#include "core/capture/view_capture_sink.h"
#include "core/dewarp/view_dewarp.h"
#include "core/view/record_defaults.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_geometry.h"
#include "core/view/view_lock.h"
#include "tests/loopback_camera/loopback_client.h"

namespace {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 960;
constexpr int kLoopbackPicture1280x960 = 4;  // the loopback camera's 1280 x 960 picture
// Each view as one cell of a 4 x 4 grid on a 1920 x 1080 screen.
constexpr int kCellWidth = 480;
constexpr int kCellHeight = 270;
// Connections, first frames and first touches of new memory come before the
// steady state that is measured.
constexpr int kWarmUpMs = 4000;

// The view's sink, counting what the loop hands it and what it drops.
class CountingSink : public ViewCaptureSink {
public:
    CountingSink() : ViewCaptureSink(CaptureKind::MjpegPush) {}
    HandOffResult HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) override {
        ++found;
        const HandOffResult r = ViewCaptureSink::HandOffFrame(view, jpeg, length);
        dropped += r == HandOffResult::Dropped;
        if (r == HandOffResult::Shown) ++shown;
        return r;
    }
    long found = 0;
    long dropped = 0;
    std::atomic<long> shown{0};  // read while the thread runs
};

struct Camera {
    loopback::Camera loop;
    ViewContext* view = nullptr;
    std::unique_ptr<CountingSink> sink;
    HANDLE thread = nullptr;
    int sent = 0;
};

DWORD WINAPI CaptureThread(LPVOID parameter) {
    auto* camera = static_cast<Camera*>(parameter);
    RunMjpegPushCapture(*camera->view, *camera->sink);
    return 0;
}

// The reference: the picture decoded by libjpeg-turbo alone into BGR rows of
// a buffer kept from frame to frame (its default decoding, as the JPEG
// bridge asks for), nothing received, shown or kept.
class DecodeAlone {
public:
    explicit DecodeAlone(const std::vector<uint8_t>& jpeg) : jpeg_(jpeg) {
        cinfo_.err = jpeg_std_error(&err_);
        jpeg_create_decompress(&cinfo_);
    }
    ~DecodeAlone() { jpeg_destroy_decompress(&cinfo_); }

    bool Decode() {
        jpeg_mem_src(&cinfo_, jpeg_.data(), static_cast<unsigned long>(jpeg_.size()));
        if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK) return false;
        cinfo_.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo_);
        const size_t stride = (static_cast<size_t>(cinfo_.output_width) * 3 + 3) & ~size_t{3};
        rows_.resize(stride * cinfo_.output_height);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            JSAMPROW row = rows_.data() + stride * cinfo_.output_scanline;
            jpeg_read_scanlines(&cinfo_, &row, 1);
        }
        jpeg_finish_decompress(&cinfo_);
        return true;
    }

private:
    const std::vector<uint8_t>& jpeg_;
    jpeg_decompress_struct cinfo_{};
    jpeg_error_mgr err_{};
    std::vector<uint8_t> rows_;
};

struct ReferenceThread {
    const std::vector<uint8_t>* jpeg = nullptr;
    int fps = 0;  // 0: flat out
    ULONGLONG until = 0;
    long decodes = 0;
    double cpuSeconds = 0;
    HANDLE thread = nullptr;
};

DWORD WINAPI ReferenceThreadProc(LPVOID parameter) {
    auto* r = static_cast<ReferenceThread*>(parameter);
    DecodeAlone decoder(*r->jpeg);
    // The first decode touches the rows for the first time: not measured.
    if (!decoder.Decode()) return 0;
    const double cpu0 = ThreadSeconds();
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() < r->until) {
        if (!decoder.Decode()) break;
        ++r->decodes;
        if (r->fps > 0) {
            const ULONGLONG next = start + static_cast<ULONGLONG>(r->decodes) * 1000 / static_cast<ULONGLONG>(r->fps);
            const ULONGLONG now = GetTickCount64();
            if (next > now) Sleep(static_cast<DWORD>(next - now));
        }
    }
    r->cpuSeconds = ThreadSeconds() - cpu0;
    return 0;
}

// Milliseconds of processor time per decode of `threads` threads decoding
// at `fps` each (0: flat out) for `seconds`.
double ReferenceMs(const std::vector<uint8_t>& jpeg, int threads, int fps, int seconds, long* decodes) {
    std::vector<ReferenceThread> runs(static_cast<size_t>(threads));
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (ReferenceThread& r : runs) {
        r.jpeg = &jpeg;
        r.fps = fps;
        r.until = until;
        r.thread = CreateThread(nullptr, 0, ReferenceThreadProc, &r, 0, nullptr);
    }
    double cpu = 0;
    *decodes = 0;
    for (ReferenceThread& r : runs) {
        WaitForSingleObject(r.thread, INFINITE);
        CloseHandle(r.thread);
        cpu += r.cpuSeconds;
        *decodes += r.decodes;
    }
    return *decodes ? 1000.0 * cpu / static_cast<double>(*decodes) : 0.0;
}

// A view as the view window prepares one, without a window: record, output
// buffers, maps and mutex.
ViewContext* NewBenchView(int port) {
    ViewContext* view = NewViewContext();
    if (!view) return nullptr;
    DefaultCameraRecord();
    view->record = *CreateConfigure(2, kFrameWidth, kFrameHeight, "Bench");
    std::strcpy(view->record.host, "127.0.0.1");
    view->record.httpPort = port;
    view->record.cameraType = 27;  // server push, "--myboundary"
    view->record.autoPanSpeed = 0;
    view->record.viewMode360 = 0;
    view->record.centerX = view->record.referenceWidth / 2;
    view->record.outerRadius = 236;
    view->viewId = -1;
    if (!PrepareBenchView(view, kCellWidth, kCellHeight)) return nullptr;
    return view;
}

// A measured stretch of the capture: per camera and in all.
struct Phase {
    double wall = 0;        // seconds
    double threadCpu = 0;   // capture threads, seconds
    double processCpu = 0;  // seconds
    long shown = 0;
    std::vector<double> cameraCpu;  // seconds, by camera
    std::vector<long> cameraShown;  // by camera
};

// Processor time of each capture thread and frames shown over `seconds`.
Phase MeasurePhase(const std::vector<Camera>& cameras, int seconds) {
    Phase p;
    p.cameraCpu.resize(cameras.size());
    p.cameraShown.resize(cameras.size());
    const double processCpu0 = ProcessSeconds();
    const ULONGLONG start = GetTickCount64();
    for (size_t i = 0; i < cameras.size(); ++i) {
        p.cameraCpu[i] = -ThreadSeconds(cameras[i].thread);
        p.cameraShown[i] = -cameras[i].sink->shown.load();
    }
    Sleep(static_cast<DWORD>(seconds) * 1000);
    // Processor time of each thread while it still runs (an ended thread's
    // times are not kept everywhere).
    for (size_t i = 0; i < cameras.size(); ++i) {
        p.cameraCpu[i] += ThreadSeconds(cameras[i].thread);
        p.cameraShown[i] += cameras[i].sink->shown.load();
        p.threadCpu += p.cameraCpu[i];
        p.shown += p.cameraShown[i];
    }
    p.wall = static_cast<double>(GetTickCount64() - start) / 1000.0;
    p.processCpu = ProcessSeconds() - processCpu0;
    return p;
}

double MsPerFrame(const Phase& p) { return p.shown ? 1000.0 * p.threadCpu / static_cast<double>(p.shown) : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 16;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int fps = argc > 3 ? std::atoi(argv[3]) : 15;
    if (count < 1 || count > 32 || seconds < 1 || fps < 1) {
        std::fprintf(stderr, "usage: capture_bench [cameras 1..32] [seconds] [fps]\n");
        return 2;
    }
    if (loopback::ControlPort() == 0) {
        std::fprintf(stderr, "capture_bench: the loopback camera is not running (run_capture_bench starts it)\n");
        return 1;
    }
    const std::vector<uint8_t> picture = loopback::Picture(kLoopbackPicture1280x960);
    std::printf("capture bench: %d cameras, %d x %d MJPEG (%zu bytes a picture) at %d fps, %d s measured after "
                "%d s; views %d x %d, fisheye, 360 mode 0; %lu processors\n",
                count, kFrameWidth, kFrameHeight, picture.size(), fps, seconds, kWarmUpMs / 1000, kCellWidth, kCellHeight,
                static_cast<unsigned long>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));

    std::vector<Camera> cameras(static_cast<size_t>(count));
    for (Camera& c : cameras) {
        c.loop = loopback::NewCamera("frames=" + std::to_string(kLoopbackPicture1280x960) +
                                     "&fps=" + std::to_string(fps) + "&declared=myboundary");
        c.view = c.loop.id ? NewBenchView(c.loop.port) : nullptr;
        if (!c.view) {
            std::fprintf(stderr, "capture_bench: camera or view could not be made\n");
            return 1;
        }
        c.sink = std::make_unique<CountingSink>();
    }

    for (Camera& c : cameras) c.thread = CreateThread(nullptr, 0, CaptureThread, &c, 0, nullptr);
    Sleep(kWarmUpMs);
    const Phase full = MeasurePhase(cameras, seconds);
    // The same cameras with nothing to dewarp into: the hand-off finds no
    // output image and leaves the view's render out.
    for (Camera& c : cameras) {
        ViewLock lock(c.view);
        ReleaseViewImage(c.view->outputImage);
        c.view->outputImage = nullptr;
        c.view->outputHeader = nullptr;
        c.view->outputBits = nullptr;
    }
    Sleep(1000);
    const Phase bare = MeasurePhase(cameras, seconds);
    // Stop: as the view does it.
    for (Camera& c : cameras) {
        InterlockedExchange(&c.view->stopRequest, 1);
        WakeCapture(*c.view);
    }
    for (Camera& c : cameras) {
        WaitForSingleObject(c.thread, INFINITE);
        CloseHandle(c.thread);
    }

    long sent = 0, delivered = 0;
    std::printf("\n camera   sent  found  delivered  lost  measured  CPU s  CPU %% of a core  (dewarping phase)\n");
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& c = cameras[i];
        c.sent = loopback::Stats(c.loop).parts;
        const long got = c.sink->framesHandedOn();
        sent += c.sent;
        delivered += got;
        std::printf(" %6zu %6d %6ld %10ld %5ld %9ld %6.2f %8.1f\n", i, c.sent, c.sink->found, got, c.sent - got,
                    full.cameraShown[i], full.cameraCpu[i], 100.0 * full.cameraCpu[i] / full.wall);
        loopback::CloseCamera(c.loop);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    // The reference, after the cameras: the same picture on as many threads
    // at the same rate, then on one thread flat out.
    const int referenceSeconds = seconds / 2 > 5 ? seconds / 2 : 5;
    long pacedDecodes = 0, flatDecodes = 0;
    const double pacedMs = ReferenceMs(picture, count, fps, referenceSeconds, &pacedDecodes);
    const double flatMs = ReferenceMs(picture, 1, 0, referenceSeconds, &flatDecodes);
    std::printf("\nframes sent %ld, delivered %ld (%.2f%%) over the whole run; in-flight at the stop count as sent\n",
                sent, delivered, sent ? 100.0 * static_cast<double>(delivered) / static_cast<double>(sent) : 0.0);
    const double productMs = MsPerFrame(full);
    const double bareMs = MsPerFrame(bare);
    const auto phaseLine = [count](const char* name, const Phase& p, double ms) {
        std::printf("%s: %ld frames shown in %.1f s (%.2f a second per camera); capture threads %.1f s, process %.1f s: "
                    "%.1f%% of a core per camera, %.2f ms per frame\n",
                    name, p.shown, p.wall, static_cast<double>(p.shown) / p.wall / count, p.threadCpu, p.processCpu,
                    100.0 * p.threadCpu / p.wall / count, ms);
    };
    phaseLine("with dewarping (receive, decode, hand-off, dewarp)", full, productMs);
    phaseLine("without output images (receive, decode, hand-off)", bare, bareMs);
    std::printf("reference, libjpeg-turbo decoding the same picture alone: %.2f ms per frame on %d threads at %d fps "
                "(%ld frames), %.2f ms on one thread flat out (%ld frames)\n",
                pacedMs, count, fps, pacedDecodes, flatMs, flatDecodes);
    const auto ratio = [pacedMs](double ms) { return pacedMs > 0 ? ms / pacedMs : 0.0; };
    std::printf("capture per frame against decoding alone at the same rate: %.2f ms / %.2f ms = %.2fx\n", productMs,
                pacedMs, ratio(productMs));
    std::printf("  of which receive and hand-off: %.2f ms (%.2fx), the view's dewarping: %.2f ms (%.2fx)\n",
                bareMs - pacedMs, ratio(bareMs) - 1.0, productMs - bareMs, ratio(productMs) - ratio(bareMs));
    std::printf("peak memory: working set %.1f MiB, committed %.1f MiB\n",
                static_cast<double>(memory.PeakWorkingSetSize) / 1048576.0,
                static_cast<double>(memory.PeakPagefileUsage) / 1048576.0);

    for (Camera& c : cameras) {
        FreeReceiveBuffer(*c.view);
        FreeBenchView(c.view);
    }
    return 0;
}
