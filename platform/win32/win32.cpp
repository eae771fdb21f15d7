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

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr int64_t ESCAPE_LOOK_MS = 8; // a long frame wait looks for an Escape this often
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

// Whether an Escape waits in the console's input, looked at without taking it.
bool escape_waiting() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!PeekConsoleInputA(::GetStdHandle(STD_INPUT_HANDLE), records, 64, &count)) return false;
    for (DWORD k = 0; k < count; ++k) {
        const KEY_EVENT_RECORD &key = records[k].Event.KeyEvent;
        if (records[k].EventType == KEY_EVENT && key.bKeyDown && key.uChar.AsciiChar == 27) return true;
    }
    return false;
}

// Sleeps until the frame's period has come, or an Escape is typed: the demo ends after this frame, at
// any frame rate. The console has the cells once the write returns, so there is nothing else to wait for.
void wait_for_turn() {
    if (!PacingStarted) start_pacing();
    for (int64_t left = FrameDeadlineNs - counter_ns(); left > 0 && !escape_waiting();
         left = FrameDeadlineNs - counter_ns())
        Sleep(static_cast<DWORD>(std::min<int64_t>((left + 999999) / 1000000, ESCAPE_LOOK_MS)));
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
