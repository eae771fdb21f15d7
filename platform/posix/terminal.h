// The console, keyboard and message box calls of platform.h as the terminal carries them out.
#pragma once
#include "platform/platform.h"

namespace platform::terminal_backend {

Handle GetStdHandle(uint32_t which); // takes over the terminal on the first call
bool SetConsoleTitleA(const char *title);
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window);
bool SetConsoleScreenBufferSize(Handle console, Coord size);
bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor);
bool SetConsoleOutputCP(unsigned codepage);
bool SetConsoleCP(unsigned codepage);
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written);
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written); // sends the frame
int _kbhit();
int _getch();
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type); // drawn on the picture

} // namespace platform::terminal_backend
