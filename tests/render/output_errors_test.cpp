// hovetra-render under hostile outputs: full disks, devices and FIFOs, a full stdout, signals mid-run.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef HOVETRA_RENDER_BIN
// Left empty when the tool is not built, in which case each RenderOutputs test skips itself in
// SetUp.
#define HOVETRA_RENDER_BIN ""
#endif

namespace {

const std::string BIN = HOVETRA_RENDER_BIN;

struct Started {
    pid_t pid = -1;
    std::string err_path;
};

struct Ended {
    // Exactly one of exit_code and signal is meaningful, depending on how the child ended.
    int exit_code = -1; // -1 when killed by a signal
    int signal = 0;
    std::string err;
};

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts the tool with default signal handling, stderr captured, stdout to STDOUT_PATH and, when
// FILE_LIMIT is set, RLIMIT_FSIZE standing in for a disk that fills up.
Started start(std::vector<std::string> args, const std::string &stdout_path = "/dev/null",
              rlim_t file_limit = RLIM_INFINITY) {
    // The stderr capture file is made before the fork, so parent and child share it; the parent
    // closes its copy and finish reads it back.
    char err_path[] = "/tmp/hovetra-render-err-XXXXXX";
    int err_fd = mkstemp(err_path);
    Started r;
    r.err_path = err_path;
    r.pid = fork();
    if (r.pid == 0) {
        int out_fd = open(stdout_path.c_str(), O_WRONLY);
        // Exit codes 126 and 127 mark a failure to set up the child or to run the tool, before any
        // of its own code runs.
        if (out_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        // Signals go back to their defaults so dispositions inherited from the test runner cannot
        // change how the tool ends; SIGXFSZ is at its default too, so the tool itself must handle
        // it for the full-disk cases to end with exit 2 instead of that signal.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
        if (file_limit != RLIM_INFINITY) {
            struct rlimit limit = {file_limit, file_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        std::vector<char *> argv;
        // args is taken by value, so these pointers stay valid in the child until execv replaces
        // it.
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // execv does no PATH search, so args[0] must be a path, such as BIN or /bin/sh.
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(err_fd);
    return r;
}

Ended finish(const Started &r) {
    int status = 0;
    // Retries a wait that a signal interrupts; status is read only after it succeeds.
    while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
    }
    Ended e;
    if (WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    e.err = read_file(r.err_path);
    // The capture file is removed once read, so each start must be paired with one finish.
    std::remove(r.err_path.c_str());
    return e;
}

Ended run(std::vector<std::string> args, const std::string &stdout_path = "/dev/null",
          rlim_t file_limit = RLIM_INFINITY) {
    return finish(start(std::move(args), stdout_path, file_limit));
}

bool exists(const std::string &path) {
    struct stat st;
    // lstat counts a dangling symbolic link as existing and never follows a link.
    return lstat(path.c_str(), &st) == 0;
}

int lines_in(const std::string &text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Every path under DIR, relative to it.
std::vector<std::string> files_under(const std::string &dir, const std::string &prefix = "") {
    std::vector<std::string> found;
    DIR *d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        found.push_back(prefix + name);
        struct stat st;
        // Subfolders are listed through lstat, so a link to a folder is listed but not entered;
        // the order is whatever readdir gives.
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            for (const std::string &f : files_under(dir + "/" + name, prefix + name + "/"))
                found.push_back(f);
    }
    closedir(d);
    return found;
}

// Returns names containing ".partial-" separated by spaces, so an empty string means none remain.
std::string partial_files_under(const std::string &dir) {
    std::string partial;
    for (const std::string &f : files_under(dir))
        if (f.find(".partial-") != std::string::npos) partial += f + " ";
    return partial;
}

// True while some process's command line mentions TEXT (an ffmpeg writing into our folder).
bool process_mentions(const std::string &text) {
    DIR *d = opendir("/proc");
    bool found = false;
    while (dirent *e = d ? readdir(d) : nullptr) {
        // Only numeric /proc entries are processes; cmdline separates arguments with NUL bytes,
        // which are turned into spaces before the search.
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::string cmdline = read_file(std::string("/proc/") + e->d_name + "/cmdline");
        for (char &c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline.find(text) != std::string::npos) found = true;
    }
    if (d) closedir(d);
    return found;
}

bool has_ffmpeg() {
    // has_ffmpeg checks whether ffmpeg is on PATH through the shell's command -v.
    return run({"/bin/sh", "-c", "command -v ffmpeg"}).exit_code == 0;
}

class RenderOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (BIN.empty()) GTEST_SKIP() << "hovetra-render is not built here";
        // Each test gets its own temporary folder, removed whole in TearDown.
        char dir[] = "/tmp/hovetra-render-out-XXXXXX";
        out_ = mkdtemp(dir);
    }
    void TearDown() override {
        if (!out_.empty()) run({"/bin/rm", "-rf", out_});
    }
    std::vector<std::string> render(std::vector<std::string> extra) {
        // --fps 5 keeps the number of frames small for each --to value.
        std::vector<std::string> args = {BIN, "--silent", "--fps", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string out_;
};

// A disk that fills up mid-run: one line, exit 2, nothing under a final name unless it is complete,
// no temporaries left.
TEST_F(RenderOutputs, FullDiskIsOneLineExitTwoAndLeavesNoPartialFile) {
    struct Case {
        const char *what;
        std::vector<std::string> args;
        rlim_t limit;
        std::vector<std::string> absent; // must not exist afterwards
    };
    // Each limit is the RLIMIT_FSIZE size; the test expects exit 2 under it and the files in
    // absent not to exist afterwards.
    const std::vector<Case> cases = {
        {"png", {"--to", "4", "--png", "png"}, 4096, {"png/frame-00000.png"}},
        {"png and cast", {"--to", "20", "--png", "png", "--cast", "a.cast"}, 64 * 1024, {"a.cast"}},
        {"cast", {"--to", "20", "--cast", "a.cast"}, 64 * 1024, {"a.cast"}},
        {"dump", {"--to", "4", "--dump", "d"}, 16 * 1024, {"d/frame-00000.rgb", "d/index.tsv"}},
        {"video", {"--to", "20", "--video", "v.mp4"}, 16 * 1024, {"v.mp4"}},
    };
    for (const Case &c : cases) {
        if (std::string(c.what) == "video" && !has_ffmpeg()) {
            std::printf("video case skipped: ffmpeg is not installed\n");
            continue;
        }
        std::string dir = out_ + "/" + c.what;
        mkdir(dir.c_str(), 0777);
        std::vector<std::string> extra = c.args;
        // The short placeholder names become paths inside the case's own folder.
        for (std::string &a : extra)
            if (a == "png" || a == "a.cast" || a == "d" || a == "v.mp4") a = dir + "/" + a;
        Ended e = run(render(extra), "/dev/null", c.limit);
        EXPECT_EQ(e.exit_code, 2) << c.what << ": " << e.err;
        // ffmpeg may say why first; the tool's own word is the last line.
        if (std::string(c.what) != "video") {
            EXPECT_EQ(lines_in(e.err), 1) << c.what << ": " << e.err;
        }
        EXPECT_NE(e.err.rfind("hovetra-render: "), std::string::npos) << c.what << ": " << e.err;
        EXPECT_EQ(partial_files_under(dir), "") << c.what;
        for (const std::string &a : c.absent) EXPECT_FALSE(exists(dir + "/" + a)) << c.what << ": " << a;
        for (const std::string &f : files_under(dir)) // what stayed is whole
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) {
                std::string png = read_file(dir + "/" + f);
                ASSERT_GT(png.size(), 12u) << f;
                // A complete PNG ends with the IEND chunk, whose 4-byte type sits just before the
                // final 4-byte CRC.
                EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << c.what << ": " << f;
            }
    }
    // PNG frames written before the limit was hit stay, even though the cast failed.
    EXPECT_GT(files_under(out_ + "/png and cast/png").size(), 0u); // the pictures that fitted stay
}

// Reads everything written into a FIFO until stopped. Opened without waiting for a writer, so a tool
// that replaces the FIFO instead of writing it fails the test rather than hanging it.
struct FifoReader {
    std::string bytes;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit FifoReader(const std::string &path) {
        // A non-blocking open of the read end succeeds without a writer; opening it before the run
        // also lets the tool's write-only open of the FIFO go through instead of blocking.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        thread = std::thread([this, fd] {
            char buffer[65536];
            while (fd >= 0) {
                bool stopping = stop; // read before draining, so nothing written before the stop is missed
                pollfd p = {fd, POLLIN, 0};
                poll(&p, 1, 20);
                // Without data read returns -1 (EAGAIN) and the loop polls again; 0 means no
                // writer is attached at the moment.
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    bytes.append(buffer, static_cast<size_t>(n));
                } else if (stopping) {
                    break;
                } else if (n == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10)); // no writer now
                }
            }
            if (fd >= 0) close(fd);
        });
    }
    std::string finish() {
        // Set only after the tool has exited, so one more pass drains anything still in the pipe.
        stop = true;
        thread.join();
        return bytes;
    }
};

// A path that is not a regular file is written straight into, never replaced.
TEST_F(RenderOutputs, DevicesAndFifosAreWrittenInPlaceAndStay) {
    struct Case {
        const char *option;
        const char *node; // "fifo", "null" (a character device like /dev/null) or "full" (like /dev/full)
        int exit_code;
    };
    const Case cases[] = {
        {"--cast", "fifo", 0},  {"--cast", "null", 0},  {"--cast", "full", 2},
        {"--video", "fifo", 0}, {"--video", "null", 0}, {"--video", "full", 2},
    };
    bool ffmpeg = has_ffmpeg();
    for (const Case &c : cases) {
        std::string what = std::string(c.option) + " into a " + c.node;
        if (std::string(c.option) == "--video" && !ffmpeg) {
            std::printf("%s skipped: ffmpeg is not installed\n", what.c_str());
            continue;
        }
        std::string dir = out_ + "/" + c.option + c.node;
        mkdir(dir.c_str(), 0777);
        std::string node = dir + "/target";
        bool fifo = std::string(c.node) == "fifo";
        // Major 1 with minor 3 or 7 are the Linux numbers for /dev/null and /dev/full; making such
        // nodes usually needs privilege, so the case is skipped when mknod fails.
        dev_t device = makedev(1, std::string(c.node) == "null" ? 3 : 7);
        if (fifo ? mkfifo(node.c_str(), 0666) != 0 : mknod(node.c_str(), S_IFCHR | 0666, device) != 0) {
            std::printf("%s skipped: cannot make the node (%s)\n", what.c_str(), std::strerror(errno));
            continue;
        }
        FifoReader *reader = fifo ? new FifoReader(node) : nullptr;
        Ended e = run(render({"--to", "1", c.option, node}));
        std::string got = reader ? reader->finish() : "";
        delete reader;
        EXPECT_EQ(e.exit_code, c.exit_code) << what << ": " << e.err;
        if (c.exit_code == 2 && !std::strcmp(c.option, "--cast")) {
            EXPECT_NE(e.err.find("No space left on device"), std::string::npos) << e.err;
        }
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0) << what;
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << what;
        } else {
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << what;
            EXPECT_EQ(st.st_rdev, device) << what;
        }
        // Nothing but the node itself may remain in the folder: no temporary written beside it and
        // no replacement.
        EXPECT_EQ(files_under(dir), std::vector<std::string>{"target"}) << what;
        if (fifo && std::string(c.option) == "--cast") {
            EXPECT_EQ(got.rfind("{\"version\": 2,", 0), 0u) << what;
        }
        if (fifo && std::string(c.option) == "--video") { // a fragmented MP4: no seeking back
            ASSERT_GT(got.size(), 1000u) << what;
            // The first MP4 box's type is at bytes 4..7; a moof box shows a fragmented file that
            // can be written straight into a pipe.
            EXPECT_EQ(got.substr(4, 4), "ftyp") << what;
            EXPECT_NE(got.find("moof"), std::string::npos) << what;
        }
    }
}

// Names of files that already exist: a regular file is replaced whole, through its symbolic link, with
// its permissions; /dev/fd/1 is the caller's file, appended to.
TEST_F(RenderOutputs, ExistingFilesAreReplacedWholeThroughLinks) {
    std::string target = out_ + "/old.cast", link = out_ + "/link.cast";
    std::ofstream(target) << "old";
    chmod(target.c_str(), 0640);
    // The link is relative, so it resolves to old.cast inside out_.
    ASSERT_EQ(symlink("old.cast", link.c_str()), 0);
    Ended e = run(render({"--to", "1", "--cast", link}));
    ASSERT_EQ(e.exit_code, 0) << e.err;
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The replaced file keeps its 0640 mode, and the link stays a link rather than being
    // overwritten by a regular file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::string cast = read_file(target);
    EXPECT_EQ(cast.rfind("{\"version\": 2,", 0), 0u);

    std::string caller = out_ + "/caller.cast";
    std::ofstream(caller) << "kept\n";
    // /dev/fd/1 rather than /dev/stdout: a tool that renames over it cannot replace anything there.
    e = run(render({"--to", "1", "--cast", "/dev/fd/1"}), caller);
    ASSERT_EQ(e.exit_code, 0) << e.err;
    std::string appended = read_file(caller);
    EXPECT_TRUE(appended == "kept\n" + cast) << appended.size() << " bytes: " << appended.substr(0, 80);
    EXPECT_EQ(partial_files_under(out_), "");
}

TEST_F(RenderOutputs, FullStandardOutputIsAnErrorWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {BIN, "--help"},
        {BIN, "--silent", "--fps", "5", "--to", "1", "--bench"},
    };
    for (const auto &args : cases) {
        // With /dev/full as stdout, writes to standard output fail with ENOSPC, giving the exact
        // message and exit 2 in both cases.
        Ended e = run(args, "/dev/full");
        EXPECT_EQ(e.exit_code, 2) << args.back() << ": " << e.err;
        EXPECT_EQ(e.err, "hovetra-render: cannot write to standard output: No space left on device\n")
            << args.back();
    }
}

// Output paths that cannot work are refused before the first frame: the dump folder stays unmade.
TEST_F(RenderOutputs, OutputPathsAreCheckedBeforeRendering) {
    std::string folder = out_ + "/folder", file = out_ + "/file";
    mkdir(folder.c_str(), 0777);
    std::ofstream(file) << "x";
    struct Case {
        std::vector<std::string> args;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {{"--cast", folder}, "it is a folder"},
        {{"--video", folder}, "it is a folder"},
        {{"--cast", out_ + "/missing/a.cast"}, "No such file or directory"},
        {{"--cast", file + "/a.cast"}, "Not a directory"},
        {{"--png", file}, "it is not a folder"},
        {{"--cast", file, "--video", file}, "name the same file"},
    };
    for (const Case &c : cases) {
        // Each case gets its own dump folder, numbered by its index in cases.
        std::string dump = out_ + "/dump" + std::to_string(&c - cases.data());
        std::vector<std::string> extra = {"--to", "20", "--dump", dump};
        extra.insert(extra.end(), c.args.begin(), c.args.end());
        Ended e = run(render(extra));
        EXPECT_EQ(e.exit_code, 2) << c.args[1] << ": " << e.err;
        EXPECT_EQ(lines_in(e.err), 1) << e.err;
        EXPECT_NE(e.err.find(c.reason), std::string::npos) << e.err;
        // No frame may be dumped, because the path check must fail before rendering starts.
        EXPECT_FALSE(exists(dump + "/frame-00000.cells")) << c.args[1];
        // The plain file named as an output must be left unchanged, whatever the failure.
        EXPECT_EQ(read_file(file), "x");
    }
    // A folder made for the run and still empty when it fails is taken away again.
    Ended e = run({BIN, "--to", "1", "--png", out_ + "/made", "--music", out_ + "/missing.ogg"});
    EXPECT_EQ(e.exit_code, 2) << e.err;
    EXPECT_FALSE(exists(out_ + "/made"));
}

// A signal mid-run ends the tool by that signal, with no temporary and no helper left behind.
TEST_F(RenderOutputs, SignalDuringARenderRemovesTemporaries) {
    bool ffmpeg = has_ffmpeg();
    if (!ffmpeg) std::printf("video output left out: ffmpeg is not installed\n");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::string dir = out_ + "/" + std::to_string(sig);
        mkdir(dir.c_str(), 0777);
        // 200 seconds at 5 frames per second is long enough for the signal to arrive mid-run.
        std::vector<std::string> extra = {"--to", "200", "--cast", dir + "/a.cast", "--dump", dir + "/d"};
        if (ffmpeg) extra.insert(extra.end(), {"--video", dir + "/v.mp4"});
        Started r = start(render(extra));
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A fourth dumped frame shows the render is under way; the wait gives up after 60 seconds.
        while (!exists(dir + "/d/frame-00003.cells") && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(exists(dir + "/d/frame-00003.cells")) << "the run did not start";
        kill(r.pid, sig);
        Ended e = finish(r);
        // The tool must end by the same signal, not by a normal exit.
        EXPECT_EQ(e.signal, sig) << strsignal(sig) << ": exit " << e.exit_code << " " << e.err;
        EXPECT_EQ(partial_files_under(dir), "") << strsignal(sig);
        EXPECT_FALSE(exists(dir + "/a.cast"));
        EXPECT_FALSE(exists(dir + "/v.mp4"));
        EXPECT_FALSE(exists(dir + "/d/index.tsv"));
        // A helper still running would have the case folder in its command line, as an ffmpeg
        // writing v.mp4 would.
        EXPECT_FALSE(process_mentions(dir + "/")) << "a helper still runs after " << strsignal(sig);
    }
}

} // namespace
