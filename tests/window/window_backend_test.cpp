// The window backend on SDL's dummy video driver: its picture against the render tool's PNG of the same
// cells, letterboxing, keys, title, full screen, closing and the message box without a display.
#include "platform/picture/picture.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef HOVETRA_RENDER_BIN
// When the build names no render tool, the macro is left empty, and the pixel test checks for that
// and skips itself.
#define HOVETRA_RENDER_BIN ""
#endif

// The process environment is handed to posix_spawn unchanged, so the child sees the same
// variables, including SDL_VIDEODRIVER as set in SetUp.
extern char **environ;

namespace {

namespace window = platform::window_backend;
namespace picture = platform::picture;

// There is one cell per character of an 80-column, 50-row screen, 4000 in all. Every write and the
// character part of the .cells dump have this length.
constexpr int CELLS = 80 * 50;

// Each test gets a console handle from the window backend on the dummy driver, and the window is
// closed after the test.
class WindowBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window is expected to exist as soon as GetStdHandle returns, as checked below, so
        // the driver must be chosen first. The 1 replaces any driver the environment already
        // names.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        console_ = window::GetStdHandle(platform::STD_OUTPUT_HANDLE);
        ASSERT_NE(console_, nullptr);
        ASSERT_NE(window::sdl_window(), nullptr);
    }
    // TearDown also runs after a failed assertion, so the window is closed whatever the test did.
    void TearDown() override { window::close_window(); }

    // sdl_window returns an untyped pointer. The cast lets tests call SDL on the window directly.
    SDL_Window *sdl() { return static_cast<SDL_Window *>(window::sdl_window()); }

    // Writes a whole screen of characters and then its attributes, both from cell 0,0. The written
    // count is not checked.
    void show(const uint8_t *chars, const uint16_t *attrs) {
        uint32_t written = 0;
        window::WriteConsoleOutputCharacterA(console_, reinterpret_cast<const char *>(chars), CELLS, {0, 0},
                                             &written);
        window::WriteConsoleOutputAttribute(console_, attrs, CELLS, {0, 0}, &written);
    }

    // The window read back at its size, after asking for that size.
    std::vector<uint8_t> read_back(int width, int height) {
        // The resize reaches the backend as a window event, so _kbhit is called to handle it
        // before the pixels are read at the new size.
        SDL_SetWindowSize(sdl(), width, height);
        window::_kbhit(); // the window's events
        // Three bytes per pixel, RGB. The vector starts zeroed, so a failed read shows up below as
        // black pixels as well as through the expectation.
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        EXPECT_TRUE(window::read_back_pixels(rgb.data(), width, height)) << width << "x" << height;
        return rgb;
    }

    platform::Handle console_ = nullptr;
};

// Checks every pixel of a read-back window against a 640 x 400 picture placed in it, black around it.
void expect_picture_placed(const std::vector<uint8_t> &shown, int width, int height,
                           const uint8_t *picture_rgb, int scale, int x0, int y0) {
    // Checking stops after five wrong pixels, so a shifted picture reports a few pixels instead of
    // flooding the log. Both loops test the limit.
    int wrong = 0;
    for (int y = 0; y < height && wrong < 5; ++y)
        for (int x = 0; x < width && wrong < 5; ++x) {
            const uint8_t *p = shown.data() + (static_cast<size_t>(y) * width + x) * 3;
            // Window pixels map to picture pixels by integer division. For example, at scale 2 and
            // x0 = 60, x = 61 gives px 0, x = 1339 gives 639, and x = 1340 gives 640, which is
            // border.
            const int px = (x - x0) / scale, py = (y - y0) / scale;
            // The x >= x0 test is needed because division truncates toward zero. At x = x0 - 1 and
            // scale 2, px comes out as 0, not negative.
            const bool inside = x >= x0 && y >= y0 && px < 640 && py < 400;
            const uint8_t black[3] = {0, 0, 0};
            const uint8_t *want = inside ? picture_rgb + (static_cast<size_t>(py) * 640 + px) * 3 : black;
            if (std::memcmp(p, want, 3) != 0) {
                ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " (picture)" : " (border)") << " is "
                              << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " not " << int(want[0])
                              << "," << int(want[1]) << "," << int(want[2]);
                ++wrong;
            }
        }
}

// Runs argv[0] as a path, since posix_spawn does not search PATH, and waits for it. Returns its
// exit status, or -1 if it could not start or was ended by a signal. The arguments are taken by
// value so that data() gives writable char pointers.
int run(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the path of an entry whose name ends in the given ending and is longer than it. If several
// match, the last one read wins. The result is empty when nothing matches or the directory cannot
// be opened.
std::string only_file_ending(const std::string &dir, const std::string &ending) {
    std::string found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found = dir + "/" + name;
        }
        closedir(d);
    }
    return found;
}

TEST_F(WindowBackend, ShowsTheRenderToolsPictureOfTheSameCellsPixelForPixel) {
    if (std::string(HOVETRA_RENDER_BIN).empty()) GTEST_SKIP() << "hovetra-render is not built here";
    // mkdtemp rewrites the Xs in place, so the template has to be a writable array.
    char dir_template[] = "/tmp/hovetra-window-test-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    // 40 s: spectrum rings under the claw arm, many glyphs and colours.
    ASSERT_EQ(run({HOVETRA_RENDER_BIN, "--spectrum-const", "0.6", "--fps", "5", "--from", "40", "--to", "40",
                   "--png", dir, "--dump", dir}),
              0);
    const std::string cells_path = only_file_ending(dir, ".cells"), png_path = only_file_ending(dir, ".png");
    std::ifstream in(cells_path, std::ios::binary);
    std::vector<char> cells((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, n = 0;
    // The 3 forces RGB whatever the file holds. n receives the file's own channel count.
    uint8_t *png = stbi_load(png_path.c_str(), &w, &h, &n, 3);
    // The directory is removed before the assertions below, so a failing check does not leave it
    // behind.
    run({"/bin/rm", "-rf", dir});
    // The dump holds 4000 character bytes followed by 4000 two-byte attributes, 12000 bytes in
    // all.
    ASSERT_EQ(cells.size(), 3u * CELLS) << cells_path;
    ASSERT_NE(png, nullptr) << png_path;
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 400);
    uint8_t chars[CELLS];
    uint16_t attrs[CELLS];
    std::memcpy(chars, cells.data(), CELLS);
    // Attributes are stored low byte first. For example, the bytes 0x1E, 0x00 give the attribute
    // 0x001E.
    for (int i = 0; i < CELLS; ++i)
        attrs[i] = static_cast<uint16_t>(static_cast<uint8_t>(cells[CELLS + 2 * i]) |
                                         static_cast<uint8_t>(cells[CELLS + 2 * i + 1]) << 8);
    show(chars, attrs);
    // 1280 x 800 is exactly twice 640 x 400, so at scale 2 the picture fills the window with no
    // border.
    expect_picture_placed(read_back(1280, 800), 1280, 800, png, 2, 0, 0); // the default window
    expect_picture_placed(read_back(640, 400), 640, 400, png, 1, 0, 0);
    stbi_image_free(png);
}

// For 1400 x 900, both 1400 / 640 and 900 / 400 give 2, so the picture is 1280 x 800. It is
// centred at (1400 - 1280) / 2 = 60 and (900 - 800) / 2 = 50. At 1920 x 1000 the height limits the
// scale to 2.
TEST_F(WindowBackend, LargestWholeMultipleCentredOnBlack) {
    uint8_t chars[CELLS];
    uint16_t attrs[CELLS];
    for (int i = 0; i < CELLS; ++i) {
        chars[i] = static_cast<uint8_t>(i); // every glyph, every colour pair
        attrs[i] = static_cast<uint16_t>((i / 256) * 17 + i % 256);
    }
    show(chars, attrs);
    std::vector<uint8_t> expected(640 * 400 * 3);
    // The reference is drawn by the picture library from the same cells, into an RGB buffer 640
    // pixels wide with a row stride of 640 * 3.
    picture::draw_cells(chars, attrs, picture::FONT_8X8, 1, 3, expected.data(), 640 * 3);
    struct {
        int width, height, scale, x, y;
    } cases[] = {{1400, 900, 2, 60, 50}, {700, 450, 1, 30, 25}, {1920, 1000, 2, 320, 100}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        expect_picture_placed(read_back(c.width, c.height), c.width, c.height, expected.data(), c.scale, c.x,
                              c.y);
    }
}

TEST_F(WindowBackend, KeysReachKbhitAndGetchAsConsoleCodes) {
    // Pushes a key-down event into SDL's queue. The backend reads it on the next _kbhit.
    auto key = [](SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    auto text = [](const char *utf8) {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    };
    EXPECT_EQ(window::_kbhit(), 0);
    key(SDLK_a); // a letter gives its text event; the key itself queues nothing
    text("a");
    text("\xC3\xA9");     // é, code page 850 byte 0x82
    text("\xE2\x82\xAC"); // €, not in code page 850: dropped
    key(SDLK_RETURN);
    key(SDLK_UP);
    key(SDLK_F1);
    key(SDLK_DELETE);
    key(SDLK_c, KMOD_LCTRL);
    key(SDLK_ESCAPE);
    // Extended keys arrive as two codes: Up is 224, 72; Delete is 224, 83; F1 is 0, 59. The letter
    // comes once, from its text event. The euro sign yields nothing, so eleven codes in all.
    const int want[] = {'a', 0x82, 13, 224, 72, 0, 59, 224, 83, 3, 27};
    for (int code : want) {
        ASSERT_EQ(window::_kbhit(), 1);
        EXPECT_EQ(window::_getch(), code);
    }
    EXPECT_EQ(window::_kbhit(), 0);
}

TEST_F(WindowBackend, F11AndAltEnterToggleFullScreenWithoutAKey) {
    auto key = [](SDL_Keycode sym, uint16_t mod) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    auto full_screen = [&] { return (SDL_GetWindowFlags(sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    ASSERT_FALSE(full_screen());
    key(SDLK_F11, KMOD_NONE);
    // The toggle keys are consumed: nothing is reported as pending, yet the full-screen flag
    // changes.
    EXPECT_EQ(window::_kbhit(), 0);
    EXPECT_TRUE(full_screen());
    key(SDLK_RETURN, KMOD_LALT);
    EXPECT_EQ(window::_kbhit(), 0);
    EXPECT_FALSE(full_screen());
}

TEST_F(WindowBackend, TitleIsTheConsoleTitleInUtf8) {
    window::SetConsoleTitleA("FPS=0042");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl()), "FPS=0042");
    // The title bytes are read as code page 850 and converted to UTF-8, so 0x82 becomes the
    // two-byte é, as in the key test.
    window::SetConsoleTitleA(" by Quellbranox !  fullscreen = Alt + Entrer \x82");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl()), " by Quellbranox !  fullscreen = Alt + Entrer \xC3\xA9");
}

TEST_F(WindowBackend, ClosingTheWindowEndsWithExitZero) {
    // The body runs in a child process. The quit event must end it with status 0 during _kbhit,
    // and exit(3) makes the test fail if it does not.
    EXPECT_EXIT(
        {
            SDL_Event e = {};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            window::_kbhit();
            std::exit(3); // not reached when closing ends the program
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowBackend, MessageBoxWithoutADisplayIsALineOnStandardError) {
    unsetenv("DISPLAY"); // SDL would try the X and Wayland boxes whatever the video driver
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    // With no display, the box becomes a "title: text" line on standard error and the call returns
    // 1.
    EXPECT_EQ(window::MessageBoxA(nullptr, "Impossible d'ouvrir la musique", "Incorrect fmod.DLL", 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Incorrect fmod.DLL: Impossible d'ouvrir la musique\n");
}

TEST_F(WindowBackend, ConsoleCallsAcceptOnlyThe80By50Screen) {
    // The rectangle {1, 1, 80, 50} is accepted, while the same rectangle made 132 wide is refused.
    const platform::SmallRect screen = {1, 1, 80, 50}, wide = {1, 1, 132, 50};
    EXPECT_TRUE(window::SetConsoleWindowInfo(console_, true, &screen));
    EXPECT_FALSE(window::SetConsoleWindowInfo(console_, true, &wide));
    EXPECT_TRUE(window::SetConsoleScreenBufferSize(console_, {80, 50}));
    EXPECT_FALSE(window::SetConsoleScreenBufferSize(console_, {80, 25}));
    // Code page 850 is accepted for output, and 437 is refused for input.
    EXPECT_TRUE(window::SetConsoleOutputCP(850));
    EXPECT_FALSE(window::SetConsoleCP(437));
    // A write past the end is cut at the last cell.
    uint8_t chars[CELLS] = {};
    uint32_t written = 0;
    EXPECT_TRUE(window::WriteConsoleOutputCharacterA(console_, reinterpret_cast<const char *>(chars), CELLS,
                                                     {0, 49}, &written));
    // Starting at column 0 of row 49 leaves 80 cells. Of the 4000 asked for, 80 are written, and
    // the call still succeeds.
    EXPECT_EQ(written, 80u);
    EXPECT_EQ(window::GetStdHandle(0), nullptr);
}

} // namespace
