// hovetra-render end to end: a few seconds at low frame rate, each output kind checked.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef HOVETRA_RENDER_BIN
#define HOVETRA_RENDER_BIN ""
#endif

namespace {

struct Result {
    int exit_code;
    std::string err;
    std::string out;
};

std::string slurp(const char *path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

constexpr int NOT_RUN_AS_USER = 126; // the exit code when the program could not be run as the user asked,
                                     // or that user may not run it

// Runs a program with an argument vector (no shell); stdout and stderr are captured. With a user id,
// the program runs as that user, without supplementary groups.
Result run(std::vector<std::string> args, int as_user = -1) {
    // mkstemp replaces the XXXXXX in place, so each path must be a writable array; the filled-in
    // names are what slurp later reads and removes.
    char err_path[] = "/tmp/hovetra-render-test-XXXXXX";
    char out_path[] = "/tmp/hovetra-render-test-XXXXXX";
    // Both descriptors are opened before the fork so the child inherits them and can point its
    // stdout and stderr at the files.
    int err_fd = mkstemp(err_path), out_fd = mkstemp(out_path);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err_fd, 2);
        dup2(out_fd, 1);
        // The order matters: supplementary groups and the group id must be dropped while the
        // process still has root, since after setuid to another user those calls are refused.
        if (as_user >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(as_user)) != 0 ||
                             setuid(static_cast<uid_t>(as_user)) != 0))
            _exit(NOT_RUN_AS_USER);
        std::vector<char *> argv;
        // args is a by-value copy, so the pointers from data() stay valid until execvp replaces
        // the process.
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // execvp searches PATH, which is how bare names such as "rm" and "ffprobe" are found.
        execvp(argv[0], argv.data());
        // Reached only when exec fails: 127 normally, but 126 when running as a user, so a user
        // who cannot run the binary counts as not run as asked.
        _exit(as_user >= 0 ? NOT_RUN_AS_USER : 127);
    }
    int status = 0;
    // The parent waits for the child before closing and reading, so both files hold all output
    // when slurped.
    waitpid(pid, &status, 0);
    close(err_fd);
    close(out_fd);
    // A child killed by a signal reports -1, which matches no expected exit code.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string err = slurp(err_path);
    return {code, err, slurp(out_path)};
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// Each test gets its own fresh directory under /tmp, removed afterwards with rm -rf through run.
class RenderTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here leaves out_ empty, so TearDown then has nothing to remove.
        if (std::string(HOVETRA_RENDER_BIN).empty()) GTEST_SKIP() << "hovetra-render is not built here";
        char dir[] = "/tmp/hovetra-render-out-XXXXXX";
        out_ = mkdtemp(dir);
    }
    void TearDown() override {
        if (!out_.empty()) run({"rm", "-rf", out_});
    }
    std::string out_;
};

// 2 s at 5 fps: frames at 0, 0.2, ... 2.0 and one more past --to that is computed but not written.
const std::vector<std::string> SHORT_RUN = {HOVETRA_RENDER_BIN, "--fps", "5", "--to", "2"};

// 2 s at 5 fps gives the 11 frames 0 to 10, at 0.0, 0.2, ... 2.0 s.
TEST_F(RenderTool, DumpHasOneCellAndPictureFilePerFrameAndAnIndex) {
    auto args = SHORT_RUN;
    args.insert(args.end(), {"--silent", "--dump", out_ + "/dump"});
    Result r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto index = lines_of(read_file(out_ + "/dump/index.tsv"));
    ASSERT_EQ(index.size(), 12u); // header + 11 frames
    EXPECT_EQ(index[0], "frame\tt\twindow\tcell_mode\tfocal_length\tlight_x\tlight_y\tlight_z\toverlay");
    // rfind with position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(index[1].rfind("0\t0.000000\t1\t0\t", 0), 0u) << index[1];
    EXPECT_EQ(index[11].rfind("10\t2.000000\t1\t0\t", 0), 0u) << index[11];
    for (int f = 0; f <= 10; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "/dump/frame-%05d", f);
        // 12000 bytes is 4000 cells (80 by 50) at 3 bytes each; the PNG test reads the first 4000
        // as characters and the rest as two bytes per cell.
        EXPECT_EQ(read_file(out_ + name + ".cells").size(), 12000u);
        // 81 × 51 × 3 × 4 = 49572 bytes per picture file.
        EXPECT_EQ(read_file(out_ + name + ".rgb").size(), 81u * 51u * 3u * 4u);
    }
    // Nothing of the frame past --to, which is computed but not written.
    std::vector<std::string> names;
    if (DIR *dir = opendir((out_ + "/dump").c_str())) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    // The index plus one .cells and one .rgb file for each of the 11 frames: 23 names, dot entries
    // excluded.
    EXPECT_EQ(names.size(), 1u + 2u * 11u);
    EXPECT_FALSE(exists(out_ + "/dump/frame-00011.cells"));
    EXPECT_FALSE(exists(out_ + "/dump/frame-00011.rgb"));
}

// With --from 1 at 5 fps the first frame written is frame 5, so frames 5 to 10 are compared
// between the two runs.
TEST_F(RenderTool, SameArgumentsGiveIdenticalDumps) {
    for (const char *d : {"/a", "/b"}) {
        auto args = SHORT_RUN;
        args.insert(args.end(), {"--spectrum-const", "0.6", "--from", "1", "--dump", out_ + d});
        ASSERT_EQ(run(args).exit_code, 0);
    }
    for (int f = 5; f <= 10; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%05d", f);
        for (const char *ext : {".cells", ".rgb"}) {
            std::string a = read_file(out_ + "/a" + name + ext);
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(a, read_file(out_ + "/b" + name + ext)) << name << ext;
        }
    }
    EXPECT_FALSE(exists(out_ + "/a/frame-00004.cells")); // before --from: computed, not written
    EXPECT_EQ(read_file(out_ + "/a/index.tsv"), read_file(out_ + "/b/index.tsv"));
}

// Console colours as the console shows them: dark 128, grey 192, bright 255.
void console_rgb(int c, int rgb[3]) {
    int level = (c & 8) ? 255 : 128;
    rgb[0] = (c & 4) ? level : 0;
    rgb[1] = (c & 2) ? level : 0;
    rgb[2] = (c & 1) ? level : 0;
    if (c == 7) rgb[0] = rgb[1] = rgb[2] = 192;
    if (c == 8) rgb[0] = rgb[1] = rgb[2] = 128;
}

// At 5 fps, 1.5 s lies between frame 7 (1.4 s) and frame 8 (1.6 s); the test expects a PNG of
// frame 8 and none of frame 7.
TEST_F(RenderTool, PngShowsEachCellInItsConsoleColours) {
    auto args = SHORT_RUN;
    // The dump goes into the same folder, so the .cells file of frame 8 sits beside its PNG.
    args.insert(args.end(), {"--spectrum-const", "0.6", "--png-at", "1.5", "--png", out_, "--dump", out_});
    Result r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int w = 0, h = 0, n = 0;
    unsigned char *pixels = stbi_load((out_ + "/frame-00008.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_FALSE(exists(out_ + "/frame-00007.png"));
    EXPECT_EQ(w % 80, 0);
    EXPECT_EQ(h % 50, 0);
    // Cell size in pixels, from the 80 by 50 grid the image must divide into exactly.
    const int cw = w / 80, ch = h / 50;
    EXPECT_GE(cw, 8);
    EXPECT_GE(ch, 8);
    std::string cells = read_file(out_ + "/frame-00008.cells");
    ASSERT_EQ(cells.size(), 12000u);
    // Blank cells (space or byte 0) are their background colour throughout; every cell's pixels use only
    // its two colours.
    int blanks = 0;
    for (int i = 0; i < 4000; ++i) {
        unsigned char c = static_cast<unsigned char>(cells[i]);
        // Each cell's attribute is at 4000 + 2i; its low four bits are the foreground and the high
        // four the background.
        int attr = static_cast<unsigned char>(cells[4000 + 2 * i]);
        int fg[3], bg[3];
        console_rgb(attr & 15, fg);
        console_rgb(attr >> 4, bg);
        bool blank = c == 0x20 || c == 0;
        blanks += blank;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // Cell i is at row i / 80 and column i % 80; for example, cell 81 covers pixel
                // rows ch to 2ch - 1 and columns cw to 2cw - 1.
                const unsigned char *p = pixels + (((i / 80) * ch + y) * w + (i % 80) * cw + x) * 3;
                bool is_bg = p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2];
                bool is_fg = p[0] == fg[0] && p[1] == fg[1] && p[2] == fg[2];
                ASSERT_TRUE(is_bg || (is_fg && !blank)) << "cell " << i << " pixel " << x << "," << y;
            }
    }
    // At least one blank cell, so the background-only branch of the check is exercised.
    EXPECT_GT(blanks, 0);
    stbi_image_free(pixels);
}

// 80 by 50 cells at 8 by 8 pixels give 640 by 400; at 8 by 16, 640 by 800.
TEST_F(RenderTool, PngIsSquareCellsBy8x8UnlessThe8x16FontIsAsked) {
    struct {
        std::vector<std::string> font;
        int width, height;
    } cases[] = {{{}, 640, 400}, {{"--font", "8x8"}, 640, 400}, {{"--font", "8x16"}, 640, 800}};
    int run_index = 0;
    for (const auto &c : cases) {
        std::string dir = out_ + "/" + std::to_string(run_index++);
        // --to 0 renders one frame, so only frame-00000.png is written.
        std::vector<std::string> args = {HOVETRA_RENDER_BIN, "--silent", "--to", "0", "--png", dir};
        args.insert(args.end(), c.font.begin(), c.font.end());
        Result r = run(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        int w = 0, h = 0, n = 0;
        // stbi_info reads only the image header, enough for width and height.
        ASSERT_TRUE(stbi_info((dir + "/frame-00000.png").c_str(), &w, &h, &n)) << dir;
        EXPECT_EQ(w, c.width) << (c.font.empty() ? "default" : c.font[1]);
        EXPECT_EQ(h, c.height) << (c.font.empty() ? "default" : c.font[1]);
    }
}

TEST_F(RenderTool, CastHasHeaderAndEventsOnTheVirtualClock) {
    auto args = SHORT_RUN;
    args.insert(args.end(), {"--spectrum-const", "0.6", "--from", "1", "--cast", out_ + "/demo.cast"});
    Result r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto lines = lines_of(read_file(out_ + "/demo.cast"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"version\": 2"), std::string::npos);
    EXPECT_NE(lines[0].find("\"width\": 80"), std::string::npos);
    EXPECT_NE(lines[0].find("\"height\": 50"), std::string::npos);
    double last = -1;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Each event line starts with "[", so parsing begins one character in, at the time.
        double time = std::strtod(lines[i].c_str() + 1, nullptr);
        EXPECT_GE(time, last) << lines[i].substr(0, 40);
        EXPECT_NE(lines[i].find(", \"o\", \""), std::string::npos);
        last = time;
    }
    // With --from 1 the clock starts at 1 s, so the frame at 2.0 s is stamped 1.0.
    EXPECT_DOUBLE_EQ(last, 1.0); // frames at 1.0 .. 2.0 s, timed from --from
}

TEST_F(RenderTool, VideoLastsAsLongAsTheRunWithCellsDoubled) {
    // run returns 127 when ffprobe cannot be executed, so the test is skipped where it is not
    // installed.
    if (run({"ffprobe", "-version"}).exit_code != 0) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    auto args = SHORT_RUN;
    args.insert(args.end(), {"--silent", "--video", out_ + "/demo.mp4"});
    Result r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Result probe = run({"ffprobe", "-v", "error", "-show_entries", "format=duration:stream=width,height",
                        "-of", "default=noprint_wrappers=1", out_ + "/demo.mp4"});
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    // 80 by 50 cells at 16 pixels each give 1280 by 800.
    EXPECT_NE(probe.out.find("width=1280\n"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("height=800\n"), std::string::npos) << probe.out;
    size_t duration = probe.out.find("duration=");
    ASSERT_NE(duration, std::string::npos) << probe.out;
    // 11 frames at 5 fps last 11 / 5 = 2.2 s, within 0.25 s.
    EXPECT_NEAR(std::strtod(probe.out.c_str() + duration + 9, nullptr), 11.0 / 5.0, 0.25);
}

TEST_F(RenderTool, BadArgumentsAreOneLineErrorsWithExitTwo) {
    // Each case has a different fault, named in failures by its first argument: an unknown option,
    // a bad or missing value, an unknown font, an inverted range, a dump folder that cannot be
    // created, absent music.
    const std::vector<std::vector<std::string>> cases = {
        {HOVETRA_RENDER_BIN, "--frobnicate"},
        {HOVETRA_RENDER_BIN, "--fps", "zero"},
        {HOVETRA_RENDER_BIN, "--fps"},
        {HOVETRA_RENDER_BIN, "--font", "8x12"},
        {HOVETRA_RENDER_BIN, "--to", "1", "--from", "2"},
        {HOVETRA_RENDER_BIN, "--silent", "--dump", "/proc/hovetra-cannot-be-here"},
        {HOVETRA_RENDER_BIN, "--music", out_ + "/missing.ogg", "--to", "0"},
    };
    for (const auto &args : cases) {
        Result r = run(args);
        EXPECT_EQ(r.exit_code, 2) << args[1];
        // The error must fit on one line, prefixed with the tool's name.
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("hovetra-render: ", 0), 0u) << r.err;
    }
}

// The last frame, at 212.6 s, is written for a time up to it; a time or --from past the last frame
// written (past the demo, past --to, or between the last frame and --to) is one line and exit 2.
TEST_F(RenderTool, TimesWithAFrameAreWrittenAndTimesPastTheLastAreRefused) {
    // At 5 fps, 212.6 s is frame 212.6 × 5 = 1063.
    Result last = run({HOVETRA_RENDER_BIN, "--silent", "--fps", "5", "--png-at", "212.6", "--png", out_});
    EXPECT_EQ(last.exit_code, 0) << last.err;
    EXPECT_TRUE(exists(out_ + "/frame-01063.png")) << "no PNG of the last frame, at 212.6 s";
    // Each case pairs extra arguments with the exact message expected. In the --fps 1 cases, --to
    // 3.5 leaves frames at 0 to 3 s, so 3.2 lies past the last one.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--png-at", "212.7"}, "--png-at 212.7 is past the end of the demo, 212.6 s"},
        {{"--png-at", "40,300"}, "--png-at 300 is past the end of the demo, 212.6 s"},
        {{"--png-at", "5", "--to", "3"}, "--png-at 5 is past --to 3"},
        {{"--fps", "1", "--png-at", "3.2", "--to", "3.5"}, "--png-at 3.2 is past the last frame, at 3 s"},
        {{"--from", "300"}, "--from is past the end of the demo, 212.6 s"},
        {{"--from", "2", "--to", "1"}, "--to is before --from"},
        {{"--fps", "1", "--from", "3.2", "--to", "3.5"}, "--from 3.2 is past the last frame, at 3 s"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {HOVETRA_RENDER_BIN, "--silent", "--png", out_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        // The whole of stderr is compared, trailing newline included.
        EXPECT_EQ(r.err, "hovetra-render: " + c.message + "\n");
    }
}

// Music that does not open is named with the reason: the system's where it refused the file, or what
// is wrong with it. Root reads a file of mode 000, so that case runs as nobody when the test is root.
TEST_F(RenderTool, MusicThatDoesNotOpenIsNamedWithTheReason) {
    const int NOBODY = 65534;
    std::ofstream(out_ + "/plain.txt") << "not music\n";
    // A file whose only fault is that mode 000 keeps it from being read.
    std::ofstream(out_ + "/locked.ogg") << "OggS";
    ASSERT_EQ(chmod((out_ + "/locked.ogg").c_str(), 0), 0);
    // 0711 lets another user reach files by name without listing the folder, so the locked file
    // fails on its own permission.
    ASSERT_EQ(chmod(out_.c_str(), 0711), 0); // others may reach the files, not list them
    // A copy of the tool where nobody can run it: the build tree may lie in a folder only root enters.
    const std::string tool = out_ + "/hovetra-render";
    {
        std::ifstream from(HOVETRA_RENDER_BIN, std::ios::binary);
        std::ofstream(tool, std::ios::binary) << from.rdbuf();
    }
    // Others may read and run the copy, whatever folder the build binary lies in.
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    struct Case {
        std::string music, reason;
        bool unprivileged;
    } cases[] = {{out_ + "/missing.ogg", "No such file or directory", false},
                 {out_ + "/plain.txt/music.ogg", "Not a directory", false},
                 {out_, "not a regular file", false},
                 {out_ + "/plain.txt", "not an Ogg Vorbis stream it can play", false},
                 {out_ + "/locked.ogg", "Permission denied", true}};
    std::string not_run;
    for (const Case &c : cases) {
        // Only as root does the locked file need another user; otherwise the current user already
        // cannot read it.
        int as_user = c.unprivileged && geteuid() == 0 ? NOBODY : -1;
        Result r = run({as_user >= 0 ? tool : HOVETRA_RENDER_BIN, "--music", c.music, "--to", "0"}, as_user);
        // Exit 126 from a run as nobody means the switch of user or the exec failed, so the case
        // is listed as not checked rather than failed.
        if (r.exit_code == NOT_RUN_AS_USER && as_user >= 0) {
            not_run += " '" + c.reason + "'";
            continue;
        }
        EXPECT_EQ(r.exit_code, 2) << c.music;
        EXPECT_EQ(r.err, "hovetra-render: cannot open music '" + c.music + "': " + c.reason +
                             " (use --silent to render without it)\n");
    }
    // The skip comes after every other case has run, so the cases that could be checked still are.
    if (!not_run.empty())
        GTEST_SKIP() << "cannot run as user " << NOBODY << " here, so not checked:" << not_run;
}

TEST_F(RenderTool, HelpListsEveryOption) {
    Result r = run({HOVETRA_RENDER_BIN, "--help"});
    EXPECT_EQ(r.exit_code, 0);
    // Each option named in the cases above, plus --bench and --help, must appear in the help text
    // on stdout.
    for (const char *option : {"--fps", "--from", "--to", "--music", "--silent", "--spectrum-const", "--png",
                               "--font", "--png-at", "--cast", "--video", "--dump", "--bench", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

} // namespace
