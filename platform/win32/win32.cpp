// Windows backend: the real console, multimedia clock, console keyboard and message box.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <conio.h>
#include <mmsystem.h>

namespace platform {

Handle GetStdHandle(uint32_t which) { return ::GetStdHandle(static_cast<DWORD>(which)); }

bool SetConsoleTitleA(const char *title) { return ::SetConsoleTitleA(title) != 0; }

bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window) {
    SMALL_RECT rect = {window->Left, window->Top, window->Right, window->Bottom};
    return ::SetConsoleWindowInfo(console, absolute ? TRUE : FALSE, &rect) != 0;
}

bool SetConsoleScreenBufferSize(Handle console, Coord size) {
    return ::SetConsoleScreenBufferSize(console, COORD{size.X, size.Y}) != 0;
}

bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor) {
    CONSOLE_CURSOR_INFO info = {cursor->dwSize, cursor->bVisible ? TRUE : FALSE};
    return ::SetConsoleCursorInfo(console, &info) != 0;
}

bool SetConsoleOutputCP(unsigned codepage) { return ::SetConsoleOutputCP(codepage) != 0; }
bool SetConsoleCP(unsigned codepage) { return ::SetConsoleCP(codepage) != 0; }

bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    DWORD n = 0;
    BOOL ok = ::WriteConsoleOutputCharacterA(console, chars, length, COORD{start.X, start.Y}, &n);
    if (written) *written = n;
    return ok != 0;
}

bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    DWORD n = 0;
    BOOL ok = ::WriteConsoleOutputAttribute(console, reinterpret_cast<const WORD *>(attrs), length,
                                            COORD{start.X, start.Y}, &n);
    if (written) *written = n;
    return ok != 0;
}

uint32_t timeGetTime() { return ::timeGetTime(); }

int _kbhit() { return ::_kbhit() ? 1 : 0; }
int _getch() { return ::_getch(); }

int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type) {
    return ::MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

} // namespace platform
