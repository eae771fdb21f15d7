// The demo on a pseudo-terminal, driven from the terminal's side.
#include "tests/terminal/pty_demo.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HOVETRA_DEMO_BIN
#define HOVETRA_DEMO_BIN ""
#endif

namespace pty_test {

namespace {

// Each occurrence of this synchronized-output start counts as one frame.
const std::string FRAME_START = "\x1b[?2026h";
// Device status report query; ESC[0n is the terminal's reply that all is well.
const std::string STATUS_QUERY = "\x1b[5n";
const std::string STATUS_ANSWER = "\x1b[0n";

} // namespace

// A monotonic clock, so wall-clock changes do not skew the measured intervals.
double now_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Counts the starts in [from, to) and divides by its width: 40 starts in a 2-second window give 20
// frames a second.
double frame_rate(const std::vector<double> &starts, double from, double to) {
    int count = 0;
    for (double t : starts) count += t >= from && t < to;
    return count / (to - from);
}

PtyDemo::PtyDemo(const DemoOptions &options) {
    // mkdtemp fills in the X's of this buffer in place; folder_ keeps a copy of the name.
    char folder[] = "/tmp/hovetra-pty-XXXXXX";
    folder_ = mkdtemp(folder);
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    // The window size is set before the fork, so the demo sees it at its very first query.
    openpty(&master_, &slave, nullptr, nullptr, &size);
    start_ = now_seconds();
    pid = fork();
    if (pid == 0) {
        // setsid leaves the child in a new session without a controlling terminal, which TIOCSCTTY
        // needs before it can make the slave one; hang-ups and SIGWINCH reach the demo through it.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master_);
        // Skipped when the slave is itself 0, 1 or 2, which would close a standard stream just set
        // up.
        if (slave > 2) close(slave);
        // 126 tells a failed chdir apart from a failed exec, which exits 127.
        if (chdir(folder_.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1); // never the machine's sound card
        // Cleared before the options are applied, so only a test's own HOVETRA_FPS reaches the
        // demo.
        unsetenv("HOVETRA_FPS");
        for (const auto &[name, value] : options.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // exec resets caught signals but keeps ignored ones and the signal mask from the test
        // process, so both are reset by hand.
        for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL); // as a shell in a new terminal starts it
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Comes after the reset loop, so ignore_hangup decides SIGHUP last.
        signal(SIGHUP, options.ignore_hangup ? SIG_IGN : SIG_DFL);
        rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core); // the crash cases leave no core files behind
        // The music from the (empty) working folder only: the soundtrack beside the build's binary is not
        // looked for, so the box comes.
        execl(HOVETRA_DEMO_BIN, HOVETRA_DEMO_BIN, "--music", "Morv-Quintaleb.ogg",
              static_cast<char *>(nullptr));
        // Reached only when execl fails.
        _exit(127);
    }
}

PtyDemo::~PtyDemo() {
    if (pid > 0) {
        int status;
        // WNOHANG returns 0 while the child still runs; it is then killed and reaped so no zombie
        // is left.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    if (master_ >= 0) close(master_);
    if (slave >= 0) close(slave);
    // rmdir removes the folder only when it is empty.
    rmdir(folder_.c_str());
}

void PtyDemo::take(const char *bytes, size_t count) {
    double t = now_seconds() - start_;
    output.append(bytes, count);
    // The scan restarts 8 bytes before the old end, the length of FRAME_START, so a sequence split
    // across two reads is found; the check that a match ends past scanned_ keeps earlier ones from
    // being counted twice. With scanned_ at 100 and a frame start at 96 to 103, the scan starts at
    // 92 and counts it once.
    size_t from = scanned_ > 8 ? scanned_ - 8 : 0; // a pattern may straddle two reads
    for (size_t at = output.find(FRAME_START, from); at != std::string::npos;
         at = output.find(FRAME_START, at + 1))
        if (at + FRAME_START.size() > scanned_) frame_starts.push_back(t);
    for (size_t at = output.find(STATUS_QUERY, from); at != std::string::npos;
         at = output.find(STATUS_QUERY, at + 1))
        if (at + STATUS_QUERY.size() > scanned_) ++unanswered_;
    scanned_ = output.size();
    if (answering) answer_pending_query();
}

void PtyDemo::answer_pending_query() {
    // Stops at the first failed write; the queries left stay counted for a later call.
    for (; unanswered_ > 0; --unanswered_)
        if (write(master_, STATUS_ANSWER.data(), STATUS_ANSWER.size()) < 0) return;
}

void PtyDemo::read_for(double seconds) {
    double end = now_seconds() + seconds;
    char bytes[65536];
    for (double left = seconds; left > 0; left = end - now_seconds()) {
        pollfd in = {master_, POLLIN, 0};
        // The extra millisecond keeps a remainder under 1 ms from becoming a zero timeout and a
        // busy loop; a timeout or an interrupted poll only rechecks the time.
        if (poll(&in, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        ssize_t n = read(master_, bytes, sizeof bytes);
        if (n <= 0) return; // the demo's side is closed: it ended
        take(bytes, static_cast<size_t>(n));
    }
}

bool PtyDemo::read_until(const std::string &text, double seconds) {
    double end = now_seconds() + seconds;
    // The whole output is searched, so text that came before the call counts as well.
    while (output.find(text) == std::string::npos) {
        double left = end - now_seconds();
        if (left <= 0) return false;
        pollfd in = {master_, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char bytes[65536];
        ssize_t n = read(master_, bytes, sizeof bytes);
        if (n <= 0) return false;
        take(bytes, static_cast<size_t>(n));
    }
    return true;
}

bool PtyDemo::close_music_box(double seconds) {
    // The word "musique" in the output is taken as the box being on screen.
    if (!read_until("musique", seconds)) return false;
    type("\r");
    return true;
}

bool PtyDemo::read_to_unanswered_query(double seconds) {
    // With answering off, take() counts new queries but leaves them unanswered; the earlier ones
    // are answered first so that unanswered_ starts from zero.
    bool was = answering;
    answering = false;
    answer_pending_query(); // what came before is answered as usual
    double end = now_seconds() + seconds;
    while (unanswered_ == 0 && now_seconds() < end) read_for(0.001);
    answering = was;
    return unanswered_ > 0;
}

bool PtyDemo::silent_for(double seconds) {
    pollfd in = {master_, POLLIN, 0};
    // Data already waiting makes poll return at once, so leftover unread output also counts as not
    // silent.
    return poll(&in, 1, static_cast<int>(seconds * 1000)) == 0;
}

void PtyDemo::type(const std::string &bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("type");
}

void PtyDemo::resize(int columns, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size); // the demo gets SIGWINCH
}

void PtyDemo::hang_up() {
    // Both descriptors are closed, so the test holds nothing of the terminal open and the demo
    // sees the hang-up from the terminal side.
    close(slave);
    slave = -1;
    close(master_);
    master_ = -1;
}

bool PtyDemo::wait_exit(double seconds, int *status) {
    double end = now_seconds() + seconds;
    char bytes[65536];
    while (now_seconds() < end) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) {
            // pid goes to -1 so the destructor neither waits for nor kills a process already
            // reaped.
            pid = -1;
            if (master_ >= 0) {
                pollfd in = {master_, POLLIN, 0};
                // A zero timeout takes only the bytes already buffered, without waiting for more.
                while (poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) { // the last bytes it wrote
                    ssize_t n = read(master_, bytes, sizeof bytes);
                    if (n <= 0) break;
                    take(bytes, static_cast<size_t>(n));
                }
            }
            return true;
        }
        if (master_ >= 0)
            read_for(0.01);
        else
            usleep(10000);
    }
    return false;
}

} // namespace pty_test
