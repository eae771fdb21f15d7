// Load for hovetra --serve: N simulated viewers on the loopback that negotiate a window size, answer
// the status queries as a terminal does and count the frames; M more that never read; or a churn of
// connections opened and closed. Prints the frame rates, the failures and the server's CPU and memory.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Upper bounds for the command-line values; parse ends the program with status 2 for anything
// outside them.
constexpr int VIEWERS_MAX = 1000, SECONDS_MAX = 300, CHURN_MAX = 100000;
// Only the first deadline uses this margin: once every viewer streams, main moves the deadline to
// that moment plus the window plus 0.5 s. With --seconds 10, a run where some viewer never sees a
// frame gives up after 35 s.
constexpr double EXTRA_WAIT_S = 25.0; // beyond the measured seconds: showings start every 10 s
// Matched byte by byte in take; the length 4 is wired into take through the carry count.
const char QUERY[] = "\x1b[5n";
// Sent back once for each query matched, always as exactly 4 bytes.
const char REPLY[] = "\x1b[0n";

// Goes to stdout for --help and to stderr, with exit status 2, for any malformed command line.
const char USAGE[] = R"(usage: serve_load --port P --pid SERVER_PID [options]

Connects simulated viewers to hovetra --serve on 127.0.0.1 (loopback only) and measures it.
  --viewers N     viewers that answer status queries like a terminal (default 20, at most 1000)
  --stuck M       viewers that negotiate and then never read (default 0)
  --seconds S     seconds measured from the moment every viewer has its first frame (default 10)
  --churn N       instead: open and close N connections as fast as possible, then compare the
                  server's open descriptors with the count before
  --min-fps F     exit 1 unless every viewer reached F frames a second and none failed
Viewers come from 127.0.1.1, 127.0.1.2, ... eight to an address, as the server's default per-address cap
allows.
)";

// One per reading or stuck viewer, at the index that epoll's data carries, so the event loop
// reaches it without a search.
struct Viewer {
    int fd = -1;
    // Stuck viewers are never registered with epoll; failed ones never connected; closed is set on
    // end of stream or a read error other than EAGAIN or EINTR.
    bool stuck = false, failed = false, closed = false;
    double first_frame = 0; // seconds since the start; 0 = none yet
    // frames counts every query seen; frames_in_window counts only those read within the measured
    // seconds after first_frame, and only it feeds the reported rates.
    long frames_in_window = 0, frames = 0;
    // Stays between 0 and 3 between reads, so a query split across two reads still counts once.
    int carry = 0;     // bytes of a query split across reads
    char tail[4] = {}; // the last bytes of the previous read
    // Zero outside telnet commands; any other value makes take hand bytes to telnet_byte instead
    // of matching queries.
    int telnet_state = 0;
    // Reset by every new command after IAC; sub_send records that option 24's subnegotiation asked
    // for a reply (byte 1).
    uint8_t sub_option = 0;
    bool sub_send = false;
};

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Accepts only a whole decimal string: an empty string, trailing characters or a value outside
// [low, high] exit with status 2. For --port, "80x" fails because end stops at 'x'.
long parse(const char *text, long low, long high, const char *name) {
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < low || n > high) {
        std::fprintf(stderr, "serve_load: %s takes %ld to %ld\n", name, low, high);
        std::exit(2);
    }
    return n;
}

// Binds a source address per group of eight indices before connecting, so connect blocks but later
// reads do not; returns -1 with the socket closed on any failure.
int connect_viewer(int port, int index) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000100u + 1u + static_cast<uint32_t>(index / 8)); // 127.0.1.x
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    // Replies are small and must leave at once, so Nagle's delay is turned off.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// A single send whose result is discarded; MSG_NOSIGNAL makes writing to a closed peer return an
// error rather than raise SIGPIPE.
void send_bytes(int fd, const void *bytes, size_t count) {
    ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
    (void)n;
}

// Answers the server's telnet requests as a terminal client would: an 80 x 50 window, type xterm.
void telnet_byte(Viewer *v, uint8_t b) {
    // A byte-at-a-time state machine kept in the viewer, so commands split across reads resume
    // where they stopped.
    enum { DATA, IAC, OPTION_DO, OPTION_WILL, OPTION_OTHER, SUB, SUB_IAC };
    switch (v->telnet_state) {
    case DATA:
        if (b == 255) v->telnet_state = IAC;
        return;
    case IAC:
        // DO (253) and WILL (251) wait for an option byte, 250 opens a subnegotiation, 252 to 255
        // swallow one more byte, and any lower byte is a complete two-byte command.
        v->telnet_state = b == 253   ? OPTION_DO
                          : b == 251 ? OPTION_WILL
                          : b == 250 ? SUB
                          : b >= 252 ? OPTION_OTHER
                                     : DATA;
        v->sub_option = 0;
        v->sub_send = false;
        return;
    // Agrees to every option the server asks for; for option 31 it follows at once with the size
    // as two 16-bit big-endian values, 80 then 50.
    case OPTION_DO: {
        v->telnet_state = DATA;
        uint8_t will[3] = {255, 251, b};
        send_bytes(v->fd, will, 3);
        if (b == 31) {
            const uint8_t size[9] = {255, 250, 31, 0, 80, 0, 50, 255, 240};
            send_bytes(v->fd, size, sizeof size);
        }
        return;
    }
    // Consents to every option the server offers.
    case OPTION_WILL: {
        v->telnet_state = DATA;
        uint8_t agree[3] = {255, 253, b};
        send_bytes(v->fd, agree, 3);
        return;
    }
    case OPTION_OTHER:
        v->telnet_state = DATA;
        return;
    // The first byte names the option; for option 24 a later byte 1 is a request to send the type.
    case SUB:
        if (b == 255)
            v->telnet_state = SUB_IAC;
        else if (v->sub_option == 0)
            v->sub_option = b;
        else if (v->sub_option == 24 && b == 1)
            v->sub_send = true;
        return;
    // IAC then 240 ends the subnegotiation; any other byte after IAC returns to SUB. Option 24's
    // answer starts with 0 before the name.
    case SUB_IAC:
        v->telnet_state = b == 240 ? DATA : SUB;
        if (b == 240 && v->sub_option == 24 && v->sub_send) {
            const uint8_t type[] = {255, 250, 24, 0, 'x', 't', 'e', 'r', 'm', 255, 240};
            send_bytes(v->fd, type, sizeof type);
        }
        return;
    }
}

// Counts the status queries in what came (one ends each frame) and answers them.
void take(Viewer *v, const char *bytes, size_t n, double t, double window) {
    int queries = 0;
    for (size_t k = 0; k < n; ++k) {
        uint8_t b = static_cast<uint8_t>(bytes[k]);
        // A query byte inside a telnet command is never counted, because the telnet parser sees it
        // first.
        if (v->telnet_state != 0 || b == 255) {
            telnet_byte(v, b);
            continue;
        }
        if (b == static_cast<uint8_t>(QUERY[v->carry])) {
            if (++v->carry == 4) {
                ++queries;
                v->carry = 0;
            }
        } else {
            // A mismatch restarts the match, keeping one matched byte when the mismatching byte is
            // ESC, QUERY's first byte.
            v->carry = b == 0x1b ? 1 : 0;
        }
    }
    // All queries of one read share the time t, so the first of them fixes first_frame and they
    // all fall on the same side of the window's end.
    if (queries == 0) return;
    for (int q = 0; q < queries; ++q) send_bytes(v->fd, REPLY, 4);
    if (v->first_frame == 0) v->first_frame = t;
    v->frames += queries;
    // With window 10 and first_frame 3.2, queries read up to 13.2 s count toward the rate; later
    // ones only toward frames.
    if (t - v->first_frame <= window) v->frames_in_window += queries;
}

// The server and its showings: pids whose parent is the server.
std::vector<int> process_tree(int pid) {
    // Only the server and its direct children; grandchildren are not followed.
    std::vector<int> pids = {pid};
    DIR *proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent *e = readdir(proc)) {
        int child = std::atoi(e->d_name);
        // Non-numeric entries of /proc give atoi 0 and are skipped; processes that exit mid-scan
        // fail to open and are skipped too.
        if (child <= 0) continue;
        std::string path = "/proc/" + std::to_string(child) + "/stat";
        FILE *f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        char line[1024];
        size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = 0;
        // The name in parentheses may hold spaces or brackets, so parsing starts after the last
        // ')'; after + 2 skips ") " and %*c the state letter, leaving the parent pid.
        const char *after = std::strrchr(line, ')');
        int parent = 0;
        if (after && std::sscanf(after + 2, "%*c %d", &parent) == 1 && parent == pid) pids.push_back(child);
    }
    closedir(proc);
    return pids;
}

// CPU seconds (user and system) of one process.
double cpu_seconds(int pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // The same parse as process_tree: after the state, five %d and five %u fields are skipped to
    // reach utime and stime, in clock ticks.
    const char *after = std::strrchr(line, ')');
    unsigned long user = 0, system = 0;
    if (!after ||
        std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    // Ticks divided by _SC_CLK_TCK give seconds; an unreadable file yields 0, so a process that
    // exits simply drops out of the sum.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/smaps_rollup in kB ("Rss:", "Pss:").
long rollup_kb(int pid, const char *field) {
    std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    size_t length = std::strlen(field);
    // The last matching line wins; atol skips the spaces after the field name. A missing file or
    // field yields 0.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0) kb = std::atol(line + length);
    std::fclose(f);
    return kb;
}

int descriptors(int pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(path.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// Sums over the server tree at one moment; a process counts even if its files could not be read.
struct Usage {
    double cpu = 0; // seconds, the tree's live processes
    long rss_kb = 0, pss_kb = 0;
    int processes = 0;
};
Usage usage(int pid) {
    Usage u;
    for (int p : process_tree(pid)) {
        u.cpu += cpu_seconds(p);
        u.rss_kb += rollup_kb(p, "Rss:");
        u.pss_kb += rollup_kb(p, "Pss:");
        ++u.processes;
    }
    return u;
}

// Opens and closes count connections back to back, cycling over 800 indices, so 100 source
// addresses.
int churn(int port, int pid, long count) {
    int before = descriptors(pid);
    double start = now_s();
    long failures = 0;
    for (long k = 0; k < count; ++k) {
        int fd = connect_viewer(port, static_cast<int>(k % 800));
        if (fd < 0) {
            ++failures;
            continue;
        }
        close(fd);
    }
    double took = now_s() - start;
    int after = -1;
    // Polls every 100 ms; if the count never returns, after holds the last reading.
    for (int wait = 0; wait < 60; ++wait) { // the server closes them within its turn; give it 6 s
        timespec pause = {0, 100000000};
        nanosleep(&pause, nullptr);
        after = descriptors(pid);
        if (after == before) break;
    }
    // Signal 0 only tests that the process still exists.
    bool alive = kill(pid, 0) == 0;
    std::printf("serve_load: %ld connections opened and closed in %.2f s, %ld failed to connect\n", count,
                took, failures);
    std::printf("server descriptors: %d before, %d after; server %s\n", before, after,
                alive ? "alive" : "GONE");
    // Success needs the server alive and its descriptor count back to exactly the value before.
    return alive && after == before ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    long port = 0, pid = 0, viewers = 20, stuck = 0, seconds = 10, churn_count = 0;
    double min_fps = -1;
    // Every option but --help takes the next argument as its value, so a trailing option without
    // one prints the usage.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fputs(USAGE, stderr);
            return 2;
        }
        const char *value = argv[++i];
        if (a == "--port")
            port = parse(value, 1, 65535, "--port");
        else if (a == "--pid")
            pid = parse(value, 1, 1L << 30, "--pid");
        else if (a == "--viewers")
            viewers = parse(value, 0, VIEWERS_MAX, "--viewers");
        else if (a == "--stuck")
            stuck = parse(value, 0, VIEWERS_MAX, "--stuck");
        else if (a == "--seconds")
            seconds = parse(value, 1, SECONDS_MAX, "--seconds");
        else if (a == "--churn")
            churn_count = parse(value, 1, CHURN_MAX, "--churn");
        else if (a == "--min-fps")
            min_fps = static_cast<double>(parse(value, 0, 1000, "--min-fps"));
        else {
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    // Port and pid have no defaults; both are required even for --churn.
    if (port == 0 || pid == 0) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (churn_count > 0) return churn(static_cast<int>(port), static_cast<int>(pid), churn_count);

    // Reading viewers take indices 0 to viewers - 1, stuck ones the rest, so stuck viewers get the
    // source addresses after theirs.
    std::vector<Viewer> all(static_cast<size_t>(viewers + stuck));
    int poll_fd = epoll_create1(EPOLL_CLOEXEC);
    double start = now_s();
    long failures = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        Viewer &v = all[k];
        v.stuck = static_cast<long>(k) >= viewers;
        v.fd = connect_viewer(static_cast<int>(port), static_cast<int>(k));
        if (v.fd < 0) {
            v.failed = true;
            ++failures;
            continue;
        }
        if (v.stuck) { // a window size, then silence: the server's bytes pile up unread
            // Offers option 31 and sends the 80 x 50 size unprompted, since it will never read the
            // server's requests.
            const uint8_t hello[] = {255, 251, 31, 255, 250, 31, 0, 80, 0, 50, 255, 240};
            send_bytes(v.fd, hello, sizeof hello);
            continue;
        }
        epoll_event e = {};
        // EPOLLRDHUP also wakes the loop when the server closes; data.u64 is the viewer's index in
        // all.
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.u64 = k;
        epoll_ctl(poll_fd, EPOLL_CTL_ADD, v.fd, &e);
    }
    std::printf("serve_load: %ld viewers and %ld that never read, %ld s measured, on 127.0.0.1:%ld\n",
                viewers, stuck, seconds, port);
    std::fflush(stdout);
    // all_streaming stays 0 until every viewer has its first frame; end is the outer limit until
    // then.
    double window = static_cast<double>(seconds), all_streaming = 0, end = start + window + EXTRA_WAIT_S;
    Usage first_usage, peak;
    double first_usage_at = 0;
    double next_sample = start + 1;
    std::vector<char> bytes(1 << 16);
    epoll_event events[256];
    for (;;) {
        double t = now_s();
        if (t >= end) break;
        // A 50 ms timeout keeps the deadline and the once-a-second sampling checked when no bytes
        // arrive.
        int n = epoll_wait(poll_fd, events, 256, 50);
        t = now_s();
        for (int k = 0; k < n; ++k) {
            Viewer &v = all[events[k].data.u64];
            // At most eight 64 KiB reads per ready viewer per pass, so one busy connection cannot
            // hold up the rest; level-triggered epoll reports what remains on the next pass.
            for (int reads = 0; reads < 8; ++reads) {
                ssize_t got = recv(v.fd, bytes.data(), bytes.size(), 0);
                if (got > 0) {
                    take(&v, bytes.data(), static_cast<size_t>(got), t - start, window);
                    continue;
                }
                // EAGAIN or EINTR only end this pass; end of stream or another error deregisters
                // the viewer, whose descriptor stays open until the end.
                if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    v.closed = true;
                    epoll_ctl(poll_fd, EPOLL_CTL_DEL, v.fd, nullptr);
                }
                break;
            }
        }
        if (all_streaming == 0) {
            bool every = true;
            for (const Viewer &v : all)
                every = every && (v.stuck || v.failed || v.closed || v.first_frame > 0);
            // The measured window starts here, and this reading is the CPU baseline.
            if (every) {
                all_streaming = t;
                end = t + window + 0.5;
                first_usage = usage(static_cast<int>(pid));
                first_usage_at = t;
            }
        }
        // Peaks are sampled at most once a second and only after every viewer streams; peak CPU is
        // not tracked.
        if (t >= next_sample) {
            next_sample = t + 1;
            if (all_streaming > 0) {
                Usage u = usage(static_cast<int>(pid));
                peak.rss_kb = std::max(peak.rss_kb, u.rss_kb);
                peak.pss_kb = std::max(peak.pss_kb, u.pss_kb);
                peak.processes = std::max(peak.processes, u.processes);
            }
        }
    }
    Usage last = usage(static_cast<int>(pid));
    // When the viewers never all streamed, first_usage_at is 0 and this is meaningless, but the
    // guard on all_streaming keeps it from being printed.
    double measured = now_s() - first_usage_at;

    // A stuck viewer the server dropped sees the end of its connection once it reads what was queued
    // before it (the server's closing cannot reach a shut window).
    long dropped_stuck = 0;
    // The 3 s are shared by all stuck viewers together, not given to each.
    double drain_end = now_s() + 3;
    for (Viewer &v : all)
        while (v.stuck && v.fd >= 0 && !v.closed && now_s() < drain_end) {
            ssize_t got = recv(v.fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                v.closed = true;
                ++dropped_stuck;
            } else if (got < 0) {
                timespec pause = {0, 5000000};
                nanosleep(&pause, nullptr);
            }
        }
    std::vector<double> rates;
    for (Viewer &v : all) {
        if (v.stuck) continue;
        if (v.failed) continue;
        // A reading viewer fails if it never got a frame, or closed without a frame inside the
        // window.
        if (v.first_frame == 0 || (v.closed && v.frames_in_window == 0)) {
            ++failures;
            continue;
        }
        rates.push_back(static_cast<double>(v.frames_in_window) / window);
    }
    std::sort(rates.begin(), rates.end());
    // For an even count the median is the upper middle: four rates give index 2.
    double min = rates.empty() ? 0 : rates.front(), median = rates.empty() ? 0 : rates[rates.size() / 2];
    std::printf("frames per second per viewer: min %.1f, median %.1f (%zu viewers, %ld s each from its first "
                "frame)\n",
                min, median, rates.size(), seconds);
    std::printf("connection failures: %ld\n", failures);
    if (stuck > 0)
        std::printf("viewers that never read, dropped by the server: %ld of %ld\n", dropped_stuck, stuck);
    if (all_streaming > 0 && measured > 0)
        std::printf(
            "server: %d processes at most; CPU %.2f cores over %.1f s; peak RSS sum %.1f MB, peak PSS sum "
            "%.1f MB\n",
            peak.processes, (last.cpu - first_usage.cpu) / measured, measured,
            static_cast<double>(peak.rss_kb) / 1024, static_cast<double>(peak.pss_kb) / 1024);
    else
        std::printf("server: not every viewer got a frame in %.0f s\n", window + EXTRA_WAIT_S);
    for (Viewer &v : all)
        if (v.fd >= 0) close(v.fd);
    // With --min-fps, any failure, any reading viewer without a rate, or a slowest rate below F
    // gives status 1.
    if (min_fps >= 0 && (failures > 0 || rates.size() != static_cast<size_t>(viewers) || min < min_fps))
        return 1;
    return 0;
}
