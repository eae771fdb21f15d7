// The demo in a pseudo-terminal: frame rate and one frame in flight, terminals it refuses, hang-ups,
// Alt with arrows, Escape at any frame rate, the size given back at the end, and the terminal
// restored after a crash or any other ending signal.
#include "tests/terminal/pty_demo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <termios.h>

using namespace pty_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true; // the sanitizer reports a crash itself and exits
#else
constexpr bool SANITIZED = false;
#endif

constexpr double START_SECONDS = 30; // table build and box; generous for sanitizer builds on a busy machine

// Starts the demo, closes the music box and reads until frames flow.
void start_frames(PtyDemo &demo) {
    ASSERT_TRUE(demo.close_music_box(START_SECONDS)) << "no message box";
    size_t box_frames = demo.frame_starts.size();
    for (double end = now_seconds() + START_SECONDS;
         demo.frame_starts.size() < box_frames + 3 && now_seconds() < end;)
        demo.read_for(0.05);
    ASSERT_GE(demo.frame_starts.size(), box_frames + 3) << "no frames after the box";
}

// Bytes the demo wrote after the given offset.
std::string written_since(const PtyDemo &demo, size_t offset) {
    return demo.output.size() > offset ? demo.output.substr(offset) : std::string();
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(TerminalDemo, TerminalsThatCannotShowThePictureGetOneLineAndExitOne) {
    for (const char *term : {"dumb", ""}) { // "" = not set
        DemoOptions options;
        options.env = {{"TERM", term}};
        PtyDemo demo(options);
        int status = 0;
        ASSERT_TRUE(demo.wait_exit(START_SECONDS, &status)) << "TERM=" << term;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "TERM=" << term;
        EXPECT_EQ(demo.output.find('\x1b'), std::string::npos) << "escape codes sent to TERM=" << term;
        ASSERT_FALSE(demo.output.empty());
        EXPECT_EQ(demo.output.find('\n'), demo.output.size() - 1)
            << demo.output; // one line (the pty adds \r)
        EXPECT_TRUE(contains(demo.output, "TERM")) << demo.output;
    }
}

// Frames per second over the last 2 of 2.3 s of frames, the demo then ended with Escape.
double measure_frame_rate(const char *fps) {
    DemoOptions options;
    options.env = {{"HOVETRA_FPS", fps}};
    PtyDemo demo(options);
    start_frames(demo);
    demo.read_for(2.3);
    double end = demo.frame_starts.back();
    double rate = frame_rate(demo.frame_starts, end - 2.0, end + 1e-9);
    demo.type("\x1b");
    int status = 0;
    EXPECT_TRUE(demo.wait_exit(5, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return rate;
}

// Frames go out at the rate asked for; 0 lets them go back to back. The rates are ones that even a
// sanitizer build computes in time.
TEST(TerminalDemo, FramesPerSecondFollowTheVariable) {
    struct Case {
        const char *fps;
        double low, high;
    } cases[] = {{"20", 18, 22}, {"0", 30, 1e9}};
    for (const Case &c : cases) {
        double rate = measure_frame_rate(c.fps);
        EXPECT_GE(rate, c.low) << "HOVETRA_FPS=" << c.fps;
        EXPECT_LE(rate, c.high) << "HOVETRA_FPS=" << c.fps;
    }
}

TEST(TerminalDemo, FramesPerSecondAreSixtyByDefault) {
    if (SANITIZED) GTEST_SKIP() << "a sanitizer build does not compute 60 frames a second";
    double rate = measure_frame_rate("");
    EXPECT_GE(rate, 54);
    EXPECT_LE(rate, 66);
}

// The demo asks the terminal to answer after each frame, and writes nothing more until the answer
// says the frame was read: a slow terminal slows the demo instead of queuing frames.
TEST(TerminalDemo, NoFrameIsWrittenWhileTheLastIsUnread) {
    DemoOptions options;
    options.env = {{"HOVETRA_FPS", "0"}}; // no period to hide behind
    PtyDemo demo(options);
    start_frames(demo);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(demo.read_to_unanswered_query(2)) << "no status query after a frame";
        EXPECT_TRUE(demo.silent_for(0.4)) << "a frame was written before the last one was read";
        size_t frames = demo.frame_starts.size();
        demo.answer_pending_query();
        demo.read_for(0.2);
        EXPECT_GT(demo.frame_starts.size(), frames) << "no frame after the answer";
    }
}

// A terminal that never answers the status query still gets frames, at the paced rate, once the
// demo has stopped asking.
TEST(TerminalDemo, TerminalThatDoesNotAnswerStillGetsPacedFrames) {
    DemoOptions options;
    options.env = {{"HOVETRA_FPS", "20"}};
    PtyDemo demo(options);
    demo.answering = false;
    start_frames(demo); // the first second waits for an answer that does not come
    demo.read_for(2.2);
    double end = demo.frame_starts.back();
    double rate = frame_rate(demo.frame_starts, end - 2.0, end + 1e-9);
    EXPECT_GE(rate, 18);
    EXPECT_LE(rate, 22);
}

// A hang-up ends the demo: by the signal when it is caught, and by the end of input when it is
// ignored, in the message box as well as during the frames.
TEST(TerminalDemo, HangUpEndsTheDemo) {
    struct Case {
        const char *name;
        bool ignore_hangup, in_box;
    } cases[] = {{"SIGHUP ignored, in the box", true, true},
                 {"SIGHUP ignored, during frames", true, false},
                 {"SIGHUP caught, during frames", false, false}};
    for (const Case &c : cases) {
        DemoOptions options;
        options.ignore_hangup = c.ignore_hangup;
        PtyDemo demo(options);
        if (c.in_box)
            ASSERT_TRUE(demo.read_until("musique", START_SECONDS)) << c.name;
        else
            start_frames(demo);
        demo.hang_up();
        int status = 0;
        ASSERT_TRUE(demo.wait_exit(3, &status)) << c.name << ": still running after the hang-up";
        if (c.ignore_hangup)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << ", status " << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << c.name << ", status " << status;
    }
}

// Escape quits; Alt with an arrow (Escape, then the arrow's sequence) does not.
TEST(TerminalDemo, AltArrowIsAKeyAndOnlyEscapeQuits) {
    PtyDemo demo({});
    start_frames(demo);
    demo.type("\x1b\x1b[A");
    demo.type("\x1b\x1bOB");
    demo.read_for(0.5);
    int status = 0;
    EXPECT_FALSE(demo.wait_exit(0.5, &status)) << "Alt+arrow ended the demo";
    size_t frames = demo.frame_starts.size();
    demo.read_for(0.3);
    EXPECT_GT(demo.frame_starts.size(), frames);
    demo.type("\x1b");
    ASSERT_TRUE(demo.wait_exit(5, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Escape ends the demo as soon as it is known to be a lone Escape, also when the next frame is
// ten seconds or a thousand away: the key does not wait for it.
TEST(TerminalDemo, EscapeQuitsAtOnceWhateverTheFrameRate) {
    for (const char *fps : {"0.001", "0.1"}) {
        DemoOptions options;
        options.env = {{"HOVETRA_FPS", fps}};
        PtyDemo demo(options);
        ASSERT_TRUE(demo.close_music_box(START_SECONDS)) << "no message box";
        demo.read_for(0.5); // the first frame goes out at once, the next a period later
        demo.type("\x1b");
        int status = 0;
        ASSERT_TRUE(demo.wait_exit(3, &status)) << "HOVETRA_FPS=" << fps << ": still running after Escape";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "HOVETRA_FPS=" << fps;
    }
}

// In a 40 x 20 terminal the demo asks for 80 x 50 and asks for 40 x 20 again at the end, unless the
// user has resized the terminal meanwhile.
TEST(TerminalDemo, StartSizeIsAskedBackOnlyWhenTheUserHasNotResized) {
    const std::string ASK_PICTURE_SIZE = "\x1b[8;50;80t", ASK_START_SIZE = "\x1b[8;20;40t";
    struct Case {
        const char *name;
        bool honoured; // the terminal takes the size asked for
        bool user_resizes;
        bool asked_back;
    } cases[] = {{"honoured, not resized", true, false, true},
                 {"honoured, then resized by the user", true, true, false},
                 {"ignored, resized by the user", false, true, false},
                 {"ignored, not resized", false, false, true}};
    for (const Case &c : cases) {
        DemoOptions options;
        options.columns = 40;
        options.rows = 20;
        PtyDemo demo(options);
        ASSERT_TRUE(demo.read_until(ASK_PICTURE_SIZE, START_SECONDS)) << c.name;
        if (c.honoured) demo.resize(80, 50);
        start_frames(demo);
        if (c.user_resizes) {
            demo.resize(120, 60);
            demo.read_for(0.2);
        }
        size_t before_exit = demo.output.size();
        demo.type("\x1b");
        int status = 0;
        ASSERT_TRUE(demo.wait_exit(5, &status)) << c.name;
        std::string last = written_since(demo, before_exit);
        EXPECT_TRUE(contains(last, "\x1b[?1049l")) << c.name;
        EXPECT_EQ(contains(last, ASK_START_SIZE), c.asked_back) << c.name;
    }
}

// Sends the signal to the demo showing frames; the terminal must be given back (main screen, cursor,
// modes) and the process still die of the signal, unless a sanitizer reports the crash itself.
void expect_signal_restores_terminal(int signal_number, bool sanitizer_reports) {
    const char *name = strsignal(signal_number);
    PtyDemo demo({});
    start_frames(demo);
    termios modes;
    ASSERT_EQ(tcgetattr(demo.slave, &modes), 0);
    EXPECT_FALSE(modes.c_lflag & ECHO) << "the demo's raw modes";
    size_t before = demo.output.size();
    kill(demo.pid, signal_number);
    int status = 0;
    ASSERT_TRUE(demo.wait_exit(5, &status)) << name;
    if (!sanitizer_reports) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << name << ", status " << status;
    }
    std::string last = written_since(demo, before);
    EXPECT_TRUE(contains(last, "\x1b[?1049l")) << name << ": alternate screen left on";
    EXPECT_TRUE(contains(last, "\x1b[?25h")) << name << ": cursor left hidden";
    ASSERT_EQ(tcgetattr(demo.slave, &modes), 0);
    EXPECT_TRUE((modes.c_lflag & ECHO) && (modes.c_lflag & ICANON)) << name;
}

// A crash gives the terminal back and the process still dies of its signal.
TEST(TerminalDemo, CrashSignalsRestoreTheTerminalAndStillEndTheProcess) {
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
        expect_signal_restores_terminal(signal_number, SANITIZED && signal_number != SIGABRT);
}

// So does every signal whose default action ends the process, whoever sends it: kill, a timer, a
// closed pipe, a resource limit, a real-time signal.
TEST(TerminalDemo, EndingSignalsRestoreTheTerminalAndStillEndTheProcess) {
    const int signals[] = {SIGINT,  SIGTERM, SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,  SIGPIPE,
                           SIGPROF, SIGXCPU, SIGVTALRM, SIGTRAP, SIGIO,   SIGRTMIN, SIGRTMAX};
    for (int signal_number : signals) expect_signal_restores_terminal(signal_number, false);
}
