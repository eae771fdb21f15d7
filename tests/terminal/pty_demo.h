// The demo on a pseudo-terminal: the test plays the terminal, reading what the demo writes, answering
// its status queries (or not), typing keys, resizing the window and hanging up.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pty_test {

struct DemoOptions {
    std::vector<std::pair<std::string, std::string>> env; // set in the demo's environment; "" value unsets
    int columns = 80, rows = 50;
    bool ignore_hangup = false; // as under nohup or trap "" HUP
};

class PtyDemo {
  public:
    explicit PtyDemo(const DemoOptions &options); // starts the demo in an empty folder (no music: a box)
    ~PtyDemo();                                   // kills the demo if it still runs

    // Reads what the demo writes for the given seconds, answering status queries while answering is on.
    void read_for(double seconds);
    // Reads until text has come (true) or the seconds are over (false).
    bool read_until(const std::string &text, double seconds);
    // Reads until the message box about the music is shown, then closes it with Enter.
    bool close_music_box(double seconds);
    // Reads up to the next status query without answering it: true when one came in time.
    bool read_to_unanswered_query(double seconds);
    // True when the demo writes nothing for the given seconds (and nothing was left unread).
    bool silent_for(double seconds);
    void answer_pending_query();

    void type(const std::string &bytes);
    void resize(int columns, int rows);
    void hang_up(); // closes the terminal's side
    // Waits for the demo to end; false when it has not ended in time. status as from waitpid.
    bool wait_exit(double seconds, int *status);

    bool answering = true;            // the terminal answers status queries
    std::string output;               // everything the demo wrote
    std::vector<double> frame_starts; // seconds since the start at which each frame's first byte was read
    int slave = -1;                   // the demo's side, kept open here to read its modes back
    pid_t pid = -1;

  private:
    void take(const char *bytes, size_t count);
    int master_ = -1;
    size_t scanned_ = 0; // output scanned for frames and queries up to here
    int unanswered_ = 0; // status queries read and not answered
    double start_ = 0;
    std::string folder_;
};

double now_seconds();
// Frames per second over [from, to) seconds since the start.
double frame_rate(const std::vector<double> &starts, double from, double to);

} // namespace pty_test
