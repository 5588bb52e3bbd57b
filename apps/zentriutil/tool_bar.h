// The frame's tool bar: twelve bitmap push buttons and the caption that
// names the active picture's size, lens and annotation.
#pragma once

#include <windows.h>

// Creates the tool bar (class "ToolBar") at the frame's top; its handle.
HWND CreateToolBar(HWND frame);
LRESULT CALLBACK ToolBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CreateToolButtons(HWND toolBar);
// Invalidates the caption's rectangle (510, 5)..(1000, 37).
void InvalidateToolBarCaption();
// The picture buttons enabled exactly with an active picture, the
// Language button exactly without one; then the caption is invalidated.
void UpdateToolButtons();
// The whole tool bar (buttons and caption) repainted.
void RepaintToolBar();
// The tool button of a command, or null.
HWND ToolButton(int command);

// The caption's first line for the active picture (empty without one),
// as painted; for the frame's tests.
void ToolBarCaption(wchar_t* line, size_t lineChars, wchar_t* annotation, size_t annotationChars);
