// Terminal backend: the console calls on a VT terminal, the clock, the raw keyboard and the message box.
// The terminal is put back as it was on every way out: return, exit, the ending signals, a crash,
// suspension, a hang-up. Frames go out at a steady rate, each once the terminal has read the last one.
#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/message_box.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_encoder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

using namespace terminal;

constexpr int OUTPUT = STDOUT_FILENO;
constexpr int ESCAPE_WAIT_MS = 30;             // an Escape with nothing after it for this long is the key
constexpr int64_t CLOCK_HEAD_START_MS = 60000; // see timeGetTime
constexpr size_t TITLE_BYTES_MAX = 4 + 3 * 255 + 1;
constexpr int KEY_QUEUE_SIZE = 64;
constexpr int64_t REPLY_WAIT_NS = 1000000000; // a status query unanswered this long: the terminal is stuck
                                              // or does not answer; the next frame goes out anyway
constexpr int REPLY_DRAIN_MS = 100;           // on the way out, wait this long for a pending answer
// Every signal whose default action ends the process, besides the crashes below and the real-time
// signals: each gives the terminal back first. SIGIO, SIGPWR and SIGSTKFLT end a process on Linux.
const int ENDING_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGVTALRM, SIGPROF,  SIGXCPU, SIGXFSZ, SIGTRAP,
#ifdef __linux__
                              SIGIO,   SIGPWR,    SIGSTKFLT
#endif
};
const int JOB_SIGNALS[] = {SIGTSTP, SIGCONT, SIGWINCH};
const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr int CRASH_SIGNAL_COUNT = sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0];
const char STATUS_QUERY[] = "\x1b[5n"; // the terminal answers CSI 0 n once it has read all before it

int ConsoleToken = 0; // what GetStdHandle hands out
bool Started = false; // the terminal was taken over by GetStdHandle
int InputFd = -1;     // terminal the keys come from; -1 = no keyboard
struct termios SavedModes, RawModes;

// Shared with the signal handlers.
volatile sig_atomic_t Active = 0;        // our screen and modes are on the terminal
volatile sig_atomic_t Suspended = 0;     // left for a stop, to be re-entered on continue
volatile sig_atomic_t ResizePending = 0; // the terminal size changed
volatile sig_atomic_t RedrawPending = 0; // the screen content is unknown
volatile sig_atomic_t CursorHidden = 0;
volatile sig_atomic_t AwaitingReply = 0;     // a status query went out with the last frame, unanswered yet
volatile sig_atomic_t UserResized = 0;       // the terminal took a size the demo did not ask for
int SavedColumns = 0, SavedRows = 0;         // terminal size before our resize request; 0 = none sent
int RequestedColumns = 0, RequestedRows = 0; // the size we asked for
struct sigaction CrashActions[CRASH_SIGNAL_COUNT]; // what the crash signals did before us
alignas(16) char CrashStack[64 * 1024];            // the crash handler runs here, even on a stack overflow
char Title[TITLE_BYTES_MAX];                       // the title's OSC, ready to send
size_t TitleLength = 0;
char LeavingTitle[TITLE_BYTES_MAX]; // OSC of the title set before the saved one is taken back
bool TitleSent = true;
bool FramesStarted = false; // after the first frame the title travels with the next frame

uint8_t PictureChars[PICTURE_CELLS]; // what the demo last wrote
uint16_t PictureAttrs[PICTURE_CELLS];
uint8_t BoxChars[PICTURE_CELLS]; // the picture with a message box over it
uint16_t BoxAttrs[PICTURE_CELLS];
Layout CurrentLayout;
ShownScreen Shown;
char FrameBytes[FRAME_BYTES_MAX + TITLE_BYTES_MAX + sizeof STATUS_QUERY];

// Pacing: one frame per period, and none while the terminal has not read the one before.
int64_t FramePeriodNs = 0;   // 0 = frames back to back
int64_t FrameDeadlineNs = 0; // monotonic time the next frame may go out
bool Querying = false;       // a status query follows each frame; its answer comes on InputFd
bool RepliesSeen = false;    // the terminal has answered a query: it is worth waiting for
int64_t QuerySentNs = 0;

uint8_t InputBytes[256]; // keyboard bytes not decoded yet
int InputCount = 0;
bool InputWaiting = false; // the bytes may be the start of a sequence; waiting since InputWaitSince
uint32_t InputWaitSince = 0;
int Keys[KEY_QUEUE_SIZE]; // decoded console key codes, oldest first
int KeyCount = 0;

int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
int64_t monotonic_ms() {
    return monotonic_ns() / 1000000;
}
const int64_t ClockOrigin = monotonic_ms() - CLOCK_HEAD_START_MS;

// Writes everything, through interruptions and a full terminal; false when the terminal is gone.
// Safe in a signal handler.
bool write_all(const char *bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(OUTPUT, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out = {OUTPUT, POLLOUT, 0};
            poll(&out, 1, 100);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Small appenders that are safe in a signal handler.
size_t append(char *to, size_t at, const char *text) {
    size_t n = std::strlen(text);
    std::memcpy(to + at, text, n);
    return at + n;
}
size_t append_number(char *to, size_t at, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) to[at++] = digits[--count];
    return at;
}
size_t append_resize(char *to, size_t at, int columns, int rows) { // xterm window operation
    at = append(to, at, "\x1b[8;");
    at = append_number(to, at, rows);
    at = append(to, at, ";");
    at = append_number(to, at, columns);
    return append(to, at, "t");
}

// Takes the terminal: raw keys, title saved on the stack, alternate screen, our cursor and title.
void enter_terminal() {
    int saved_errno = errno;
    if (InputFd >= 0) tcsetattr(InputFd, TCSANOW, &RawModes);
    char bytes[64 + TITLE_BYTES_MAX];
    size_t n = append(bytes, 0, "\x1b[22;0t\x1b[?1049h\x1b[0m\x1b[H\x1b[2J");
    if (CursorHidden) n = append(bytes, n, "\x1b[?25l");
    std::memcpy(bytes + n, Title, TitleLength);
    write_all(bytes, n + TitleLength);
    Active = 1;
    RedrawPending = 1;
    errno = saved_errno;
}

// Safe in a signal handler.
void terminal_size(int *columns, int *rows) {
    winsize size = {};
    if (ioctl(OUTPUT, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
    } else {
        *columns = PICTURE_COLUMNS;
        *rows = PICTURE_ROWS;
    }
}

// Notes a size the terminal took: after our resize request, any size but the one before it and the
// one asked for is the user's doing, and the user's size is not undone at the end. Signal safe.
void note_terminal_size() {
    if (SavedColumns == 0) return;
    int columns, rows;
    terminal_size(&columns, &rows);
    bool start_size = columns == SavedColumns && rows == SavedRows;
    bool asked_size = columns == RequestedColumns && rows == RequestedRows;
    if (!start_size && !asked_size) UserResized = 1;
}

// Reads and drops input for a moment while an answer to our status query is due, so that it does not
// reach the shell as typed text once the modes are back. Safe in a signal handler.
void drain_reply() {
    if (!AwaitingReply || InputFd < 0) return;
    AwaitingReply = 0;
    char bytes[256];
    for (int reads = 0; reads < 10; ++reads) {
        pollfd in = {InputFd, POLLIN, 0};
        if (poll(&in, 1, REPLY_DRAIN_MS) <= 0 || !(in.revents & POLLIN)) return;
        ssize_t n = read(InputFd, bytes, sizeof bytes);
        if (n <= 0 || std::memchr(bytes, 'n', static_cast<size_t>(n))) return;
    }
}

// Gives the terminal back as it was. On the way out also the window size, unless the user has
// resized it since, and unread keys. The title is set to the shell's name before the saved one is
// taken back, so that a terminal without a title stack is left without the frame rate in its title.
void leave_terminal(bool for_good) {
    if (!Active) return;
    int saved_errno = errno;
    char bytes[96 + TITLE_BYTES_MAX];
    size_t n = append(bytes, 0, "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l");
    n = append(bytes, n, LeavingTitle);
    n = append(bytes, n, "\x1b[23;0t");
    if (for_good) note_terminal_size();
    if (for_good && SavedColumns > 0 && !UserResized) n = append_resize(bytes, n, SavedColumns, SavedRows);
    write_all(bytes, n);
    drain_reply();
    if (InputFd >= 0) {
        tcsetattr(InputFd, TCSANOW, &SavedModes);
        if (for_good) tcflush(InputFd, TCIFLUSH); // keys meant for the demo do not reach the shell
    }
    Active = 0;
    errno = saved_errno;
}

void on_ending_signal(int signal_number) {
    leave_terminal(true);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number); // delivered on return: the process ends as the signal says
}

// A crash: the terminal is given back, then the signal does what it did before us (a core dump, or a
// sanitizer's report). A fault happens again on return by itself; a sent signal is sent again.
void on_crash_signal(int signal_number, siginfo_t *info, void *) {
    leave_terminal(true);
    for (int k = 0; k < CRASH_SIGNAL_COUNT; ++k)
        if (CRASH_SIGNALS[k] == signal_number) sigaction(signal_number, &CrashActions[k], nullptr);
    if (info->si_code <= 0) raise(signal_number); // delivered on return, the signal being blocked here
}

void on_suspend(int) {
    int saved_errno = errno;
    leave_terminal(false);
    Suspended = 1;
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // stops here; on_continue runs when the process is continued
    struct sigaction action = {};
    action.sa_handler = on_suspend;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
    errno = saved_errno;
}

void on_continue(int) {
    if (Suspended) {
        Suspended = 0;
        enter_terminal();
    } else if (Active && InputFd >= 0) {
        int saved_errno = errno;
        tcsetattr(InputFd, TCSANOW, &RawModes); // a job control shell may have reset the modes
        errno = saved_errno;
    }
    ResizePending = 1;
    RedrawPending = 1;
}

void on_resize(int) {
    int saved_errno = errno;
    ResizePending = 1;
    note_terminal_size();
    errno = saved_errno;
}

void at_exit() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    leave_terminal(true);
}

// With only_over_default, a signal that is ignored (nohup) or already has a handler (a profiler's)
// keeps it.
void install(int signal_number, void (*handler)(int), bool only_over_default) {
    struct sigaction action = {}, previous = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, &previous);
    if (only_over_default && previous.sa_handler != SIG_DFL) sigaction(signal_number, &previous, nullptr);
}

void install_crash_handlers() {
    stack_t stack = {};
    stack.ss_sp = CrashStack;
    stack.ss_size = sizeof CrashStack;
    sigaltstack(&stack, nullptr);
    for (int k = 0; k < CRASH_SIGNAL_COUNT; ++k) {
        struct sigaction action = {};
        action.sa_sigaction = on_crash_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigfillset(&action.sa_mask); // nothing else runs on the way out
        sigaction(CRASH_SIGNALS[k], &action, &CrashActions[k]);
    }
}

// The ending signals, the real-time ones included (their number is known only at run time).
void add_ending_signals(sigset_t *set) {
    for (int s : ENDING_SIGNALS) sigaddset(set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(set, s);
}

// Holds off the signal handlers while the main flow writes to the terminal, so that a suspension
// or an end never cuts an escape sequence in two.
struct SignalGuard {
    sigset_t previous;
    SignalGuard() {
        sigset_t handled;
        sigemptyset(&handled);
        add_ending_signals(&handled);
        for (int s : JOB_SIGNALS) sigaddset(&handled, s);
        sigprocmask(SIG_BLOCK, &handled, &previous);
    }
    ~SignalGuard() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// The terminal hung up (its window closed, the connection dropped): nothing can be shown or read any
// more, so what can be restored is, and the demo ends. Unless the hang-up signal is ignored, it ends by
// that signal, as it would have had the signal come before the failed read or write.
[[noreturn]] void terminal_gone() {
    leave_terminal(true);
    struct sigaction hangup = {};
    sigaction(SIGHUP, nullptr, &hangup);
    if (hangup.sa_handler != SIG_IGN) {
        std::signal(SIGHUP, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGHUP);
        raise(SIGHUP);                            // pending while the frame's guard blocks it
        sigprocmask(SIG_UNBLOCK, &only, nullptr); // delivered here: the process ends
    }
    const char message[] = "hovetra: the terminal is gone.\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1); // stderr may have gone with it
    (void)written;
    std::exit(1);
}

// Whether the keyboard's terminal is the one drawn on, so that it answers our status queries there.
bool input_is_output_terminal() {
    struct stat input, output;
    return InputFd == STDIN_FILENO && fstat(InputFd, &input) == 0 && fstat(OUTPUT, &output) == 0 &&
           input.st_rdev == output.st_rdev;
}

// The title left in a terminal that cannot take its own back: the name of the user's shell, which has
// the terminal once the demo is gone (printable ASCII only, "sh" when SHELL does not name one).
void make_leaving_title() {
    const char *shell = std::getenv("SHELL");
    const char *name = shell ? std::strrchr(shell, '/') : nullptr;
    name = name ? name + 1 : shell;
    size_t n = append(LeavingTitle, 0, "\x1b]0;");
    for (int k = 0; name && k < 64 && name[k] >= 0x20 && name[k] < 0x7F; ++k) LeavingTitle[n++] = name[k];
    if (n == 4) n = append(LeavingTitle, n, "sh");
    LeavingTitle[n++] = '\x07';
    LeavingTitle[n] = 0;
}

// The frame rate from the environment; a bad value is named once and the default used.
void read_frame_rate() {
    double rate;
    if (!pacing::parse_rate(std::getenv(pacing::RATE_VARIABLE), &rate))
        std::fprintf(stderr, "hovetra: %s is frames per second from 0 to %g; showing %g.\n",
                     pacing::RATE_VARIABLE, pacing::RATE_MAX, rate);
    FramePeriodNs = pacing::period_ns(rate);
}

void start_terminal() {
    if (!isatty(OUTPUT)) {
        std::fputs("hovetra needs a terminal to draw in, and its standard output is not one.\n", stderr);
        std::exit(1);
    }
    // The locale is not looked at (a C locale inside a UTF-8 terminal still shows the picture), but a
    // terminal that says it cannot move the cursor or show colours would get pages of escape codes.
    const char *term = std::getenv("TERM");
    if (!term || term[0] == 0 || std::strcmp(term, "dumb") == 0) {
        std::fprintf(stderr, "hovetra needs a terminal with cursor movement and colours, and TERM is %s.\n",
                     term && term[0] ? "dumb" : "not set");
        std::exit(1);
    }
    Started = true;
    InputFd = isatty(STDIN_FILENO) ? STDIN_FILENO : open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (InputFd >= 0 && tcgetattr(InputFd, &SavedModes) != 0) InputFd = -1;
    RawModes = SavedModes;
    RawModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP); // Enter reads 13
    RawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN); // Ctrl-C and Ctrl-Z stay signals
    RawModes.c_cc[VMIN] = 0;                                            // reads never wait
    RawModes.c_cc[VTIME] = 0;
    Querying = InputFd >= 0 && input_is_output_terminal();
    read_frame_rate();
    make_leaving_title();
    int columns, rows;
    terminal_size(&columns, &rows);
    CurrentLayout = layout_for_terminal(columns, rows);
    forget_screen(&Shown);

    SignalGuard guard;
    for (int s : ENDING_SIGNALS) install(s, on_ending_signal, true);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, on_ending_signal, true);
    install(SIGTSTP, on_suspend, true);
    install(SIGCONT, on_continue, false);
    install(SIGWINCH, on_resize, false);
    install_crash_handlers();
    std::atexit(at_exit);
    enter_terminal();
}

// Encodes the cells against what the terminal shows and sends them, with a changed title, in one write.
void show(const uint8_t *chars, const uint16_t *attrs) {
    SignalGuard guard;
    if (!Active) return;
    if (ResizePending) {
        ResizePending = 0;
        RedrawPending = 1;
        int columns, rows;
        terminal_size(&columns, &rows);
        CurrentLayout = layout_for_terminal(columns, rows);
    }
    if (RedrawPending) {
        RedrawPending = 0;
        forget_screen(&Shown);
    }
    size_t n = encode_frame(chars, attrs, CurrentLayout, &Shown, FrameBytes, FRAME_BYTES_MAX);
    if (!TitleSent) {
        std::memcpy(FrameBytes + n, Title, TitleLength);
        n += TitleLength;
        TitleSent = true;
    }
    if (n == 0) return;
    if (Querying) {
        n = append(FrameBytes, n, STATUS_QUERY);
        AwaitingReply = 1;
        QuerySentNs = monotonic_ns();
    }
    if (!write_all(FrameBytes, n)) terminal_gone();
}

uint32_t clock_ms() {
    return static_cast<uint32_t>(monotonic_ms() - ClockOrigin);
}

// Reads what the keyboard sent and decodes all complete keys into the queue; an answer to our status
// query is taken out of the stream.
void pump_keys() {
    if (InputFd < 0) return;
    pollfd in = {InputFd, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) {
        if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) terminal_gone(); // reads would give 0 forever
        ssize_t n =
            read(InputFd, InputBytes + InputCount, sizeof InputBytes - static_cast<size_t>(InputCount));
        if (n > 0) InputCount += static_cast<int>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) terminal_gone();
    }
    while (InputCount > 0) {
        bool waited = InputWaiting && clock_ms() - InputWaitSince >= ESCAPE_WAIT_MS;
        bool full = InputCount == static_cast<int>(sizeof InputBytes);
        int codes[2], code_count = 0;
        int used = decode_key(InputBytes, InputCount, !waited && !full, codes, &code_count);
        if (used == 0) {
            if (!InputWaiting) InputWaitSince = clock_ms();
            InputWaiting = true;
            return;
        }
        InputWaiting = false;
        if (code_count == 1 && codes[0] == TERMINAL_REPLY) {
            AwaitingReply = 0;
            RepliesSeen = true;
            code_count = 0;
        }
        for (int k = 0; k < code_count && KeyCount < KEY_QUEUE_SIZE; ++k) Keys[KeyCount++] = codes[k];
        InputCount -= used;
        std::memmove(InputBytes, InputBytes + used, static_cast<size_t>(InputCount));
    }
}

int take_key(int index) {
    int key = Keys[index];
    --KeyCount;
    std::memmove(Keys + index, Keys + index + 1, static_cast<size_t>(KeyCount - index) * sizeof(int));
    return key;
}

// Milliseconds until the bytes waiting for the rest of a sequence are decoded as they are; -1 when
// nothing waits.
int64_t key_wait_left_ms() {
    if (!InputWaiting) return -1;
    int64_t left = ESCAPE_WAIT_MS - static_cast<int64_t>(clock_ms() - InputWaitSince);
    return left > 0 ? left : 0;
}

bool escape_queued() {
    for (int k = 0; k < KeyCount; ++k)
        if (Keys[k] == KEY_ESCAPE) return true;
    return false;
}

// Sleeps until the keyboard sends something, a half-read sequence is due, or a signal came.
void wait_for_keys() {
    if (InputFd < 0) return;
    int64_t left = key_wait_left_ms();
    pollfd in = {InputFd, POLLIN, 0};
    poll(&in, 1, left >= 0 ? static_cast<int>(left) : 200);
}

// Sleeps for up to ns nanoseconds, or until the keyboard's terminal sends something or a signal comes.
void wait_for_input(int64_t ns) {
    timespec wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (InputFd < 0) {
        nanosleep(&wait, nullptr);
        return;
    }
    pollfd in = {InputFd, POLLIN, 0};
    ppoll(&in, 1, &wait, nullptr);
}

// Waits until the next frame may go out: its period has come, and the terminal has answered the
// query sent after the last frame, that is, has read it. Keys that come meanwhile are queued; an
// Escape among them lets the frame go out at once, for the demo ends after it, at any frame rate.
void wait_for_turn() {
    for (;;) {
        if (escape_queued()) return;
        int64_t now = monotonic_ns();
        if (AwaitingReply && now - QuerySentNs >= REPLY_WAIT_NS) {
            AwaitingReply = 0;
            if (!RepliesSeen) Querying = false; // never answered one: this terminal does not
        }
        if (!AwaitingReply && now >= FrameDeadlineNs) return;
        int64_t wait = (AwaitingReply ? QuerySentNs + REPLY_WAIT_NS : FrameDeadlineNs) - now;
        int64_t key_wait = key_wait_left_ms();
        if (key_wait >= 0 && key_wait * 1000000 < wait) wait = key_wait * 1000000; // a lone Escape is due
        wait_for_input(wait);
        pump_keys();
    }
}

// Shows a frame of the demo in its turn, and sets the time of the next.
void present(const uint8_t *chars, const uint16_t *attrs) {
    wait_for_turn();
    show(chars, attrs);
    FrameDeadlineNs = pacing::next_deadline(FrameDeadlineNs, monotonic_ns(), FramePeriodNs);
}

} // namespace

// The console calls on the terminal; backend_choice.cpp sends them here unless the window is chosen.
namespace terminal_backend {

Handle GetStdHandle(uint32_t which) {
    if (which != STD_OUTPUT_HANDLE) return nullptr;
    if (!Started) start_terminal();
    return &ConsoleToken;
}

bool SetConsoleTitleA(const char *title) {
    SignalGuard guard;
    size_t n = append(Title, 0, "\x1b]0;");
    for (int k = 0; k < 255 && title[k] != 0; ++k)
        n += static_cast<size_t>(glyph_utf8(static_cast<uint8_t>(title[k]), Title + n));
    Title[n++] = '\x07';
    TitleLength = n;
    TitleSent = false;
    if (Active && !FramesStarted) { // start-up: nothing else is coming to carry it
        write_all(Title, TitleLength);
        TitleSent = true;
    }
    return true;
}

// A terminal window is sized from outside; it is asked to grow to the window's size where it is
// smaller (many terminals ignore the request), and is given its size back at the end.
bool SetConsoleWindowInfo(Handle console, bool absolute, const SmallRect *window) {
    if (console != &ConsoleToken || !absolute || !window) return false;
    int want_columns = window->Right - window->Left + 1, want_rows = window->Bottom - window->Top + 1;
    int columns, rows;
    terminal_size(&columns, &rows);
    if (columns >= want_columns && rows >= want_rows) return true;
    SignalGuard guard;
    if (!Active) return false;
    if (SavedColumns == 0) {
        SavedColumns = columns;
        SavedRows = rows;
    }
    RequestedColumns = columns > want_columns ? columns : want_columns;
    RequestedRows = rows > want_rows ? rows : want_rows;
    char bytes[32];
    size_t n = append_resize(bytes, 0, RequestedColumns, RequestedRows);
    write_all(bytes, n);
    return true;
}

// The picture is always 80 x 50 cells, laid out in whatever the terminal has.
bool SetConsoleScreenBufferSize(Handle console, Coord size) {
    return console == &ConsoleToken && size.X == PICTURE_COLUMNS && size.Y == PICTURE_ROWS;
}

bool SetConsoleCursorInfo(Handle console, const CursorInfo *cursor) {
    if (console != &ConsoleToken || !cursor) return false;
    SignalGuard guard;
    CursorHidden = cursor->bVisible ? 0 : 1;
    if (Active) write_all(cursor->bVisible ? "\x1b[?25h" : "\x1b[?25l", 6);
    return true;
}

// The glyphs are translated from code page 850 and the keys back to it, whatever the terminal uses.
bool SetConsoleOutputCP(unsigned codepage) {
    return codepage == 850;
}
bool SetConsoleCP(unsigned codepage) {
    return codepage == 850;
}

bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    uint32_t offset = 0, n = console == &ConsoleToken ? clip_write(start.X, start.Y, length, &offset) : 0;
    std::memcpy(PictureChars + offset, chars, n);
    if (written) *written = n;
    return console == &ConsoleToken;
}

// The characters are held back until their attributes come, then the frame goes out in its turn:
// after the terminal has read the last one, and a frame period after it (60 a second unless
// HOVETRA_FPS says otherwise; 0 = back to back).
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    uint32_t offset = 0, n = console == &ConsoleToken ? clip_write(start.X, start.Y, length, &offset) : 0;
    std::memcpy(PictureAttrs + offset, attrs, n * sizeof(uint16_t));
    if (written) *written = n;
    if (console != &ConsoleToken) return false;
    FramesStarted = true;
    present(PictureChars, PictureAttrs);
    return true;
}

} // namespace terminal_backend

// Monotonic milliseconds, counted from a minute before the program started: the demo keeps time
// stamps as floats, exact to the millisecond only this close to the origin, and its first frame-rate
// period still spans more than a second, as on a machine up for a while. The window shares it.
uint32_t timeGetTime() {
    return clock_ms();
}

namespace terminal_backend {

int _kbhit() {
    pump_keys();
    return KeyCount > 0 ? 1 : 0;
}

int _getch() {
    pump_keys();
    while (KeyCount == 0) {
        if (InputFd < 0) return 0; // no keyboard to wait for
        wait_for_keys();
        pump_keys();
    }
    return take_key(0);
}

// Drawn on the picture; Enter, Space or Escape close it and the picture comes back. Keys typed
// before the box appeared stay queued for the demo.
int MessageBoxA(void *, const char *text, const char *caption, unsigned) {
    if (!Active) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return 1;
    }
    std::memcpy(BoxChars, PictureChars, sizeof BoxChars);
    std::memcpy(BoxAttrs, PictureAttrs, sizeof BoxAttrs);
    draw_message_box(BoxChars, BoxAttrs, text, caption);
    pump_keys();
    int earlier_keys = KeyCount;
    show(BoxChars, BoxAttrs);
    bool closed = InputFd < 0; // without a keyboard the box cannot be answered
    while (!closed) {
        wait_for_keys();
        pump_keys();
        while (!closed && KeyCount > earlier_keys) {
            int key = take_key(earlier_keys);
            closed = key == KEY_ENTER || key == ' ' || key == KEY_ESCAPE;
        }
        if (ResizePending || RedrawPending) show(BoxChars, BoxAttrs);
        if (InputFd < 0) closed = true;
    }
    show(PictureChars, PictureAttrs);
    return 1; // IDOK
}

} // namespace terminal_backend
} // namespace platform
