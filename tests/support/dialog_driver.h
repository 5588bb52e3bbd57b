// Drives the modal dialogs and message boxes that a test's own thread runs:
// a second thread waits for each window to appear, fills and reads its
// controls and posts its button presses, all within bounded waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zentri_test {

class DialogDriver {
public:
    // Starts script on a second thread; it drives the windows of the thread
    // that creates the driver, except a modeless dialog to leave alone.
    explicit DialogDriver(std::function<void(DialogDriver&)> script, HWND ignore = nullptr)
        : uiThread_(GetCurrentThreadId()), ignore_(ignore), thread_([this, script] {
              script(*this);
              CancelLeftovers();
              done_ = true;
          }) {}

    // Waits for the script; whatever it left open is cancelled so that the
    // test's thread never stays in a modal loop.
    ~DialogDriver() {
        for (int i = 0; i < 500 && !done_; ++i) Sleep(20);
        stop_ = true;
        thread_.join();
    }


    // The next dialog or message box of the test's thread that this driver
    // has not returned before; null after timeoutMs.
    HWND WaitForWindow(int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs && !stop_; waited += 20) {
            for (HWND w : Dialogs())
                if (!seen_.count(w)) {
                    seen_.insert(w);
                    return w;
                }
            Sleep(20);
        }
        return nullptr;
    }

    // True when no new dialog appears within timeoutMs.
    bool NoWindowFor(int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            for (HWND w : Dialogs())
                if (!seen_.count(w)) return false;
            Sleep(20);
        }
        return true;
    }

    // Waits until the window is gone.
    static bool WaitClosed(HWND window, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (!IsWindow(window)) return true;
            Sleep(20);
        }
        return false;
    }

    static void SetText(HWND dialog, int id, const char* text) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                            &ignored);
    }

    static LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 5000, &result);
        return static_cast<LRESULT>(result);
    }

    // Presses a button by its command (posted: the press may open a modal
    // message box).
    static void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // The text of a message box (its static text control) and its caption.
    static std::wstring MessageText(HWND box) {
        std::wstring text;
        EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
        return text;
    }
    // The file name box of the open and save dialogs: a combo box (cmb13)
    // or an edit (edt1), by the dialog's layout.
    static HWND FileNameBox(HWND dialog) {
        for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */})
            if (HWND box = GetDlgItem(dialog, id)) return box;
        return nullptr;
    }
    // Types a name into that box, and reads the name it shows.
    static void TypeFileName(HWND dialog, const std::string& name) {
        Send(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    static std::wstring FileNameShown(HWND dialog) {
        wchar_t text[1024] = L"";
        DWORD_PTR ignored;
        SendMessageTimeoutW(FileNameBox(dialog), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                            &ignored);
        return text;
    }
    static std::wstring Caption(HWND window) {
        wchar_t buffer[256] = L"";
        GetWindowTextW(window, buffer, 256);
        return buffer;
    }

private:
    // A script that stopped early (a failed expectation) leaves its dialog
    // open: cancel what is still there after a grace period, so the test's
    // thread leaves its modal loop and the failure is reported.
    void CancelLeftovers() {
        for (int waited = 0; waited < 3000; waited += 20) {
            if (Dialogs().empty()) return;
            Sleep(20);
        }
        for (int round = 0; round < 50 && !Dialogs().empty(); ++round) {
            for (HWND w : Dialogs()) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            Sleep(100);
        }
    }

    std::vector<HWND> Dialogs() const {
        std::vector<HWND> found;
        std::pair<std::vector<HWND>*, HWND> state{&found, ignore_};
        EnumThreadWindows(uiThread_, CollectDialog, reinterpret_cast<LPARAM>(&state));
        return found;
    }

    // Callbacks of the enumerations (plain functions: the 32-bit build
    // cannot turn a lambda into a stdcall callback).
    static BOOL CALLBACK FindStaticText(HWND child, LPARAM out) {
        wchar_t cls[32];
        GetClassNameW(child, cls, 32);
        wchar_t buffer[1024];
        if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextW(child, buffer, 1024) > 0) {
            *reinterpret_cast<std::wstring*>(out) = buffer;
            return FALSE;
        }
        return TRUE;
    }

    static BOOL CALLBACK CollectDialog(HWND w, LPARAM param) {
        auto* state = reinterpret_cast<std::pair<std::vector<HWND>*, HWND>*>(param);
        char cls[16];
        if (w != state->second && IsWindowVisible(w) && GetClassNameA(w, cls, sizeof cls) &&
            std::string(cls) == "#32770")
            state->first->push_back(w);
        return TRUE;
    }

    DWORD uiThread_;
    HWND ignore_;
    std::set<HWND> seen_;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zentri_test
