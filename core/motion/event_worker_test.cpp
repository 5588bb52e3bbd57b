// The event worker and foreign code: an exception that escapes a library's
// call ends only that worker (the process and the calling thread go on), and
// every other worker of the same library stops before its next call; a call
// that does not return is left behind after a bounded wait (at once for a
// view that goes), during which the waiting thread still answers the
// messages other threads send it; the library of a call left behind is
// neither called again nor freed until that call has returned; a call
// whose thread the library ended is noticed and left behind for good.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/motion/event_library.h"
#include "core/motion/event_worker.h"
#include "tests/support/event_double_log.h"
#include "tests/support/event_library_fixture.h"

namespace {

// Generous: guards against a hang, never a timing check.
constexpr DWORD kHangLimitMs = 20000;

volatile LONG g_calls = 0;
volatile LONG g_finished = 0;

int __cdecl Counting(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    InterlockedIncrement(&g_finished);
    return 0;
}

int __cdecl WritesThroughNull(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    int* volatile nowhere = nullptr;
    *nowhere = 1;
    InterlockedIncrement(&g_finished);
    return 0;
}

int __cdecl DividesByZero(CameraRecord*, int kind, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    volatile int zero = 0;
    volatile int quotient = kind / zero;
    InterlockedIncrement(&g_finished);
    return quotient;
}

int __cdecl RaisesAndNeverCatches(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    RaiseException(0xE0005A36, 0, 0, nullptr);
    InterlockedIncrement(&g_finished);
    return 0;
}

int __cdecl ThrowsThroughItsCaller(CameraRecord*, int kind, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    if (kind != 0) throw std::string("thrown by the library");
    InterlockedIncrement(&g_finished);
    return 0;
}

int __cdecl TakesAWhile(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    Sleep(300);
    InterlockedIncrement(&g_finished);
    return 0;
}

int __cdecl EndsItsThread(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    ExitThread(0);
}

int __cdecl TerminatesItsThread(CameraRecord*, int, const uint8_t*, int) {
    InterlockedIncrement(&g_calls);
    TerminateThread(GetCurrentThread(), 0);
    InterlockedIncrement(&g_finished);
    return 0;
}

const uint8_t kBytes[16] = {0xFF, 0xD8, 0xFF, 0xE0};

struct FaultCase {
    const char* name;
    EventLibraryProc proc;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A new worker with a frame queued for proc, the counts of calls at 0.
EventWorker* WorkerCalling(EventLibraryProc proc) {
    g_calls = 0;
    g_finished = 0;
    auto* worker = new EventWorker;
    EXPECT_TRUE(worker->valid());
    EXPECT_TRUE(worker->Queue(proc, CameraRecord{}, kBytes, sizeof kBytes));
    return worker;
}

// Whatever a library did to its worker, a new worker calls as before.
void ExpectANewWorkerCalls() {
    const LONG finished = g_finished;
    CameraRecord record{};
    auto* next = new EventWorker;
    ASSERT_TRUE(next->Queue(Counting, record, kBytes, sizeof kBytes));
    ASSERT_TRUE(next->WaitIdle(kHangLimitMs));
    EXPECT_FALSE(next->faulted());
    EXPECT_EQ(g_finished, finished + 1);
    EXPECT_EQ(EventWorker::Finish(next, nullptr, kEventCallGraceMs), EventWorker::End::Ended);
}

class EventWorkerFault : public ::testing::TestWithParam<FaultCase> {};

// Each kind of fault ends the worker's calls: the call that faulted never
// finishes, nothing more is queued, Finish says so, and the process (its
// C++ exceptions among it) works on as before; a new worker calls again.
TEST_P(EventWorkerFault, EndsOnlyThatWorker) {
    EventWorker* worker = WorkerCalling(GetParam().proc);
    ASSERT_TRUE(worker->WaitIdle(kHangLimitMs));
    EXPECT_TRUE(worker->faulted());
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_finished, 0) << "the call ended where it faulted";
    EXPECT_FALSE(worker->Queue(Counting, CameraRecord{}, kBytes, sizeof kBytes))
        << "a worker that faulted calls nothing more";
    EXPECT_EQ(EventWorker::Finish(worker, nullptr, kEventCallGraceMs), EventWorker::End::Faulted);
    EXPECT_EQ(g_calls, 1);

    try {
        throw 5;
    } catch (int thrown) {
        EXPECT_EQ(thrown, 5) << "exceptions of this thread work as before";
    }
    ExpectANewWorkerCalls();
}

INSTANTIATE_TEST_SUITE_P(Faults, EventWorkerFault,
                         ::testing::Values(FaultCase{"AccessViolation", WritesThroughNull},
                                           FaultCase{"IntegerDivideByZero", DividesByZero},
                                           FaultCase{"RaisedNeverCaught", RaisesAndNeverCatches},
                                           FaultCase{"CxxExceptionThroughTheCaller", ThrowsThroughItsCaller}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

class EventWorkerEndedThread : public ::testing::TestWithParam<FaultCase> {};

// A library that ends the thread of its call: the worker says so as soon as
// the thread is gone, Finish leaves it behind at once (nothing waits for a
// call that can never return), and the process goes on; a new worker calls
// again.
TEST_P(EventWorkerEndedThread, IsNoticedAndLeftBehind) {
    EventWorker* worker = WorkerCalling(GetParam().proc);
    for (int waited = 0; waited < static_cast<int>(kHangLimitMs) && !worker->vanished(); waited += 10) Sleep(10);
    EXPECT_TRUE(worker->vanished()) << "the thread is gone in its call";
    EXPECT_FALSE(worker->faulted());
    EXPECT_EQ(g_calls, 1);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(EventWorker::Finish(worker, nullptr, kEventCallGraceMs), EventWorker::End::Vanished);
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(kEventCallGraceMs)) << "not waited for";
    EXPECT_EQ(g_finished, 0);
    ExpectANewWorkerCalls();
}

INSTANTIATE_TEST_SUITE_P(Ways, EventWorkerEndedThread,
                         ::testing::Values(FaultCase{"ExitThread", EndsItsThread},
                                           FaultCase{"TerminateThread", TerminatesItsThread}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A call within its time is waited for and ends normally.
TEST(EventWorker, ACallWithinItsTimeEndsNormally) {
    g_calls = 0;
    g_finished = 0;
    CameraRecord record{};
    auto* worker = new EventWorker;
    ASSERT_TRUE(worker->Queue(TakesAWhile, record, kBytes, sizeof kBytes));
    for (int waited = 0; waited < 5000 && g_calls == 0; waited += 5) Sleep(5);
    ASSERT_EQ(g_calls, 1) << "the call has begun";
    EXPECT_EQ(EventWorker::Finish(worker, nullptr, kEventCallGraceMs), EventWorker::End::Ended);
    EXPECT_EQ(g_finished, 1) << "the call in progress ended before the worker went";
}

// A window of the test's thread that answers WM_USER with 77.
LRESULT CALLBACK Answering(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return 77;
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Sender {
    HWND window;
    HANDLE entered;
    LRESULT answer = 0;
    bool answered = false;
};

// Once the library's call has begun, asks the waiting thread's window
// something, as a capture thread's repaint does.
DWORD WINAPI SendWhenEntered(LPVOID parameter) {
    auto* s = static_cast<Sender*>(parameter);
    if (WaitForSingleObject(s->entered, kHangLimitMs) != WAIT_OBJECT_0) return 0;
    Sleep(100);
    DWORD_PTR answer = 0;
    s->answered = SendMessageTimeoutA(s->window, WM_USER, 0, 0, SMTO_NORMAL, 1000, &answer) != 0;
    s->answer = static_cast<LRESULT>(answer);
    return 0;
}

class EventLibraryLeftBehind : public zentri_test::EventLibraryFolder {
protected:
    void SetUp() override {
        EventLibraryFolder::SetUp();
        char name[96];
        std::snprintf(name, sizeof name, "%s%lu", zentri_test::kEventDoubleReleaseEvent, GetCurrentProcessId());
        release_ = CreateEventA(nullptr, TRUE, FALSE, name);
        std::snprintf(name, sizeof name, "%s%lu", zentri_test::kEventDoubleEnteredEvent, GetCurrentProcessId());
        entered_ = CreateEventA(nullptr, TRUE, FALSE, name);
        ASSERT_TRUE(release_ && entered_);
    }
    void TearDown() override {
        // A call still held is let go, so its library can go before the
        // folder does.
        SetEvent(release_);
        for (int waited = 0; waited < 10000 && Loaded(); waited += 20) Sleep(20);
        EventLibraryFolder::TearDown();
        CloseHandle(release_);
        CloseHandle(entered_);
    }

    bool Loaded() const { return GetModuleHandleA(folder_.File(zentri_test::kEventDoubleLibrary).c_str()) != nullptr; }

    HANDLE release_ = nullptr;
    HANDLE entered_ = nullptr;
};

// A library whose call does not return: unloading gives the call its time
// and then leaves it behind, answering the messages sent to it meanwhile,
// and says so on the view's status line. The library is not taken again
// while that call runs (the view says why), and is freed only once the
// call has returned; then the view's next motion frame takes it again.
TEST_F(EventLibraryLeftBehind, ACallThatDoesNotReturnIsLeftBehind) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleHangFunction);
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    HMODULE module = view_->eventModule;
    view_->eventWorker = new EventWorker;
    ASSERT_TRUE(view_->eventWorker->Queue(view_->eventProc, view_->record, kBytes, sizeof kBytes));

    WNDCLASSA wc = {};
    wc.lpfnWndProc = Answering;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Zentri Event Worker Test";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    Sender sender{window, entered_};
    HANDLE thread = CreateThread(nullptr, 0, SendWhenEntered, &sender, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(entered_, kHangLimitMs), WAIT_OBJECT_0) << "the library's call has begun";

    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(UnloadViewEventLibrary(*view_)) << "the call was left behind";
    const ULONGLONG waited = GetTickCount64() - start;
    WaitForSingleObject(thread, kHangLimitMs);
    CloseHandle(thread);
    DestroyWindow(window);
    EXPECT_LT(waited, 10000u) << "unloading did not wait for the call";
    EXPECT_TRUE(sender.answered) << "the message sent meanwhile was answered during the wait";
    EXPECT_EQ(sender.answer, 77);
    EXPECT_EQ(view_->eventModule, nullptr);
    EXPECT_EQ(view_->eventWorker, nullptr);
    EXPECT_EQ(view_->eventNotice, kEventNoticeLeftBehind);

    EXPECT_TRUE(Loaded()) << "never freed while its call may still run in it";
    EXPECT_TRUE(EventLibraryCallLeftBehind(module));
    EXPECT_EQ(LoadViewEventLibrary(*view_), 0) << "not taken while the call runs";
    EXPECT_EQ(view_->eventNotice, kEventNoticeLeftBehind) << "the view says why it has none";
    // A motion frame meanwhile tries nothing.
    RetakeViewEventLibrary(*view_);
    EXPECT_EQ(view_->eventModule, nullptr);
    EXPECT_TRUE(Loaded());

    const LONG returned = EventLibraryCallsReturned();
    SetEvent(release_);
    for (int w = 0; w < static_cast<int>(kHangLimitMs) &&
                    (Loaded() || EventLibraryCallLeftBehind(module) || EventLibraryCallsReturned() == returned);
         w += 20)
        Sleep(20);
    EXPECT_FALSE(EventLibraryCallLeftBehind(module));
    EXPECT_FALSE(Loaded()) << "freed once the call returned";
    EXPECT_EQ(Calls().size(), 1u) << "one call, never another";

    // The next motion frame takes it again, and the notice goes.
    RetakeViewEventLibrary(*view_);
    EXPECT_TRUE(view_->eventModule) << "taken again once the call has returned";
    EXPECT_TRUE(view_->eventProc);
    EXPECT_EQ(view_->eventNotice, kEventNoticeNone);
}

// A call that has had its time already is not waited for again: unloading
// the views of a closing frame one after another costs one wait at most.
TEST_F(EventLibraryLeftBehind, ACallPastItsTimeIsNotWaitedForAgain) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleHangFunction);
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    view_->eventWorker = new EventWorker;
    ASSERT_TRUE(view_->eventWorker->Queue(view_->eventProc, view_->record, kBytes, sizeof kBytes));
    ASSERT_EQ(WaitForSingleObject(entered_, kHangLimitMs), WAIT_OBJECT_0);
    Sleep(kEventCallGraceMs + 200);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(UnloadViewEventLibrary(*view_));
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(kEventCallGraceMs)) << "left behind at once";
    EXPECT_EQ(view_->eventNotice, kEventNoticeLeftBehind);
}

// A view that goes (a layout change, a reload) leaves a call in progress
// behind at once: the rebuild does not wait for the call's grace.
TEST_F(EventLibraryLeftBehind, AViewThatGoesLeavesACallBehindAtOnce) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleHangFunction);
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    HMODULE module = view_->eventModule;
    view_->eventWorker = new EventWorker(module);
    ASSERT_TRUE(view_->eventWorker->Queue(view_->eventProc, view_->record, kBytes, sizeof kBytes));
    ASSERT_EQ(WaitForSingleObject(entered_, kHangLimitMs), WAIT_OBJECT_0);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(DropViewEventLibrary(*view_));
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(kEventCallGraceMs)) << "left behind at once";
    EXPECT_EQ(view_->eventNotice, kEventNoticeLeftBehind);
    EXPECT_TRUE(EventLibraryCallLeftBehind(module));
    EXPECT_TRUE(Loaded()) << "never freed while its call may still run in it";
}

// One library file held by two views: a fault in one view's call turns it
// off in the other at once. The other worker makes no call after it (it
// says faulted() before its next frame), and unloading it keeps the library
// loaded.
TEST_F(EventLibraryLeftBehind, AFaultInOneViewEndsTheOtherViewsCallsToo) {
    SetFieldText(view_->record.eventFunction, zentri_test::kEventDoubleCrashOnceFunction);
    StoreTheViewsRecord();
    ASSERT_EQ(LoadViewEventLibrary(*view_), 1);
    HMODULE module = view_->eventModule;
    // The other view's reference, as its own capture thread takes it.
    HMODULE other = LoadProgramFolderLibrary(zentri_test::kEventDoubleLibrary);
    ASSERT_EQ(other, module);
    auto* otherWorker = new EventWorker(other);
    view_->eventWorker = new EventWorker(module);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(view_->eventWorker->Queue(view_->eventProc, view_->record, kBytes, sizeof kBytes));
        ASSERT_TRUE(view_->eventWorker->WaitIdle(kHangLimitMs));
    }
    ASSERT_TRUE(view_->eventWorker->faulted()) << "the third call crashed";
    EXPECT_TRUE(EventLibraryFaulted(module));
    EXPECT_TRUE(otherWorker->faulted()) << "the other view's worker knows at once";
    EXPECT_TRUE(ViewEventLibraryGone(*view_));
    otherWorker->Queue(view_->eventProc, view_->record, kBytes, sizeof kBytes);
    EXPECT_TRUE(otherWorker->WaitIdle(kHangLimitMs));
    EXPECT_EQ(otherWorker->called(), 0) << "no call after the fault";
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_EQ(EventWorker::Finish(otherWorker, other, 0), EventWorker::End::Faulted);
    EXPECT_TRUE(DropViewEventLibrary(*view_));
    EXPECT_EQ(view_->eventNotice, kEventNoticeFaulted);
    EXPECT_TRUE(Loaded()) << "a library that faulted stays loaded";
    // The test lets its two references go, so that its folder can go.
    FreeLibrary(module);
    FreeLibrary(module);
}

}  // namespace
