// The listener: options, the listening socket, accepting with the caps, telnet and the waiting screen,
// and a showing forked every SHOWING_INTERVAL_S at most while viewers wait.
#include "platform/audio/audio.h"
#include "platform/serve/serve.h"
#include "platform/serve/showing.h"
#include "platform/serve/viewers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::serve {

// Set only by the SIGINT and SIGTERM handler and read at the top of each turn of the loop in
// run_server; volatile sig_atomic_t makes the handler's write visible there.
volatile sig_atomic_t StopRequested = 0;

namespace {

// Caps the connections taken in one turn so a burst cannot delay serving the waiting viewers; the
// rest stay in the listen backlog for the next turn.
constexpr int ACCEPTS_PER_TURN = 64;
constexpr int LISTEN_BACKLOG = 1024;
constexpr int64_t RAW_CLIENT_WAIT_NS = 1000000000LL; // no telnet answer this long: a raw client
constexpr int64_t SECOND_NS = 1000000000LL;
constexpr int64_t STOP_WAIT_NS = 800000000LL; // showings get this long to restore their viewers
// Poll timeout of the main loop; the countdown still redraws only when its whole second changes.
constexpr int TURN_MS = 100;                  // the countdown and the time limits are checked this often

// Set by take_serve, even when its address is refused; check_options compares it with
// ServerOptionSeen.
bool Serving = false;
bool ServerOptionSeen = false;
// Kept when --serve gives only a port; parse_address overwrites it only when the value has a
// colon.
char Host[64] = "127.0.0.1";
int Port = 0;
double Fps = DEFAULT_FPS;

int ListenFd = -1;
// Read end [0] stays with the listener; each showing child writes to [1] (as DepartureFd) pairs of
// int32 slot index and generation.
int DeparturePipe[2] = {-1, -1};
// Each accepted viewer takes the next number, so a late departure report for a slot that has since
// been reused is ignored by read_departures.
uint32_t NextGeneration = 1;
int64_t LastShowingNs = 0; // when the last showing started; 0 = none yet
int ShowingCount = 0;
bool AcceptBlocked = false; // the last accept failed for want of descriptors
// Room for every viewer slot plus the listener and the departure pipe.
pollfd Polls[VIEWERS_LIMIT + 2];

// Accepts only text that is wholly a decimal number in [low, high]: "" (end == text), "60x"
// (trailing byte) and out-of-range values (errno ERANGE) are refused, and *value is left
// unchanged. strtol skips leading whitespace, so " 5" passes.
bool parse_count(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || n < low || n > high) return false;
    *value = n;
    return true;
}

// [HOST:]PORT, HOST a numeric IPv4 address.
bool parse_address(const char *text) {
    const char *colon = std::strrchr(text, ':');
    const char *port = colon ? colon + 1 : text;
    if (colon) {
        size_t n = static_cast<size_t>(colon - text);
        // An empty host (":23") is refused, as is one too long for Host with its terminator.
        if (n == 0 || n >= sizeof Host) return false;
        std::memcpy(Host, text, n);
        Host[n] = 0;
        in_addr address;
        if (inet_pton(AF_INET, Host, &address) != 1) return false;
    }
    long value;
    // Port 0 is refused, so the server never binds an arbitrary port.
    if (!parse_count(port, 1, 65535, &value)) return false;
    Port = static_cast<int>(value);
    return true;
}

void on_stop_signal(int) {
    StopRequested = 1;
}

// As many descriptors as the system lets this process have: one per viewer, and then some.
void raise_descriptor_limit() {
    rlimit limit;
    // Raises only the soft limit, and only up to the hard one; a failure is ignored and the old
    // limit stays.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void install_signals() {
    struct sigaction action = {};
    action.sa_handler = on_stop_signal; // no SA_RESTART: a waiting poll returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write to a viewer that has gone then fails with EPIPE instead of killing the server.
    std::signal(SIGPIPE, SIG_IGN);
}

void bind_listener() {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    inet_pton(AF_INET, Host, &address.sin_addr);
    // Non-blocking, so the accept loop ends with an error instead of waiting once the queue is
    // empty.
    ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    // SO_REUSEADDR lets a restarted server bind while connections from the last run are still in
    // TIME_WAIT.
    if (ListenFd >= 0) setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ListenFd < 0 || bind(ListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(ListenFd, LISTEN_BACKLOG) != 0) {
        std::fprintf(stderr, "hovetra: cannot listen on %s:%d: %s\n", Host, Port, std::strerror(errno));
        std::exit(1);
    }
}

// Sends one line without blocking and ignores whether it went out, then closes and logs.
void refuse(int fd, const char *address, const char *why) {
    char message[160];
    int n = std::snprintf(message, sizeof message, "hovetra: %s, sorry.\r\n", why);
    ssize_t sent = send(fd, message, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    close(fd);
    log_line("refused %s: %s", address, why);
}

// Returns nullptr when every slot is taken, counting slots that are held for showings.
Viewer *free_slot() {
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Free) return &v;
    return nullptr;
}

void accept_viewers() {
    for (int k = 0; k < ACCEPTS_PER_TURN; ++k) {
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        int fd =
            accept4(ListenFd, reinterpret_cast<sockaddr *>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Any other failure, such as EAGAIN on an empty queue, clears AcceptBlocked. While it is
        // set, the next poll asks nothing of the listener, but accept is still tried every turn.
        if (fd < 0) {
            // Out of descriptors: the listener rests a turn instead of waking for the same connection.
            AcceptBlocked = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            return;
        }
        char host[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        int port = ntohs(from.sin_port);
        char address[64];
        std::snprintf(address, sizeof address, "%s:%d", host, port);
        Viewer *v = free_slot();
        // The total cap counts viewers in showings too, and it is checked before the per-address
        // cap.
        if (viewers_in_use() >= MaxViewers || !v) {
            refuse(fd, address, "the server has its most viewers");
            continue;
        }
        if (viewers_from(host) >= MaxPerAddress) {
            refuse(fd, address, "too many viewers from this address");
            continue;
        }
        int size = SOCKET_SEND_BUFFER, on = 1;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // TCP_NODELAY sends small frame updates at once instead of holding them to coalesce.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        open_viewer(v, fd, host, port, NextGeneration++);
        // Sends whatever open_viewer queued right away instead of waiting for the next turn.
        flush(v);
        log_line("connect %s (%d viewers)", v->address, viewers_in_use());
    }
}

// Frees the slots a showing reported as left.
void read_departures() {
    int32_t report[2];
    for (;;) {
        ssize_t n = read(DeparturePipe[0], report, sizeof report);
        // A short read or EAGAIN ends the drain; an 8-byte pipe write is atomic, so reports are
        // never split.
        if (n != sizeof report) return;
        if (report[0] < 0 || report[0] >= VIEWERS_LIMIT) continue;
        Viewer &v = Viewers[report[0]];
        // Only a slot still in a showing with the same generation is freed, so reports about an
        // earlier occupant change nothing.
        if (v.slot == Slot::Showing && v.generation == static_cast<uint32_t>(report[1])) v.slot = Slot::Free;
    }
}

// A showing that ended takes its remaining viewers with it (it closed them, or it crashed).
void reap_showings() {
    int status;
    pid_t pid;
    // WNOHANG collects every finished child without blocking. Departures are read first, so left
    // counts only viewers the showing never reported.
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        read_departures();
        int left = 0;
        for (Viewer &v : Viewers)
            if (v.slot == Slot::Showing && v.showing_pid == pid) {
                v.slot = Slot::Free;
                ++left;
            }
        if (WIFSIGNALED(status))
            log_line("showing (pid %d) ended by signal %d, %d viewers with it", pid, WTERMSIG(status), left);
        else
            log_line("showing (pid %d) ended", pid);
    }
}

int64_t next_showing_ns() {
    // With 0 a showing is due at once; after one starts at T, the next is due at T + 10 s.
    return LastShowingNs == 0 ? 0 : LastShowingNs + SHOWING_INTERVAL_S * SECOND_NS;
}

// The waiting screen: a few centred lines with the seconds to the next showing.
void draw_waiting_screen(Viewer *v, int64_t now) {
    int64_t left_ns = next_showing_ns() - now;
    // Rounds up: 9.2 s left shows 10, and at or past due shows 0. Because of the early return
    // below, a viewer's screen is redrawn only when this number changes.
    int seconds = left_ns > 0 ? static_cast<int>((left_ns + SECOND_NS - 1) / SECOND_NS) : 0;
    if (seconds == v->waiting_seconds_shown) return;
    v->waiting_seconds_shown = seconds;
    int columns = v->layout.columns, rows = v->layout.rows;
    char line[3][64];
    std::snprintf(line[0], sizeof line[0], "hovetra");
    std::snprintf(line[1], sizeof line[1], "the next showing starts in %2d s", seconds);
    std::snprintf(line[2], sizeof line[2], "Escape or q leaves");
    char bytes[512];
    // Begins synchronized output, resets attributes and clears the terminal before drawing.
    int n = std::snprintf(bytes, sizeof bytes, "\x1b[?2026h\x1b[0m\x1b[2J");
    for (int k = 0; k < 3; ++k) {
        int length = static_cast<int>(std::strlen(line[k]));
        // CSI coordinates start at 1. On 80 x 24, "hovetra" (7 columns) lands at column (80 - 7) /
        // 2 + 1 = 37, row 12, and the 31-column countdown at column 25, row 13. Tiny terminals
        // clamp to 1.
        int x = (columns - length) / 2 + 1, y = rows / 2 - 1 + k + 1;
        n += std::snprintf(bytes + n, sizeof bytes - static_cast<size_t>(n), "\x1b[%d;%dH\x1b[%sm%s",
                           y < 1 ? 1 : y, x < 1 ? 1 : x, k == 0 ? "1;97" : "0;37", line[k]);
    }
    n += std::snprintf(bytes + n, sizeof bytes - static_cast<size_t>(n), "\x1b[0m\x1b[?2026l");
    queue(v, bytes, static_cast<size_t>(n));
}

// Input, output, the keys that leave, the time limits and the countdown of every viewer here.
void serve_viewers(int64_t now) {
    for (Viewer &v : Viewers) {
        // Showing viewers are skipped because their sockets live in the showing processes.
        if (v.slot != Slot::Waiting && v.slot != Slot::Closing) continue;
        bool alive = take_input(&v, now);
        if (!alive) {
            v.why = "left";
            close_viewer(&v, now);
            continue;
        }
        decode_keys(&v, now);
        if (v.slot == Slot::Waiting && v.quit) start_closing(&v, "quit while waiting");
        if (v.slot == Slot::Waiting) draw_waiting_screen(&v, now);
        if (!flush(&v)) {
            v.why = "left";
            close_viewer(&v, now);
            continue;
        }
        // True when the output buffer is empty; the stall limit applies only while output is still
        // pending.
        bool sent = v.out_start == v.out_end;
        if (v.slot == Slot::Closing && closing_done(v, now))
            close_viewer(&v, now);
        else if (v.slot == Slot::Waiting && !sent && now - v.progress_ns >= STALL_LIMIT_NS) {
            v.why = "no progress for 30 s";
            close_viewer(&v, now);
        }
    }
}

// A viewer is ready for a showing once its client answered the telnet requests, or sent nothing of
// telnet for a while (a raw client); the window size may still come during the showing.
bool ready(const Viewer &v, int64_t now) {
    // Three ways to be ready: telnet answered, no telnet byte within RAW_CLIENT_WAIT_NS, or
    // NEGOTIATION_WAIT_NS passed regardless.
    return telnet::negotiation_done(v.negotiation) ||
           (!v.negotiation.telnet_seen && now - v.connected_ns >= RAW_CLIENT_WAIT_NS) ||
           now - v.connected_ns >= NEGOTIATION_WAIT_NS;
}

void start_showing_when_due(int (*showing)(), int64_t now, int *result, bool *in_showing) {
    if (now < next_showing_ns()) return;
    int waiting = 0;
    bool all_ready = true;
    int64_t oldest = now;
    for (const Viewer &v : Viewers)
        if (v.slot == Slot::Waiting) {
            ++waiting;
            all_ready = all_ready && ready(v, now);
            if (v.connected_ns < oldest) oldest = v.connected_ns;
        }
    // Waits for unready viewers only while the oldest waiting viewer has been connected under a
    // second. For example, one viewer connected 1.5 s ago lets the showing start with a newcomer
    // still negotiating.
    if (waiting == 0 || (!all_ready && now - oldest < SECOND_NS)) return;
    pid_t pid = fork();
    // LastShowingNs is not updated, so the fork is tried again next turn.
    if (pid < 0) {
        log_line("cannot start a showing: %s", std::strerror(errno));
        return;
    }
    // Set before the split, so both the child and the listener count this start.
    LastShowingNs = now;
    ++ShowingCount;
    // The child keeps only its viewers' sockets and the pipe's write end. It runs the demo and
    // then returns through run_server with showing's result instead of looping.
    if (pid == 0) {
        close(ListenFd);
        close(DeparturePipe[0]);
        DepartureFd = DeparturePipe[1];
        for (Viewer &v : Viewers) {
            if (v.slot == Slot::Waiting) {
                v.slot = Slot::Showing;
            } else if (v.slot == Slot::Closing) {
                close(v.fd); // the listener finishes these
                v.slot = Slot::Free;
            } else {
                v.slot = Slot::Free; // other showings' viewers: their sockets are not here
            }
        }
        start_showing(Fps);
        *result = showing();
        *in_showing = true;
        return;
    }
    // The listener drops its copies of the sockets, which the child now holds, and keeps each slot
    // as Showing under this pid until a departure report or the reap frees it.
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Waiting) {
            close(v.fd);
            v.fd = -1;
            v.slot = Slot::Showing;
            v.showing_pid = pid;
        }
    log_line("showing %d (pid %d) starts for %d viewers", ShowingCount, pid, waiting);
}

// SIGINT or SIGTERM: the showings are told to restore their viewers, the waiting viewers get their
// terminals back here, and the server ends with 0 once the showings have (or after STOP_WAIT_NS).
[[noreturn]] void stop_server() {
    log_line("stopping");
    // Closed first so no viewer is accepted while stopping.
    close(ListenFd);
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Showing && v.showing_pid > 0) kill(v.showing_pid, SIGTERM);
    int64_t start = monotonic_ns();
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Waiting || v.slot == Slot::Closing) {
            start_closing(&v, "server stopping");
            flush(&v);
            close_viewer(&v, start);
        }
    // Checks every 10 ms whether children remain, and stops early once waitpid reports none
    // (ECHILD).
    while (monotonic_ns() - start < STOP_WAIT_NS) {
        int status;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 0 && errno == ECHILD) break;
        if (pid == 0) {
            timespec pause = {0, 10000000};
            nanosleep(&pause, nullptr);
        }
    }
    // Sends SIGKILL to every pid still recorded in a Showing slot, since the wait loop does not
    // update the slots.
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Showing && v.showing_pid > 0) kill(v.showing_pid, SIGKILL);
    std::exit(0);
}

// A server option's count from 1 to high; the option is remembered, since it needs --serve.
bool take_server_count(const char *value, long high, long *n) {
    // Recorded even when the value is refused, so check_options still reports the missing --serve.
    ServerOptionSeen = true;
    return parse_count(value, 1, high, n);
}

} // namespace

bool serving() {
    return Serving;
}

bool take_serve(const char *value) {
    Serving = true;
    return parse_address(value);
}

bool take_serve_fps(const char *value) {
    long n;
    if (!take_server_count(value, 60, &n)) return false;
    Fps = static_cast<double>(n);
    return true;
}

bool take_max_viewers(const char *value) {
    long n;
    if (!take_server_count(value, VIEWERS_LIMIT, &n)) return false;
    MaxViewers = static_cast<int>(n);
    return true;
}

bool take_max_per_address(const char *value) {
    long n;
    if (!take_server_count(value, VIEWERS_LIMIT, &n)) return false;
    MaxPerAddress = static_cast<int>(n);
    return true;
}

// Checked after all options, so --serve may come before or after the other server options.
bool check_options() {
    if (ServerOptionSeen && !Serving) {
        std::fprintf(stderr, "hovetra: --serve-fps, --max-viewers and --max-per-address go with --serve\n");
        return false;
    }
    return true;
}

int run_server(void (*prepare)(), int (*showing)(), const char *music_file, const float *scene_time) {
    // Signals are installed first, and the descriptor limit is raised before the listener and
    // viewers need descriptors.
    install_signals();
    raise_descriptor_limit();
    bind_listener();
    if (pipe2(DeparturePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "hovetra: cannot make a pipe: %s\n", std::strerror(errno));
        return 1;
    }
    for (Viewer &v : Viewers) {
        v.slot = Slot::Free;
        v.fd = -1;
    }
    // Run once before any fork, so every showing inherits the prepared pipeline and music.
    prepare();
    prepare_music(music_file, scene_time);
    log_line("listening on %s:%d (at most %d viewers, %d per address, %g frames a second)", Host, Port,
             MaxViewers, MaxPerAddress, Fps);
    for (;;) {
        if (StopRequested) stop_server();
        int count = 0;
        // Asks nothing of the listener for one turn after an accept ran out of descriptors; the
        // flag resets at once.
        Polls[count++] = {ListenFd, static_cast<short>(AcceptBlocked ? 0 : POLLIN), 0};
        AcceptBlocked = false;
        Polls[count++] = {DeparturePipe[0], POLLIN, 0};
        for (Viewer &v : Viewers)
            if (v.slot == Slot::Waiting || v.slot == Slot::Closing)
                Polls[count++] = {v.fd, static_cast<short>(POLLIN | (v.out_end > v.out_start ? POLLOUT : 0)),
                                  0};
        // The result is not examined: departures, children, accepts and viewers are all checked
        // every turn, whether poll woke for them or timed out.
        poll(Polls, static_cast<nfds_t>(count), TURN_MS);
        int64_t now = monotonic_ns();
        read_departures();
        reap_showings();
        accept_viewers();
        // Refreshed after accepting so the viewer deadlines use the current time.
        now = monotonic_ns();
        serve_viewers(now);
        int result = 0;
        bool in_showing = false;
        start_showing_when_due(showing, now, &result, &in_showing);
        // Only in a showing's child, which hands the demo's result back to the caller.
        if (in_showing) return result;
    }
}

} // namespace platform::serve
