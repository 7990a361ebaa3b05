// Basic types and constants the rest of the program uses in place of the
// desktop API it was first written for. Plain C++: no Qt, no POSIX here.
#pragma once
#include <cstdint>

namespace plat {

using HWND = std::intptr_t;      // 0 is "no window"
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using BOOL = int;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

struct RECT {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const RECT&) const = default;
};
struct POINT {
    int x = 0, y = 0;
    bool operator==(const POINT&) const = default;
};

// Pointer shapes the program asks for.
enum class CursorShape { None, Arrow, Hand, Cross, SizeWE, SizeNS };

// Window messages used between threads and windows.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Message box results and styles.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_DEFBUTTON2 = 0x0100;

// Key-state flags of mouse messages and virtual keys.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_RETURN = 0x0D;

}  // namespace plat
