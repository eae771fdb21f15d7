// Viewer connections: opening, queued output, telnet and keyboard input, closing.
#include "platform/serve/viewers.h"
#include "platform/posix/key_decoder.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::serve {

Viewer Viewers[VIEWERS_LIMIT];
int MaxViewers = DEFAULT_MAX_VIEWERS;
int MaxPerAddress = DEFAULT_MAX_PER_ADDRESS;
int DepartureFd = -1;

namespace {

const char ENTER_SCREEN[] = "\x1b[?1049h";
const char CLEAR_SCREEN[] = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
const char RESTORE_TERMINAL[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// A reported size of zero or less falls back to the defaults, so a 0 x 0 report gives the 80 x 50
// layout; -1 makes the waiting countdown be drawn again.
void take_window_size(Viewer *v, int columns, int rows) {
    if (columns <= 0) columns = DEFAULT_COLUMNS;
    if (rows <= 0) rows = DEFAULT_ROWS;
    v->layout = terminal::layout_for_terminal(columns, rows);
    terminal::forget_screen(&v->shown); // the next frame is drawn whole in the new layout
    v->waiting_seconds_shown = -1;
}

// Acts on one decoded key: the answer to a status query, or a key that ends the viewer's showing.
void take_key(Viewer *v, const int *codes, int count, int64_t now) {
    // Only a decode that gives exactly one code is acted on. Code 3 is Ctrl-C.
    if (count != 1) return;
    int code = codes[0];
    if (code == terminal::TERMINAL_REPLY) {
        v->awaiting_reply = false;
        v->replies_seen = true;
        // An answer counts as progress, the same as bytes taken in flush, so the stall timing
        // starts again.
        v->progress_ns = now;
    } else if (code == terminal::KEY_ESCAPE || code == 'q' || code == 'Q' || code == 3) {
        v->quit = true;
    }
}

} // namespace

int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Only differences of this value mean anything; the clock does not jump with the wall clock.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void log_line(const char *format, ...) {
    char line[512];
    time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    size_t n = strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%SZ hovetra: ", &utc);
    va_list args;
    va_start(args, format);
    int more = vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    size_t room = sizeof line - n - 2; // a longer line is cut, never split
    // vsnprintf returns the untruncated length, so it is capped at what was written. For example,
    // with a 30-byte prefix room is 480, a 600-character message counts as 480, and the newline
    // goes at index 510, for 511 bytes in all.
    n += more < 0 ? 0 : static_cast<size_t>(more) < room ? static_cast<size_t>(more) : room;
    line[n++] = '\n';
    ssize_t written = write(STDERR_FILENO, line, n); // one write: lines from the showings do not mix
    (void)written;
}

void open_viewer(Viewer *v, int fd, const char *host, int port, uint32_t generation) {
    v->slot = Slot::Waiting;
    v->fd = fd;
    v->generation = generation;
    v->showing_pid = 0;
    // A host longer than the field is cut to fit; the per-address count compares these stored
    // strings.
    snprintf(v->host, sizeof v->host, "%s", host);
    snprintf(v->address, sizeof v->address, "%s:%d", host, port);
    v->connected_ns = monotonic_ns();
    v->closing_since_ns = 0;
    v->why = "";
    // Every per-connection field is set here, since a slot is reused for a later connection.
    telnet::reset_parser(&v->parser);
    v->terminal_type[0] = 0;
    v->key_count = 0;
    v->key_wait_since_ns = 0;
    v->quit = false;
    v->out_start = v->out_end = 0;
    v->progress_ns = v->connected_ns;
    v->awaiting_reply = v->replies_seen = false;
    v->querying = true;
    v->query_sent_ns = 0;
    // The default size holds until the client reports its window.
    take_window_size(v, DEFAULT_COLUMNS, DEFAULT_ROWS);
    v->frames = v->bytes_sent = 0;
    v->last_frame_time = 0.0f;
    // The telnet requests go out inside the alternate screen, which is then cleared: a client that
    // does not speak telnet shows them for a moment there, not in its scrollback.
    uint8_t opening[telnet::OPENING_BYTES];
    size_t n = telnet::open_negotiation(&v->negotiation, opening);
    queue(v, ENTER_SCREEN, sizeof ENTER_SCREEN - 1);
    queue(v, opening, n);
    queue(v, CLEAR_SCREEN, sizeof CLEAR_SCREEN - 1);
}

bool queue(Viewer *v, const void *bytes, size_t count) {
    // An empty queue is rewound so that new bytes start at the front.
    if (v->out_start == v->out_end) v->out_start = v->out_end = 0;
    // The queue is compacted only when the tail has no room and bytes at the front were already
    // sent. For example, with start 40000, end 48000 and 2000 new bytes, 8000 bytes move down and
    // end becomes 8000.
    if (count > OUTPUT_QUEUE_BYTES - v->out_end && v->out_start > 0) {
        std::memmove(v->out, v->out + v->out_start, v->out_end - v->out_start);
        v->out_end -= v->out_start;
        v->out_start = 0;
    }
    // All or nothing: bytes that do not fit are never partly queued, so a sequence is never cut
    // off.
    if (count > OUTPUT_QUEUE_BYTES - v->out_end) return false;
    std::memcpy(v->out + v->out_end, bytes, count);
    v->out_end += count;
    return true;
}

bool flush(Viewer *v) {
    while (v->out_start < v->out_end) {
        ssize_t n =
            send(v->fd, v->out + v->out_start, v->out_end - v->out_start, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            v->out_start += static_cast<size_t>(n);
            v->bytes_sent += static_cast<uint64_t>(n);
            v->progress_ns = monotonic_ns();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket is full: the rest stays queued for a later flush, and the connection
            // still counts as alive.
            return true;
        } else {
            // A zero return or any other error means the connection is gone.
            return false;
        }
    }
    v->out_start = v->out_end = 0;
    return true;
}

void decode_keys(Viewer *v, int64_t now) {
    while (v->key_count > 0) {
        // Held bytes that may begin a longer sequence are decoded as they stand once
        // ESCAPE_WAIT_NS has passed since they were first held, or once the buffer is full.
        bool waited = v->key_wait_since_ns != 0 && now - v->key_wait_since_ns >= ESCAPE_WAIT_NS;
        bool full = v->key_count == static_cast<int>(KEY_BYTES);
        int codes[2], count = 0;
        int used = terminal::decode_key(v->keys, v->key_count, !waited && !full, codes, &count);
        if (used == 0) {
            // Only the first wait sets the time, so calling again does not push the deadline on.
            if (v->key_wait_since_ns == 0) v->key_wait_since_ns = now;
            return;
        }
        v->key_wait_since_ns = 0;
        take_key(v, codes, count, now);
        v->key_count -= used;
        // The undecoded rest moves to the front of keys.
        std::memmove(v->keys, v->keys + used, static_cast<size_t>(v->key_count));
    }
}

bool take_input(Viewer *v, int64_t now) {
    uint8_t bytes[READ_BYTES_MAX];
    ssize_t n = recv(v->fd, bytes, sizeof bytes, MSG_DONTWAIT);
    // Zero is an orderly shutdown by the peer.
    if (n == 0) return false;
    // No data yet, or an interrupted read, leaves the connection alive.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    for (ssize_t k = 0; k < n; ++k) {
        telnet::Event e = telnet::feed(&v->parser, bytes[k]);
        if (e.kind == telnet::EventKind::None) continue;
        if (e.kind == telnet::EventKind::Data) {
            if (v->key_count < static_cast<int>(KEY_BYTES)) v->keys[v->key_count++] = e.byte; // else dropped
            continue;
        }
        uint8_t reply[telnet::ANSWER_BYTES_MAX];
        size_t r = telnet::answer(&v->negotiation, e, reply);
        if (r > 0) queue(v, reply, r); // dropped when the queue is full: the client is not reading
        if (e.kind == telnet::EventKind::WindowSize) take_window_size(v, e.columns, e.rows);
        if (e.kind == telnet::EventKind::TerminalType) telnet::terminal_type(v->parser, v->terminal_type);
        if (e.kind == telnet::EventKind::Interrupt) v->quit = true;
    }
    // Decoding waits until the whole read is fed, so a key sequence split across telnet events
    // decodes as one.
    decode_keys(v, now);
    return true;
}

void start_closing(Viewer *v, const char *why) {
    // A second call keeps the first reason and start time.
    if (v->slot == Slot::Closing || v->slot == Slot::Free) return;
    v->why = why;
    v->slot = Slot::Closing;
    // This time starts both CLOSE_WAIT_NS and REPLY_DRAIN_NS in closing_done.
    v->closing_since_ns = monotonic_ns();
    if (!queue(v, RESTORE_TERMINAL, sizeof RESTORE_TERMINAL - 1)) {
        // A full queue is a viewer that stopped reading: what it has not taken is dropped, and the
        // restoring bytes go after what its terminal may be in the middle of.
        v->out_start = v->out_end = 0;
        queue(v, RESTORE_TERMINAL, sizeof RESTORE_TERMINAL - 1);
    }
}

bool closing_done(const Viewer &v, int64_t now) {
    // The hard deadline ends the close even with bytes still queued.
    if (now - v.closing_since_ns >= CLOSE_WAIT_NS) return true;
    if (v.out_start != v.out_end) return false;
    if (v.awaiting_reply && now - v.closing_since_ns < REPLY_DRAIN_NS) return false;
    int unacknowledged = 0;
    // A telnet client is done once the queue is sent. A raw client also waits until the kernel
    // holds no unacknowledged bytes, because close_viewer resets it. A failing ioctl counts as
    // done.
    return v.negotiation.telnet_seen || ioctl(v.fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0;
}

void close_viewer(Viewer *v, int64_t now) {
    if (v->slot == Slot::Free) return;
    if (!v->negotiation.telnet_seen) {
        linger reset = {1, 0};
        // With linger on and a zero time, close() sends a reset and discards what is still unsent.
        setsockopt(v->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    // Unread input would make the close a reset, which can throw away the restoring bytes in flight.
    uint8_t unread[1024];
    // At most 16 reads of 1024 bytes are drained, so a client that keeps sending cannot hold the
    // close.
    for (int k = 0; k < 16 && recv(v->fd, unread, sizeof unread, MSG_DONTWAIT) > 0; ++k) {
    }
    close(v->fd);
    double seconds =
        static_cast<double>((now > v->connected_ns ? now : v->connected_ns) - v->connected_ns) / 1e9;
    log_line("disconnect %s after %.1f s: %llu frames, %llu bytes sent, last frame at %.3f s (%s)",
             v->address, seconds, static_cast<unsigned long long>(v->frames),
             static_cast<unsigned long long>(v->bytes_sent), static_cast<double>(v->last_frame_time),
             v->why[0] ? v->why : "gone");
    if (DepartureFd >= 0) {
        // The slot's index in Viewers, together with generation, tells the reader which connection
        // left, even when the slot was reused.
        int32_t report[2] = {static_cast<int32_t>(v - Viewers), static_cast<int32_t>(v->generation)};
        ssize_t written = write(DepartureFd, report, sizeof report);
        (void)written;
    }
    v->slot = Slot::Free;
    // fd -1 marks the slot as holding no socket.
    v->fd = -1;
}

int viewers_in_use() {
    int n = 0;
    // Waiting, Showing and Closing slots all count against the caps.
    for (const Viewer &v : Viewers) n += v.slot != Slot::Free;
    return n;
}

int viewers_from(const char *host) {
    int n = 0;
    for (const Viewer &v : Viewers) n += v.slot != Slot::Free && std::strcmp(v.host, host) == 0;
    return n;
}

} // namespace platform::serve
