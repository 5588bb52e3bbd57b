// Drives the pop-up menu that the test's own thread tracks (TrackPopupMenu
// runs a modal loop there): a second thread waits for the menu window,
// reads the menu's items and then closes it, choosing one item by its
// command or none, through the keys an operator would press. Bounded waits
// throughout; a menu that is still open at the end is cancelled.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zentri_test {

struct PopupMenuItem {
    int command;  // 0 for a separator
    std::wstring text;
    bool checked;
    bool grayed;
};

class PopupMenuDriver {
public:
    // choose: the command to choose, 0 to close the menu without a choice;
    // waitMs: how long to wait for the menu to open.
    explicit PopupMenuDriver(int choose = 0, int waitMs = 10000)
        : uiThread_(GetCurrentThreadId()), choose_(choose), waitMs_(waitMs), thread_([this] { Run(); }) {}

    ~PopupMenuDriver() { Join(); }

    // Waits for the script; the items are then those of the menu seen.
    const std::vector<PopupMenuItem>& Items() {
        Join();
        return items_;
    }
    bool Seen() {
        Join();
        return seen_;
    }
    std::vector<int> Commands() {
        std::vector<int> commands;
        for (const PopupMenuItem& item : Items()) commands.push_back(item.command);
        return commands;
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    static BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
        char name[16];
        if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) && std::string(name) == "#32768") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    HWND WaitForMenu(int timeoutMs) const {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            HWND found = nullptr;
            EnumThreadWindows(uiThread_, FindMenu, reinterpret_cast<LPARAM>(&found));
            if (found) return found;
            Sleep(20);
        }
        return nullptr;
    }

    static void Key(HWND menuWindow, WPARAM key) {
        PostMessageA(menuWindow, WM_KEYDOWN, key, 1);
        PostMessageA(menuWindow, WM_KEYUP, key, 0xC0000001);
        Sleep(30);
    }

    void Run() {
        HWND window = WaitForMenu(waitMs_);
        if (!window) return;
        seen_ = true;
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, MN_GETHMENU, 0, 0, SMTO_NORMAL, 5000, &result);
        HMENU menu = reinterpret_cast<HMENU>(result);
        int choice = -1;  // position among the items the keys step through
        int selectable = 0;
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
            MENUITEMINFOW info{};
            wchar_t text[256] = L"";
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = 255;
            if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
            const bool separator = (info.fType & MFT_SEPARATOR) != 0;
            items_.push_back(PopupMenuItem{separator ? 0 : static_cast<int>(info.wID), separator ? L"" : text,
                                           (info.fState & MFS_CHECKED) != 0, (info.fState & MFS_GRAYED) != 0});
            if (separator) continue;
            if (choose_ && static_cast<int>(info.wID) == choose_ && choice < 0) choice = selectable;
            ++selectable;
        }
        if (choice >= 0) {
            for (int i = 0; i <= choice; ++i) Key(window, VK_DOWN);
            Key(window, VK_RETURN);
        } else {
            Key(window, VK_ESCAPE);
        }
        for (int waited = 0; waited < 3000 && IsWindowVisible(window); waited += 20) Sleep(20);
        for (int round = 0; round < 20 && IsWindowVisible(window); ++round) Key(window, VK_ESCAPE);
    }

    DWORD uiThread_;
    int choose_;
    int waitMs_;
    std::vector<PopupMenuItem> items_;
    bool seen_ = false;
    std::thread thread_;
};

}  // namespace zentri_test
