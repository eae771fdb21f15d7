// The POSIX build's two displays, the terminal and the window: the choice from --window or
// HOVETRA_WINDOW=1, and each console, keyboard and message box call sent to the chosen one.
#include "platform/platform.h"
#include "platform/posix/terminal.h"
#include "platform/serve/serve.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool UseWindow = false;

} // namespace

bool read_backend_options(int argc, char **argv) {
    const char *env = std::getenv("HOVETRA_WINDOW");
    UseWindow = env && std::strcmp(env, "1") == 0;
    for (int i = 1; i < argc; ++i) {
        int server_option = serve::read_option(argc, argv, &i);
        if (server_option < 0) return false;
        if (server_option > 0) continue;
        if (std::strcmp(argv[i], "--window") == 0) {
            UseWindow = true;
        } else if (std::strcmp(argv[i], "--terminal") == 0) {
            UseWindow = false;
        } else {
            std::fprintf(stderr,
                         "hovetra: unknown option '%s' (--window: draw in a window; --terminal: "
                         "in this terminal, the default; --serve [HOST:]PORT: show to viewers over TCP)\n",
                         argv[i]);
            return false;
        }
    }
    if (serve::serving()) UseWindow = false;
    return serve::check_options();
}

Handle GetStdHandle(uint32_t which) {
    if (serve::serving()) return serve_backend::GetStdHandle(which);
    return UseWindow ? window_backend::GetStdHandle(which) : terminal_backend::GetStdHandle(which);
}
bool SetConsoleTitleA(const char *title) {
    if (serve::serving()) return serve_backend::SetConsoleTitleA(title);
    return UseWindow ? window_backend::SetConsoleTitleA(title) : terminal_backend::SetConsoleTitleA(title);
}
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window) {
    if (serve::serving()) return true; // each viewer's terminal is set up by the server
    return UseWindow ? window_backend::SetConsoleWindowInfo(console, absolute, window)
                     : terminal_backend::SetConsoleWindowInfo(console, absolute, window);
}
bool SetConsoleScreenBufferSize(Handle console, Coord size) {
    if (serve::serving()) return true; // each viewer's terminal is set up by the server
    return UseWindow ? window_backend::SetConsoleScreenBufferSize(console, size)
                     : terminal_backend::SetConsoleScreenBufferSize(console, size);
}
bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor) {
    if (serve::serving()) return true; // each viewer's terminal is set up by the server
    return UseWindow ? window_backend::SetConsoleCursorInfo(console, cursor)
                     : terminal_backend::SetConsoleCursorInfo(console, cursor);
}
bool SetConsoleOutputCP(unsigned codepage) {
    return UseWindow ? window_backend::SetConsoleOutputCP(codepage)
                     : terminal_backend::SetConsoleOutputCP(codepage);
}
bool SetConsoleCP(unsigned codepage) {
    return UseWindow ? window_backend::SetConsoleCP(codepage) : terminal_backend::SetConsoleCP(codepage);
}
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    if (serve::serving())
        return serve_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written);
    return UseWindow ? window_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written)
                     : terminal_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written);
}
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    if (serve::serving())
        return serve_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written);
    return UseWindow ? window_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written)
                     : terminal_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written);
}
int _kbhit() {
    if (serve::serving()) return serve_backend::_kbhit();
    return UseWindow ? window_backend::_kbhit() : terminal_backend::_kbhit();
}
int _getch() {
    if (serve::serving()) return serve_backend::_getch();
    return UseWindow ? window_backend::_getch() : terminal_backend::_getch();
}
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type) {
    if (serve::serving()) return serve_backend::MessageBoxA(owner, text, caption, type);
    return UseWindow ? window_backend::MessageBoxA(owner, text, caption, type)
                     : terminal_backend::MessageBoxA(owner, text, caption, type);
}

} // namespace platform
