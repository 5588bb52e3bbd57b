// "Protected" ([DVR] "Protected"): while it is on, the commands that change
// what is recorded, run or shown to others ask for the root password first
// (CheckPassword: no dialog when no root password is set). A wrong or
// cancelled password opens nothing and changes nothing.
#pragma once

#include <windows.h>

struct ViewContext;

// True when the command may go ahead: "Protected" is off, the caller
// granted it (ProtectedActionGrant) or the root password was given.
bool ProtectedActionAllowed(HWND owner);

// For a command of a view: ProtectedActionAllowed, and the view is still
// the window's own afterwards (the password dialog runs a message loop, in
// which the view may be re-created or destroyed). Part of the view window's
// code (protected_view_action.cpp).
bool ProtectedViewActionAllowed(HWND window, ViewContext* view);

// A caller that has just asked for the password for this very command
// (the tray's playback item, BackupPlay, the frame's close) lets the
// function it calls pass without a second question: the next
// ProtectedActionAllowed within the scope takes the grant, once.
class ProtectedActionGrant {
public:
    ProtectedActionGrant();
    ~ProtectedActionGrant();
    ProtectedActionGrant(const ProtectedActionGrant&) = delete;
    ProtectedActionGrant& operator=(const ProtectedActionGrant&) = delete;
};
