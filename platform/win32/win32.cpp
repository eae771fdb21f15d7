// Windows backend: the real console, multimedia clock, console keyboard and message box.
// Frames go out at a steady rate: the attribute write that ends a frame waits for its period.
#include "platform/command_line.h"
#include "platform/music_path.h"
#include "platform/pacing.h"
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <conio.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

bool PacingStarted = false;
int64_t FramePeriodNs = 0;   // 0 = frames back to back
int64_t FrameDeadlineNs = 0; // performance counter time, in nanoseconds, the next frame may go out
LARGE_INTEGER CounterFrequency;

int64_t counter_ns() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    int64_t seconds = now.QuadPart / CounterFrequency.QuadPart,
            rest = now.QuadPart % CounterFrequency.QuadPart;
    return seconds * 1000000000 + rest * 1000000000 / CounterFrequency.QuadPart;
}

void start_pacing() {
    PacingStarted = true;
    QueryPerformanceFrequency(&CounterFrequency);
    double rate;
    if (!pacing::parse_rate(std::getenv(pacing::RATE_VARIABLE), &rate))
        std::fprintf(stderr, "hovetra: %s is frames per second from 0 to %g; showing %g.\n",
                     pacing::RATE_VARIABLE, pacing::RATE_MAX, rate);
    FramePeriodNs = pacing::period_ns(rate);
    if (FramePeriodNs > 0) timeBeginPeriod(1); // Sleep to the millisecond, not to the 15.6 ms tick
}

// Sleeps until the frame's period has come. The console has the cells once the write returns, so
// there is nothing else to wait for.
void wait_for_turn() {
    if (!PacingStarted) start_pacing();
    int64_t left = FrameDeadlineNs - counter_ns();
    if (left > 0) Sleep(static_cast<DWORD>((left + 999999) / 1000000));
}

} // namespace

// The console is the only display: the music is the one thing to choose.
const Option OPTIONS[] = {
    {"--music", "FILE",
     "play FILE; without it Morv-Quintaleb.ogg is looked for in the working\n"
     "folder, then beside hovetra.exe",
     set_music_file},
};
const ProgramHelp HELP = {
    "[options]",
    "Plays the demo with its music for 212.6 seconds in this console (80x50 cells). Escape quits.",
    "Environment:\n"
    "  HOVETRA_FPS=N         frames per second, 0 to 1000 (default 60; 0: back to back)",
};

bool read_backend_options(int argc, char **argv) {
    return read_command_line(argc, argv, "hovetra", HELP, OPTIONS, sizeof OPTIONS / sizeof OPTIONS[0]);
}

Handle GetStdHandle(uint32_t which) {
    return ::GetStdHandle(static_cast<DWORD>(which));
}

bool SetConsoleTitleA(const char *title) {
    return ::SetConsoleTitleA(title) != 0;
}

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

bool SetConsoleOutputCP(unsigned codepage) {
    return ::SetConsoleOutputCP(codepage) != 0;
}
bool SetConsoleCP(unsigned codepage) {
    return ::SetConsoleCP(codepage) != 0;
}

bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    DWORD n = 0;
    BOOL ok = ::WriteConsoleOutputCharacterA(console, chars, length, COORD{start.X, start.Y}, &n);
    if (written) *written = n;
    return ok != 0;
}

// The frame goes out in its turn: a frame period after the last (60 a second unless HOVETRA_FPS says
// otherwise; 0 = back to back).
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    wait_for_turn();
    DWORD n = 0;
    BOOL ok = ::WriteConsoleOutputAttribute(console, reinterpret_cast<const WORD *>(attrs), length,
                                            COORD{start.X, start.Y}, &n);
    if (written) *written = n;
    FrameDeadlineNs = pacing::next_deadline(FrameDeadlineNs, counter_ns(), FramePeriodNs);
    return ok != 0;
}

uint32_t timeGetTime() {
    return ::timeGetTime();
}

int _kbhit() {
    return ::_kbhit() ? 1 : 0;
}
int _getch() {
    return ::_getch();
}

int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type) {
    return ::MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

} // namespace platform
