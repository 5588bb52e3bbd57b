#include "core/widgets/floating_list.h"

#include <algorithm>
#include <vector>

namespace {

// Set on a list that was hidden with its owner, to come back with it.
constexpr char kHiddenWithOwner[] = "Zentri List Hidden With Owner";

// After whatever may have stacked the owner over the list (an activation,
// the owner shown, the focus moving into it), the list is raised once the
// message that did it has ended, and again a few times as the display's
// own reports of that change come in (they are handled later, and may
// stack the owner once more); then once a second while the list is shown,
// for a change that no message tells of.
constexpr UINT_PTR kRaiseTimer = 0x5A4C;
constexpr UINT kRaiseDelaysMs[] = {10, 60, 200, 600};
constexpr int kRaiseDelayCount = sizeof kRaiseDelaysMs / sizeof kRaiseDelaysMs[0];
constexpr UINT kKeepRaisedMs = 1000;

constexpr UINT kRestack = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

struct FloatingList {
    HWND list;
    int step;  // raises done since the last event
};

// The floating lists of this thread, and the hook that sees the keyboard
// focus move on it.
struct ThreadLists {
    std::vector<FloatingList> lists;
    HHOOK focusHook = nullptr;
};
thread_local ThreadLists t_lists;

FloatingList* Find(HWND list) {
    for (FloatingList& f : t_lists.lists)
        if (f.list == list) return &f;
    return nullptr;
}

bool IsComboBox(HWND window) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, "ComboBox") == 0;
}

void RaiseNow(HWND list);

struct OwnedDialogs {
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectShownPopup(HWND window, LPARAM p) {
    auto* s = reinterpret_cast<OwnedDialogs*>(p);
    if (GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) s->found.push_back(window);
    return TRUE;
}

std::vector<HWND> ShownWindowsOf(HWND owner) {
    OwnedDialogs shown{owner, {}};
    EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), CollectShownPopup, reinterpret_cast<LPARAM>(&shown));
    return shown.found;
}

bool OwnsShownWindow(HWND owner) { return !ShownWindowsOf(owner).empty(); }

HWND FirstShownWindow() {
    HWND first = GetTopWindow(nullptr);
    while (first && !IsWindowVisible(first)) first = GetWindow(first, GW_HWNDNEXT);
    return first;
}

UINT DelayAfter(int step) { return step < kRaiseDelayCount ? kRaiseDelaysMs[step] : kKeepRaisedMs; }

void CALLBACK RaiseLater(HWND list, UINT, UINT_PTR id, DWORD) {
    FloatingList* f = Find(list);
    // A window hidden with its minimised owner is shown again by the system
    // only after the owner's own restore: the first raises wait for it.
    if (!f || !IsWindow(list) || (!IsWindowVisible(list) && f->step >= kRaiseDelayCount)) {
        KillTimer(list, id);
        return;
    }
    RaiseNow(list);
    if (f->step < kRaiseDelayCount) ++f->step;
    // A window with shown windows of its own is raised with them stepping
    // aside: only after the events that stack its owner over it, never
    // once a second.
    if (f->step >= kRaiseDelayCount && OwnsShownWindow(list)) {
        KillTimer(list, id);
        return;
    }
    SetTimer(list, kRaiseTimer, DelayAfter(f->step), RaiseLater);
}

void ScheduleRaise(HWND list) {
    FloatingList* f = Find(list);
    if (!f || !IsWindow(list)) return;
    f->step = 0;
    SetTimer(list, kRaiseTimer, DelayAfter(0), RaiseLater);
}

// The focus is about to move into a window: once it has, the display has
// put that window's top-level window over the others, lists included.
LRESULT CALLBACK FocusMoves(int code, WPARAM wParam, LPARAM lParam) {
    if ((code == HCBT_SETFOCUS || code == HCBT_ACTIVATE) && wParam) {
        HWND root = GetAncestor(reinterpret_cast<HWND>(wParam), GA_ROOT);
        for (const FloatingList& f : t_lists.lists)
            if (root && root != f.list && GetWindow(f.list, GW_OWNER) == root) ScheduleRaise(f.list);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool OwnerInFront(HWND owner, HWND list) {
    const HWND active = GetActiveWindow();
    return active == owner || active == list;
}

// A menu of the thread is open: it lies over everything, the list too.
bool MenuOpen() {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(GetCurrentThreadId(), &gui) && (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
}

void RaiseNow(HWND list) {
    if (!list || !IsWindow(list) || !IsWindowVisible(list)) return;
    HWND owner = GetWindow(list, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !OwnerInFront(owner, list) || MenuOpen()) return;
    // Its own drop-down part is open: the list is on the display already.
    if (IsComboBox(list) && SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0)) return;
    RaiseOnDisplay(list);
}

// Lists and dialogs that went without being detached.
void DropGone() {
    ThreadLists& t = t_lists;
    t.lists.erase(std::remove_if(t.lists.begin(), t.lists.end(), [](const FloatingList& f) { return !IsWindow(f.list); }),
                  t.lists.end());
    if (t.lists.empty() && t.focusHook) {
        UnhookWindowsHookEx(t.focusHook);
        t.focusHook = nullptr;
    }
}

BOOL CALLBACK CollectOwnedDialog(HWND window, LPARAM p) {
    auto* s = reinterpret_cast<OwnedDialogs*>(p);
    char name[16] = "";
    if (GetWindow(window, GW_OWNER) == s->owner && GetClassNameA(window, name, sizeof name) &&
        lstrcmpA(name, "#32770") == 0)
        s->found.push_back(window);
    return TRUE;
}

// The owner's shown windows that the operator works in: not its tool
// windows (a tool bar, a tooltip), which keep their own place.
BOOL CALLBACK CollectOwnedWindow(HWND window, LPARAM p) {
    auto* s = reinterpret_cast<OwnedDialogs*>(p);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    if (GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window) &&
        !(exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
        s->found.push_back(window);
    return TRUE;
}

}  // namespace

void RaiseOnDisplay(HWND window) {
    if (!window || !IsWindow(window)) return;
    // The windows it owns that are shown: the system moves them ahead of it
    // with it, so that it never becomes the first of all windows, and the
    // display would not follow. They step aside (hidden) for the move, and
    // come back above it. Not while it or one of them is the active window:
    // the display put that one in front already, and it keeps its focus.
    std::vector<HWND> popups;
    HWND active = GetActiveWindow();
    const bool dropped = IsComboBox(window) && SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0);
    if (active != window && !dropped) popups = ShownWindowsOf(window);
    for (HWND popup : popups)
        if (popup == active || (IsComboBox(popup) && SendMessageA(popup, CB_GETDROPPEDSTATE, 0, 0))) {
            popups.clear();
            break;
        }
    for (HWND popup : popups) SetWindowPos(popup, nullptr, 0, 0, 0, 0, kRestack | SWP_NOZORDER | SWP_HIDEWINDOW);
    // The display follows a move to the first place only: a window the
    // system counts there already (which the display may not show there,
    // after the focus went into its owner) steps behind the next one first.
    // So does one the system keeps among the topmost windows when it should
    // leave them (a window whose owner has an owner of its own), which
    // otherwise would only swap places with its neighbour there.
    if (FirstShownWindow() == window) {
        HWND next = GetWindow(window, GW_HWNDNEXT);
        while (next && !IsWindowVisible(next)) next = GetWindow(next, GW_HWNDNEXT);
        if (next) SetWindowPos(window, next, 0, 0, 0, 0, kRestack);
    }
    // Through the topmost windows and back: a move to the first place of
    // all, which the display follows, and one that puts the window in its
    // owner's own band again, at its front, where the active owner is. A
    // topmost owner's window stays topmost: it leaves them first and comes
    // back to the first place.
    HWND owner = GetWindow(window, GW_OWNER);
    const bool topmostOwner = owner && (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(window, topmostOwner ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, kRestack);
    SetWindowPos(window, topmostOwner ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kRestack);
    for (HWND popup : popups) {
        SetWindowPos(popup, nullptr, 0, 0, 0, 0, kRestack | SWP_NOZORDER | SWP_SHOWWINDOW);
        RaiseOnDisplay(popup);
    }
}

void AttachFloatingList(HWND list) {
    if (!list || Find(list)) return;
    ThreadLists& t = t_lists;
    t.lists.push_back(FloatingList{list, 0});
    if (!t.focusHook) t.focusHook = SetWindowsHookExA(WH_CBT, FocusMoves, nullptr, GetCurrentThreadId());
}

void DetachFloatingList(HWND list) {
    ThreadLists& t = t_lists;
    // Lists that went without being detached go as well.
    t.lists.erase(std::remove_if(t.lists.begin(), t.lists.end(),
                                 [list](const FloatingList& f) { return f.list == list || !IsWindow(f.list); }),
                  t.lists.end());
    if (list && IsWindow(list)) {
        KillTimer(list, kRaiseTimer);
        RemovePropA(list, kHiddenWithOwner);
    }
    if (t.lists.empty() && t.focusHook) {
        UnhookWindowsHookEx(t.focusHook);
        t.focusHook = nullptr;
    }
}

void RaiseFloatingList(HWND list) {
    RaiseNow(list);
    ScheduleRaise(list);
}

void FollowListOwner(HWND owner, HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!owner || !list || !IsWindow(list)) return;
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) ScheduleRaise(list);
        return;
    case WM_WINDOWPOSCHANGED: {
        const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if (flags & SWP_HIDEWINDOW) {
            if (IsWindowVisible(list)) {
                SetPropA(list, kHiddenWithOwner, reinterpret_cast<HANDLE>(1));
                ShowWindow(list, SW_HIDE);
            }
            return;
        }
        if ((flags & SWP_SHOWWINDOW) && RemovePropA(list, kHiddenWithOwner))
            SetWindowPos(list, nullptr, 0, 0, 0, 0, kRestack | SWP_NOZORDER | SWP_SHOWWINDOW);
        if ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOZORDER)) ScheduleRaise(list);
        return;
    }
    default: return;
    }
}

namespace {

// The windows of the owner that the collector takes; none while a modal
// dialog runs over it (the owner is disabled): that one stacks its own.
std::vector<HWND> Followed(HWND owner, WNDENUMPROC collect) {
    if (!IsWindowEnabled(owner)) return {};
    DropGone();
    OwnedDialogs owned{owner, {}};
    EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), collect, reinterpret_cast<LPARAM>(&owned));
    return owned.found;
}

}  // namespace

void FollowOwnedDialogs(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!owner || (message != WM_ACTIVATE && message != WM_WINDOWPOSCHANGED)) return;
    // Hidden ones too: a dialog hidden with its owner comes back with it.
    for (HWND dialog : Followed(owner, CollectOwnedDialog)) {
        AttachFloatingList(dialog);
        FollowListOwner(owner, dialog, message, wParam, lParam);
    }
}

void FollowOwnedWindows(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!owner) return;
    if (message == WM_ACTIVATE) {
        if (LOWORD(wParam) == WA_INACTIVE) return;
    } else if (message == WM_WINDOWPOSCHANGED) {
        const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if ((flags & SWP_HIDEWINDOW) || (!(flags & SWP_SHOWWINDOW) && (flags & SWP_NOZORDER))) return;
    } else {
        return;
    }
    for (HWND window : Followed(owner, CollectOwnedWindow)) {
        AttachFloatingList(window);
        ScheduleRaise(window);
    }
}
