// The server's viewers: one record per connection with its telnet state, keyboard, output queue and
// terminal picture state, in one static table shared (by fork) between the listener and its showings.
#pragma once
#include "platform/posix/terminal_encoder.h"
#include "platform/serve/telnet.h"

#include <cstddef>
#include <cstdint>

namespace platform::serve {

constexpr int VIEWERS_LIMIT = 1024; // most viewers --max-viewers may allow
constexpr int DEFAULT_MAX_VIEWERS = 256;
constexpr int DEFAULT_MAX_PER_ADDRESS = 8;
constexpr size_t OUTPUT_QUEUE_BYTES = 48 * 1024;      // our queue per viewer; with the socket's own
constexpr int SOCKET_SEND_BUFFER = 8 * 1024;          // buffer (the kernel doubles this) at most 64 KB queued
constexpr size_t KEY_BYTES = 256;                     // keyboard bytes held undecoded per viewer
constexpr size_t READ_BYTES_MAX = 4096;               // read from one viewer per turn; more waits its turn
constexpr int64_t NEGOTIATION_WAIT_NS = 5000000000LL; // telnet answers not in by then: raw defaults
constexpr int64_t STALL_LIMIT_NS = 30000000000LL;     // output queued and none taken this long: dropped
constexpr int64_t REPLY_WAIT_NS = 1000000000LL;       // a status query unanswered this long: next frame
constexpr int64_t ESCAPE_WAIT_NS = 30000000LL;        // an Escape with nothing after it is the key
constexpr int64_t CLOSE_WAIT_NS = 1000000000LL;       // a leaving viewer's last bytes get this long
constexpr int64_t REPLY_DRAIN_NS = 300000000LL;       // and the answer to its last status query this long
constexpr int DEFAULT_COLUMNS = 80, DEFAULT_ROWS = 50; // a client that reports no window size

enum class Slot : uint8_t { Free, Waiting, Showing, Closing };

struct Viewer {
    Slot slot;
    int fd;
    uint32_t generation; // tells a reused slot from its earlier viewer in departure reports
    int showing_pid;     // in the listener: the showing the viewer went to
    char host[48];       // numeric address, for the per-address cap
    char address[64];    // host:port, for the log
    int64_t connected_ns;
    int64_t closing_since_ns;
    const char *why; // why it left, for the log
    telnet::Parser parser;
    telnet::Negotiation negotiation;
    char terminal_type[telnet::TYPE_MAX + 1];
    uint8_t keys[KEY_BYTES];
    int key_count;
    int64_t key_wait_since_ns; // the keys held may start a longer sequence: waiting since then; 0 = not
    bool quit;                 // the viewer pressed Escape, q or Ctrl-C
    // Output: bytes [out_start, out_end) of out are queued.
    char out[OUTPUT_QUEUE_BYTES];
    size_t out_start, out_end;
    int64_t progress_ns; // last time the viewer took bytes or answered
    // Frames: one in flight, paced by the terminal's answers to status queries.
    bool awaiting_reply, replies_seen, querying;
    int64_t query_sent_ns;
    terminal::Layout layout;
    terminal::ShownScreen shown;
    int waiting_seconds_shown; // the countdown last drawn on the waiting screen; -1 = none
    uint64_t frames, bytes_sent;
    float last_frame_time; // scene time of the last frame sent, seconds
};

extern Viewer Viewers[VIEWERS_LIMIT];
extern int MaxViewers, MaxPerAddress; // the caps, from the options
extern int DepartureFd;               // a showing reports each viewer that leaves here; -1 = none

int64_t monotonic_ns();
// One log line on standard error, with the UTC time in front, written at once.
void log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Sets up a record for a new connection: telnet opening, alternate screen, hidden cursor.
void open_viewer(Viewer *v, int fd, const char *host, int port, uint32_t generation);
// Queues bytes for the viewer; false (nothing queued) when they do not fit.
bool queue(Viewer *v, const void *bytes, size_t count);
// Sends what is queued, as far as the socket takes it. False when the connection is gone.
bool flush(Viewer *v);
// Reads what the viewer sent (at most READ_BYTES_MAX): telnet answered, window size taken, keys
// decoded (status answers end the wait for a frame; Escape, q, Q and Ctrl-C set quit). False when the
// connection is gone.
bool take_input(Viewer *v, int64_t now);
// Decodes held keys once the wait for the rest of a sequence is over.
void decode_keys(Viewer *v, int64_t now);
// Puts the viewer's terminal back (synchronized output off, colours, cursor, main screen) and moves
// it to Closing; its queue is sent before it is closed.
void start_closing(Viewer *v, const char *why);
// A leaving viewer's last bytes have gone: sent, and for a raw client also acknowledged (see
// close_viewer); and the answer to a status query still out has come (or had REPLY_DRAIN_NS), so that
// it reaches us and not the shell the client returns to; or it has had CLOSE_WAIT_NS.
bool closing_done(const Viewer &v, int64_t now);
// Closes the socket, logs the departure and frees the slot. A raw client is closed with a reset: a
// netcat reading a terminal would otherwise wait for one more key before it notices the end.
void close_viewer(Viewer *v, int64_t now);
// Counts the slots in use, and those from one host.
int viewers_in_use();
int viewers_from(const char *host);

} // namespace platform::serve
