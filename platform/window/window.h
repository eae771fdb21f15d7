// Window backend: the 80x50 cells drawn in square 8x8 glyphs in an SDL2 window, whole-number scaled and
// letterboxed, with the window's keys and a real message box. The clock and the music are the POSIX
// backend's (timeGetTime, SDL audio); backend_choice.cpp sends the console calls here for --window.
#pragma once
#include "platform/platform.h"

namespace platform::window_backend {

// Opens the window on the first call; without a display, a one-line message and exit code 1.
Handle GetStdHandle(uint32_t which);
bool SetConsoleTitleA(const char *title); // the window's title
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window);
bool SetConsoleScreenBufferSize(Handle console, Coord size);
bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor); // shows or hides the mouse pointer
bool SetConsoleOutputCP(unsigned codepage);
bool SetConsoleCP(unsigned codepage);
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written);
// Draws the cells into the window, presented on the display's refresh; without one, or with HOVETRA_FPS
// set, paced as the console backends are (60 a second by default, 0 = back to back).
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written);
int _kbhit(); // also handles the window's events: closing it ends the program with code 0
int _getch();
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type);

// For tests: the last frame as the window shows it now, read back as RGB rows (width * height * 3
// bytes, the window's drawable size); false when the size differs or nothing is open.
bool read_back_pixels(uint8_t *rgb, int width, int height);
// For tests: the SDL_Window, null when none is open.
void *sdl_window();
// For tests: closes the window and SDL's video, so that the next GetStdHandle opens a fresh one.
void close_window();

} // namespace platform::window_backend
