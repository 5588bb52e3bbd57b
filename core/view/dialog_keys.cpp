#include "core/view/dialog_keys.h"

#include <mutex>

namespace {

// The dialogs fed, each with its thread; the dialogs of one thread share
// one message hook, set with the first and removed with the last.
struct FedDialog {
    HWND dialog;
    DWORD thread;
    HHOOK hook;
};
constexpr int kMaxFed = 16;
FedDialog g_fed[kMaxFed] = {};
std::mutex g_fedMutex;

// The fed dialog of this thread that the message is for: the dialog
// itself or one of its controls.
HWND FedDialogOf(HWND target, DWORD thread) {
    if (!target) return nullptr;
    std::lock_guard<std::mutex> lock(g_fedMutex);
    for (const FedDialog& f : g_fed)
        if (f.dialog && f.thread == thread && (target == f.dialog || IsChild(f.dialog, target))) return f.dialog;
    return nullptr;
}

LRESULT CALLBACK DialogKeysHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
            HWND dialog = FedDialogOf(msg->hwnd, GetCurrentThreadId());
            if (dialog && IsDialogMessageA(dialog, msg)) {
                // Handled by the dialog: nothing left for the loop.
                msg->message = WM_NULL;
                msg->wParam = 0;
                msg->lParam = 0;
            }
        }
    }
    // The hook handle is not needed to pass the message on.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool FeedDialogKeys(HWND dialog) {
    if (!dialog) return false;
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_fedMutex);
    HHOOK hook = nullptr;
    FedDialog* free = nullptr;
    for (FedDialog& f : g_fed) {
        if (!f.dialog) {
            if (!free) free = &f;
            continue;
        }
        if (f.thread != thread) continue;
        if (f.dialog == dialog) return true;
        hook = f.hook;
    }
    if (!free) return false;
    if (!hook) hook = SetWindowsHookExA(WH_GETMESSAGE, DialogKeysHook, nullptr, thread);
    if (!hook) return false;
    *free = FedDialog{dialog, thread, hook};
    return true;
}

void StopDialogKeys(HWND dialog) {
    if (!dialog) return;
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_fedMutex);
    HHOOK hook = nullptr;
    for (FedDialog& f : g_fed)
        if (f.dialog == dialog && f.thread == thread) {
            hook = f.hook;
            f = FedDialog{};
        }
    if (!hook) return;
    for (const FedDialog& f : g_fed)
        if (f.dialog && f.hook == hook) return;
    UnhookWindowsHookEx(hook);
}

void GiveKeyboardTo(HWND dialog) {
    if (!dialog || !IsWindow(dialog)) return;
    SetActiveWindow(dialog);
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    SetFocus(first ? first : dialog);
}
