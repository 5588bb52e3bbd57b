// The splash: a picture shown over its owner for three seconds (or until
// clicked), its key-coloured pixels left transparent, its owner disabled
// meanwhile. Shared with the snapshot-pack viewer.
#pragma once

#include <windows.h>

constexpr char kLogoClassName[] = "Halvornik Show LoGo";
constexpr UINT_PTR kLogoTimer = 100;
constexpr UINT kLogoMs = 3000;
constexpr COLORREF kTransparentKey = RGB(255, 255, 0);

// Registers "Halvornik Show LoGo" for `instance`; its atom.
ATOM RegisterLogoClass(HINSTANCE instance);

// Shows the bitmap resource `bitmapName` of `instance` as the splash over
// `owner`; the splash window, or null (nothing shown, the owner stays
// enabled) when the bitmap or the window cannot be had.
HWND ShowLogo(HWND owner, HINSTANCE instance, const char* bitmapName);
LRESULT CALLBACK LogoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws `bitmap` at (x, y), letting the destination show where it has
// the key colour RGB(255, 255, 0).
void DrawTransparentBitmap(HDC dc, int x, int y, HBITMAP bitmap);
