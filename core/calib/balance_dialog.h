// The modeless "Balance" dialog of a view: three colour balances,
// brightness and contrast with a live preview of the view's frame. OK
// stores the values in the view's record and rebuilds its colour tables.
#pragma once

#include <windows.h>

#include "core/view/view_context.h"

// Opens the dialog on the view (or brings the open one to the top). The
// dialog reaches the view through its window when it stores, so a view
// reloaded meanwhile takes the values when it still shows the same camera.
void OpenBalanceDialog(ViewContext* view);
// The open dialog, or null.
HWND BalanceDialogWindow();
// Closes the dialog (only the one on that view window, when one is given) as its
// Cancel does: the view keeps its colours.
void CloseBalanceDialog(HWND viewWindow);

INT_PTR CALLBACK BalanceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BalancePreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
