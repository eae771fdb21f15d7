// A showing: every frame the demo presents goes to each of its viewers that is ready for one, through
// that viewer's own encoder state; a viewer is ready when its terminal has answered the status query
// after the last frame and that frame has left the queue. A slow viewer gets fewer frames, never a
// backlog, and none waits for another.
#include "platform/audio/audio.h"
#include "platform/pacing.h"
#include "platform/serve/serve.h"
#include "platform/serve/showing.h"
#include "platform/serve/viewers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::serve {
namespace {

const char STATUS_QUERY[] = "\x1b[5n";         // the terminal answers CSI 0 n once it has read all before it
constexpr int UNQUERIED_BACKLOG = 4096;        // a viewer that does not answer queries gets a frame only when
                                               // its socket holds less than this unacknowledged
constexpr int64_t STOP_FLUSH_NS = 400000000LL; // on a stop, the viewers' restoring bytes get this long

int ConsoleToken = 0;
Stream *PreparedStream = nullptr;
char PreparedName[4096];
const float *SceneTime = nullptr;
int64_t FramePeriodNs = 0;
int64_t FrameDeadlineNs = 0;
uint8_t PictureChars[terminal::PICTURE_CELLS];
uint16_t PictureAttrs[terminal::PICTURE_CELLS];
pollfd Polls[VIEWERS_LIMIT];
Viewer *Polled[VIEWERS_LIMIT];

bool in_showing(const Viewer &v) {
    return v.slot == Slot::Showing || v.slot == Slot::Closing;
}

int viewers_left() {
    int n = 0;
    for (const Viewer &v : Viewers) n += in_showing(v);
    return n;
}

// Bytes the viewer's socket holds that its side has not acknowledged.
int unacknowledged(const Viewer &v) {
    int n = 0;
    return ioctl(v.fd, SIOCOUTQ, &n) == 0 ? n : 0;
}

// Input and output of every viewer, the keys that leave, and the time limits.
void sweep(int64_t now) {
    for (Viewer &v : Viewers) {
        if (!in_showing(v)) continue;
        if (!take_input(&v, now) || !flush(&v)) {
            if (v.slot == Slot::Showing) v.why = "left";
            close_viewer(&v, now);
            continue;
        }
        decode_keys(&v, now);
        if (v.slot == Slot::Showing && v.quit) start_closing(&v, "quit");
        if (v.slot == Slot::Closing && !flush(&v)) {
            close_viewer(&v, now);
            continue;
        }
        bool sent = v.out_start == v.out_end;
        if (v.slot == Slot::Closing) {
            if (closing_done(v, now)) close_viewer(&v, now);
            continue;
        }
        // Stuck: bytes wait in the queue, or in the socket unacknowledged (the client's window is shut),
        // and none has been taken or answered for the limit.
        if (now - v.progress_ns >= STALL_LIMIT_NS && (!sent || unacknowledged(v) > 0)) {
            v.why = "no progress for 30 s";
            close_viewer(&v, now);
            continue;
        }
        if (v.awaiting_reply && now - v.query_sent_ns >= REPLY_WAIT_NS) {
            v.awaiting_reply = false;                // the next frame goes out anyway
            if (!v.replies_seen) v.querying = false; // never answered one: this terminal does not
        }
    }
}

// Sleeps until ns (or a signal), waking only to send on when a viewer's socket takes more bytes: the
// viewers' answers and keys wait for the sweep at the frame's time, which is when they count.
// With until_sent it returns as soon as nothing is queued (at the end, when the deadline is a limit).
void wait_until(int64_t deadline_ns, bool until_sent) {
    for (;;) {
        int64_t now = monotonic_ns();
        if (now >= deadline_ns || (StopRequested && !until_sent)) return;
        int count = 0;
        for (Viewer &v : Viewers)
            if (in_showing(v) && v.out_end > v.out_start) {
                Polls[count] = {v.fd, POLLOUT, 0};
                Polled[count++] = &v;
            }
        if (count == 0 && until_sent) return;
        int64_t left = deadline_ns - now;
        timespec wait = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        if (ppoll(Polls, static_cast<nfds_t>(count), &wait, nullptr) <= 0) continue;
        for (int k = 0; k < count; ++k)
            if (Polls[k].revents) {
                Viewer *v = Polled[k];
                if (!flush(v) || (v->slot == Slot::Closing && closing_done(*v, monotonic_ns())))
                    close_viewer(v, monotonic_ns());
            }
    }
}

// Encodings of the current frame, shared by viewers whose terminals show the same: encode_frame is a
// pure function of the frame, the layout and what the terminal shows, so a viewer whose screen state
// equals one already encoded from gets the same bytes and the same state after them.
struct SharedEncoding {
    terminal::ShownScreen before, after;
    terminal::Layout layout;
    size_t length;
    char bytes[OUTPUT_QUEUE_BYTES];
};
constexpr int SHARED_ENCODINGS = 4;
SharedEncoding Shared[SHARED_ENCODINGS];
int SharedCount = 0;

bool same_layout(const terminal::Layout &a, const terminal::Layout &b) {
    return a.columns == b.columns && a.rows == b.rows && a.origin_x == b.origin_x &&
           a.origin_y == b.origin_y && a.first_x == b.first_x && a.first_y == b.first_y &&
           a.width == b.width && a.height == b.height;
}

// Encodes the frame for the viewer into its (empty) queue, or copies an encoding already made for
// the same screen state; returns the byte count.
size_t encode_for(Viewer *v) {
    const size_t capacity = OUTPUT_QUEUE_BYTES - (sizeof STATUS_QUERY - 1);
    for (int k = 0; k < SharedCount; ++k) {
        SharedEncoding &e = Shared[k];
        if (same_layout(e.layout, v->layout) && std::memcmp(&e.before, &v->shown, sizeof e.before) == 0) {
            std::memcpy(v->out, e.bytes, e.length);
            v->shown = e.after;
            return e.length;
        }
    }
    if (SharedCount == SHARED_ENCODINGS)
        return terminal::encode_frame(PictureChars, PictureAttrs, v->layout, &v->shown, v->out, capacity);
    SharedEncoding &e = Shared[SharedCount++];
    e.before = v->shown;
    e.layout = v->layout;
    e.length = terminal::encode_frame(PictureChars, PictureAttrs, v->layout, &v->shown, e.bytes, capacity);
    e.after = v->shown;
    std::memcpy(v->out, e.bytes, e.length);
    return e.length;
}

// The frame to each viewer ready for one.
void send_frame(int64_t now) {
    float t = SceneTime ? *SceneTime : 0.0f;
    SharedCount = 0;
    for (Viewer &v : Viewers) {
        if (v.slot != Slot::Showing || v.out_end > v.out_start || v.awaiting_reply) continue;
        if (!v.querying && unacknowledged(v) >= UNQUERIED_BACKLOG) continue;
        v.out_start = 0;
        v.out_end = encode_for(&v);
        if (v.out_end == 0) continue; // nothing changed for this viewer (or, drawn whole, too big to queue)
        if (v.querying) {
            std::memcpy(v.out + v.out_end, STATUS_QUERY, sizeof STATUS_QUERY - 1);
            v.out_end += sizeof STATUS_QUERY - 1;
            v.awaiting_reply = true;
            v.query_sent_ns = now;
        }
        ++v.frames;
        v.last_frame_time = t;
        if (!flush(&v)) {
            v.why = "left";
            close_viewer(&v, now);
        }
    }
}

// Sleeps up to ns, or until a viewer sends something or its socket takes more bytes.
void wait_for_viewers(int64_t ns) {
    int count = 0;
    for (Viewer &v : Viewers)
        if (in_showing(v))
            Polls[count++] = {v.fd, static_cast<short>(POLLIN | (v.out_end > v.out_start ? POLLOUT : 0)), 0};
    timespec wait = {0, static_cast<long>(ns)};
    ppoll(Polls, static_cast<nfds_t>(count), &wait, nullptr);
}

// The end of the process: the demo ended, every viewer left or the server stops. Each viewer's
// terminal is put back and its connection closed.
void end_showing() {
    const char *why = StopRequested ? "server stopping" : "end of the demo";
    for (Viewer &v : Viewers)
        if (v.slot == Slot::Showing) start_closing(&v, why);
    int64_t deadline = monotonic_ns() + (StopRequested ? STOP_FLUSH_NS : CLOSE_WAIT_NS);
    for (int64_t now = monotonic_ns(); now < deadline && viewers_left() > 0; now = monotonic_ns()) {
        wait_for_viewers(deadline - now < 10000000 ? deadline - now : 10000000);
        sweep(monotonic_ns()); // the last answers are read, and each viewer closed once it is done
    }
    int64_t now = monotonic_ns();
    for (Viewer &v : Viewers)
        if (in_showing(v)) {
            flush(&v);
            close_viewer(&v, now);
        }
}
} // namespace

void prepare_music(const char *music_file, const float *scene_time) {
    SceneTime = scene_time;
    std::snprintf(PreparedName, sizeof PreparedName, "%s", music_file);
    PreparedStream = audio::open_stream(music_file);
    if (!PreparedStream) log_line("cannot open the music %s: the showings are silent and still", music_file);
}

void start_showing(double fps) {
    FramePeriodNs = pacing::period_ns(fps);
    FrameDeadlineNs = monotonic_ns();
    std::atexit(end_showing);
}

} // namespace platform::serve

namespace platform::serve_backend {

using namespace serve;

Handle GetStdHandle(uint32_t which) {
    return which == STD_OUTPUT_HANDLE ? &ConsoleToken : nullptr;
}

bool SetConsoleTitleA(const char *) {
    return true; // a viewer's window title stays its own
}

bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    uint32_t offset = 0,
             n = console == &ConsoleToken ? terminal::clip_write(start.X, start.Y, length, &offset) : 0;
    std::memcpy(PictureChars + offset, chars, n);
    if (written) *written = n;
    return console == &ConsoleToken;
}

bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    uint32_t offset = 0,
             n = console == &ConsoleToken ? terminal::clip_write(start.X, start.Y, length, &offset) : 0;
    std::memcpy(PictureAttrs + offset, attrs, n * sizeof(uint16_t));
    if (written) *written = n;
    if (console != &ConsoleToken) return false;
    wait_until(FrameDeadlineNs, false);
    int64_t now = monotonic_ns();
    sweep(now);
    send_frame(now);
    FrameDeadlineNs = pacing::next_deadline(FrameDeadlineNs, monotonic_ns(), FramePeriodNs);
    return true;
}

int _kbhit() {
    return StopRequested || viewers_left() == 0 ? 1 : 0;
}

int _getch() {
    return 27; // Escape: the demo ends the showing's process
}

int MessageBoxA(void *, const char *text, const char *caption, unsigned) {
    log_line("%s: %s", caption ? caption : "", text ? text : "");
    return 1;
}

Stream *FSOUND_Stream_Open(const char *name) {
    if (PreparedStream && std::strcmp(name, PreparedName) == 0) {
        Stream *stream = PreparedStream;
        PreparedStream = nullptr; // the showing owns it now
        return stream;
    }
    return audio::open_stream(name);
}

} // namespace platform::serve_backend
