// The POSIX build's command line and its displays, the terminal, the window and the server's viewers:
// the choice from --window, HOVETRA_WINDOW=1 or --serve, and each console, keyboard and message box
// call sent to the chosen one.
#include "platform/command_line.h"
#include "platform/music_path.h"
#include "platform/platform.h"
#include "platform/posix/terminal.h"
#include "platform/serve/serve.h"
#include "platform/window/window.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Set from HOVETRA_WINDOW first, then by the options in order, so the last of --window and
// --terminal wins; it is forced off while serving.
bool UseWindow = false;

// Both choices ignore the option's text and always succeed.
bool choose_window(const char *) {
    UseWindow = true;
    return true;
}
bool choose_terminal(const char *) {
    UseWindow = false;
    return true;
}

// The demo's options; --help and --version come with the reader and are listed after these.
const Option OPTIONS[] = {
    {"--window", nullptr, "draw in a window, in square 8x8 cells (also HOVETRA_WINDOW=1)", choose_window},
    {"--terminal", nullptr, "draw in this terminal (the default)", choose_terminal},
    {"--music", "FILE",
     "play FILE; without it Morv-Quintaleb.ogg is looked for in the working\n"
     "folder, beside the program, then in ../share/hovetra/ from it",
     set_music_file},
    {"--serve", "[HOST:]PORT",
     "show the demo to terminal viewers over TCP (telnet or nc), without sound;\n"
     "HOST is an IPv4 address, 127.0.0.1 unless given (0.0.0.0: all interfaces)",
     serve::take_serve},
    {"--serve-fps", "N", "frames per second sent to each viewer, 1 to 60 (default 60)", serve::take_serve_fps},
    {"--max-viewers", "N", "viewers served at once, 1 to 1024 (default 256)", serve::take_max_viewers},
    {"--max-per-address", "N", "viewers from one address at once, 1 to 1024 (default 8)",
     serve::take_max_per_address},
};

// Usage line, description and environment text passed to read_command_line for --help.
const ProgramHelp HELP = {
    "[options]",
    "Plays the demo with its music for 212.6 seconds in this terminal (80x50 cells, UTF-8, colours) or in\n"
    "a window, or serves it to terminal viewers over the network (--serve). Escape quits.",
    "Environment:\n"
    "  HOVETRA_WINDOW=1      as --window\n"
    "  HOVETRA_FPS=N         frames per second, 0 to 1000 (default 60; 0: back to back)",
};

} // namespace

bool read_backend_options(int argc, char **argv) {
    // Only the exact value "1" chooses the window; any other value, or none, means the terminal.
    const char *env = std::getenv("HOVETRA_WINDOW");
    UseWindow = env && std::strcmp(env, "1") == 0;
    // The options are read after the variable, so the command line overrides it.
    if (!read_command_line(argc, argv, "hovetra", HELP, OPTIONS, sizeof OPTIONS / sizeof OPTIONS[0])) return false;
    // Serving takes over the display calls, and clearing the window choice sends the code page
    // calls to the terminal backend.
    if (serve::serving()) UseWindow = false;
    // The serve module's own check of its options decides the final result.
    return serve::check_options();
}

// Every routed call tests serving first, then the window choice.
Handle GetStdHandle(uint32_t which) {
    if (serve::serving()) return serve_backend::GetStdHandle(which);
    return UseWindow ? window_backend::GetStdHandle(which) : terminal_backend::GetStdHandle(which);
}
bool SetConsoleTitleA(const char *title) {
    if (serve::serving()) return serve_backend::SetConsoleTitleA(title);
    return UseWindow ? window_backend::SetConsoleTitleA(title) : terminal_backend::SetConsoleTitleA(title);
}
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window) {
    // Window layout, buffer size and cursor are skipped while serving.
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
// Code page calls have no serve branch: while serving UseWindow is false, so they reach the
// terminal backend.
bool SetConsoleOutputCP(unsigned codepage) {
    return UseWindow ? window_backend::SetConsoleOutputCP(codepage)
                     : terminal_backend::SetConsoleOutputCP(codepage);
}
bool SetConsoleCP(unsigned codepage) {
    return UseWindow ? window_backend::SetConsoleCP(codepage) : terminal_backend::SetConsoleCP(codepage);
}
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    // While serving, frames go to the server, which sends them on to its viewers.
    if (serve::serving())
        return serve_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written);
    return UseWindow ? window_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written)
                     : terminal_backend::WriteConsoleOutputCharacterA(console, chars, length, start, written);
}
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    // The attribute write completes a frame in every backend's routing here, as with the character
    // write.
    if (serve::serving())
        return serve_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written);
    return UseWindow ? window_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written)
                     : terminal_backend::WriteConsoleOutputAttribute(console, attrs, length, start, written);
}
int _kbhit() {
    // While serving, keys come from the server, so a viewer's Escape can end the demo.
    if (serve::serving()) return serve_backend::_kbhit();
    return UseWindow ? window_backend::_kbhit() : terminal_backend::_kbhit();
}
int _getch() {
    if (serve::serving()) return serve_backend::_getch();
    return UseWindow ? window_backend::_getch() : terminal_backend::_getch();
}
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type) {
    // While serving, message boxes go to the server rather than to this terminal or a window.
    if (serve::serving()) return serve_backend::MessageBoxA(owner, text, caption, type);
    return UseWindow ? window_backend::MessageBoxA(owner, text, caption, type)
                     : terminal_backend::MessageBoxA(owner, text, caption, type);
}

} // namespace platform
