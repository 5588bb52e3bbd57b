// Mouse and keyboard input as a person gives it: events put into the
// system's input queue (SendInput), so that the window under the pointer,
// the capture and the keyboard focus decide which window gets each message,
// as they do for a real mouse and keyboard. The test's thread then handles
// the messages in its own loop. Bounded waits throughout.
#pragma once

#include <windows.h>

namespace zentri_test {

class RealInput {
public:
    // Handles the test thread's messages until its input queue has been
    // empty for a few rounds in a row.
    static void Settle() {
        int quiet = 0;
        for (int round = 0; round < 400 && quiet < 4; ++round) {
            MSG m;
            bool any = false;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
                any = true;
            }
            const bool pending = HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0;
            quiet = any || pending ? 0 : quiet + 1;
            Sleep(5);
        }
    }

    // The pointer to a screen point (the left button as it is). Waits until
    // the system reads the pointer there twice running: under load the
    // display's report of an earlier place may come in between.
    static bool MoveTo(POINT screen) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            Mouse(screen, MOUSEEVENTF_MOVE);
            int steady = 0;
            for (int i = 0; i < 40 && steady < 2; ++i) {
                Settle();
                POINT p{};
                GetCursorPos(&p);
                steady = p.x == screen.x && p.y == screen.y ? steady + 1 : 0;
            }
            if (steady >= 2) return true;
        }
        return false;
    }
    static bool MoveTo(HWND window, int x, int y) { return MoveTo(ScreenPoint(window, x, y)); }

    // Buttons and the wheel where the pointer is (each event carries the
    // place, so a late report of another place cannot move it).
    static void LeftDown(POINT at) { Button(at, MOUSEEVENTF_LEFTDOWN); }
    static void LeftUp(POINT at) { Button(at, MOUSEEVENTF_LEFTUP); }
    static void RightDown(POINT at) { Button(at, MOUSEEVENTF_RIGHTDOWN); }
    static void RightUp(POINT at) { Button(at, MOUSEEVENTF_RIGHTUP); }
    // Away from the user: positive clicks.
    static void Wheel(POINT at, int clicks) {
        INPUT in = MouseInput(at, MOUSEEVENTF_MOVE | MOUSEEVENTF_WHEEL);
        in.mi.mouseData = static_cast<DWORD>(clicks * WHEEL_DELTA);
        SendInput(1, &in, sizeof in);
        Settle();
    }

    // A drag with the left button: down at `from`, through `steps` moves,
    // up at `to`.
    static void Drag(POINT from, POINT to, int steps = 4) {
        MoveTo(from);
        LeftDown(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        LeftUp(to);
    }

    // One key pressed and let go; the keyboard goes to the focus.
    static void Key(WORD virtualKey) {
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = virtualKey;
            i.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
        }
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof in[0]);
        Settle();
    }

    // A key pressed and let go while a modifier (VK_MENU for Alt, VK_SHIFT,
    // VK_CONTROL) is held down.
    static void KeyWith(WORD modifier, WORD virtualKey) {
        INPUT in[4] = {};
        const WORD keys[4] = {modifier, virtualKey, virtualKey, modifier};
        for (int i = 0; i < 4; ++i) {
            in[i].type = INPUT_KEYBOARD;
            in[i].ki.wVk = keys[i];
            in[i].ki.wScan = static_cast<WORD>(MapVirtualKeyA(keys[i], MAPVK_VK_TO_VSC));
            if (i >= 2) in[i].ki.dwFlags = KEYEVENTF_KEYUP;
        }
        SendInput(4, in, sizeof in[0]);
        Settle();
    }

    // The window's top-level window in front with the keyboard, the focus
    // on the window.
    static bool Focus(HWND window) {
        HWND top = GetAncestor(window, GA_ROOT);
        for (int i = 0; i < 50; ++i) {
            SetForegroundWindow(top);
            SetFocus(window);
            Settle();
            if (GetForegroundWindow() == top && GetFocus() == window) return true;
        }
        return false;
    }

    static POINT ScreenPoint(HWND window, int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }

private:
    static INPUT MouseInput(POINT at, DWORD flags) {
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Normalised so that x * width / 65536 gives the pixel back.
        in.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + width - 1) / width);
        in.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + height - 1) / height);
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        return in;
    }
    static void Mouse(POINT at, DWORD flags) {
        INPUT in = MouseInput(at, flags);
        SendInput(1, &in, sizeof in);
    }
    static void Button(POINT at, DWORD flags) {
        MoveTo(at);
        Mouse(at, flags | MOUSEEVENTF_MOVE);
        Settle();
    }
};

}  // namespace zentri_test
