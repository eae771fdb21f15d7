// picture_check: runs the whole timeline offline with the music's spectrum and prints, per window, how
// often the picture is lit; with --floors it also fails when a window falls below its floor.
#include "platform/offline/offline.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace hovetra;

// Each figure named here is measured by measure_frame and printed by print_figures; the floor file
// format is the one check_floors parses, where a plain line is a lit_share floor and a mode2 line
// bounds the mode_2 share from both sides.
const char *const USAGE = R"(usage: picture_check [--music FILE] [--fps N] [--floors FILE]

Runs the demo's timeline from 0 s on a virtual clock at N frames per second (default 4) with the
spectrum of FILE (default Morv-Quintaleb.ogg) and prints one row per window:
  lit_share    share of frames in which at least 30 % of the 80x50 cells are lit, a cell being lit
               when its brightest channel in FrameBuffer just before conversion is at least 0.25
  lit_cells    mean share of lit cells over the window's frames
  bins_4_6     mean of spectrum bins 4-6 over the window's frames
  mode_2       share of frames converted with cell mode 2 (window 5 switches to it on loud bin 4)
--floors FILE  checks the figures: lines "WINDOW LEAST_LIT_SHARE" and "mode2 WINDOW LEAST MOST";
               '#' starts a comment. Exits 1 when a figure is outside its limits.
)";

// measure_frame ignores any CurrentWindow outside 1..20, so frames before the first window or
// after the last leave no figures.
constexpr int WINDOWS = 20;
constexpr float LIT_LEVEL = 0.25f;       // brightest channel of a lit cell
// With 4000 cells, a frame with 1200 lit cells has share 0.3 and counts as lit; one with 1199 has
// 0.29975 and does not.
constexpr float LIT_SCREEN_SHARE = 0.3f; // cells lit for a frame to count as lit

// Per-window counts and running sums; print_figures and check_floors turn them into shares and
// means by dividing by frames.
struct WindowFigures {
    long frames = 0, lit_frames = 0, mode2_frames = 0;
    double lit_cells = 0.0, bins_4_6 = 0.0;
};

// Sized WINDOWS + 1 so that a window number indexes it directly; entry 0 is never written.
WindowFigures Figures[WINDOWS + 1]; // by window number 1..20
double Fps = 4.0;
long Frame = 0;

// Exit status 2 for bad usage or files, apart from status 1 for a missed limit.
[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "picture_check: %s\n", message.c_str());
    std::exit(2);
}

// Share of the 80x50 cells whose brightest channel reaches LIT_LEVEL; NaN channels never count.
float lit_cell_share() {
    int lit = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            // Same offset as frame_index, x*153 + y*3; the margin column 80 and row 50 are never
            // read.
            const float *c = FrameBuffer + x * GRID_ROWS * 3 + y * 3;
            // Any one channel is enough: (0.3, 0, 0) is lit, (0.2, 0.2, 0.2) is not.
            if (c[0] >= LIT_LEVEL || c[1] >= LIT_LEVEL || c[2] >= LIT_LEVEL) ++lit;
        }
    return static_cast<float>(lit) / CELL_COUNT;
}

// Runs with the finished picture of each frame, before the conversion clears it.
void measure_frame() {
    if (CurrentWindow < 1 || CurrentWindow > WINDOWS) return;
    WindowFigures &w = Figures[CurrentWindow];
    float share = lit_cell_share();
    // Read in the same frame as the picture, so each window's bins line up with its lit figures.
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    ++w.frames;
    if (share >= LIT_SCREEN_SHARE) ++w.lit_frames;
    if (CellMode == 2) ++w.mode2_frames;
    w.lit_cells += share;
    // The mean of the three bins is summed per frame and divided by the frame count only when
    // printed.
    w.bins_4_6 += (bins[4] + bins[5] + bins[6]) / 3.0;
}

// After each presented frame the virtual clock moves to the next frame's time.
void next_frame() {
    ++Frame;
    // Computed from the frame count, not added up, so rounding never builds up: at 3 fps frame 1
    // is 333 ms and frame 2 is 667 ms.
    platform::offline::set_time_ms(static_cast<uint32_t>(std::llround(Frame * 1000.0 / Fps)));
}

// A window with no frames gets 0, so an unreached window fails any positive floor.
double share(long part, long whole) {
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

void print_figures() {
    std::printf("window  frames  lit_share  lit_cells  bins_4_6  mode_2\n");
    for (int n = 1; n <= WINDOWS; ++n) {
        const WindowFigures &w = Figures[n];
        std::printf("%6d  %6ld  %9.2f  %9.2f  %8.3f  %6.2f\n", n, w.frames, share(w.lit_frames, w.frames),
                    w.frames ? w.lit_cells / w.frames : 0.0, w.frames ? w.bins_4_6 / w.frames : 0.0,
                    share(w.mode2_frames, w.frames));
    }
}

// Compares the figures with the limits in `path`; prints each miss and returns how many there were.
int check_floors(const char *path) {
    std::FILE *file = std::fopen(path, "r");
    if (!file) fail(std::string("cannot read ") + path);
    int misses = 0, checks = 0, line_number = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        ++line_number;
        // Cuts the line at its first '#', so a comment after a limit is ignored.
        if (char *hash = std::strchr(line, '#')) *hash = '\0';
        int window = 0;
        double least = 0.0, most = 0.0;
        char extra = 0;
        // Only a count of exactly 3 matches: a fourth field would fill extra and make it 4. "mode2
        // 25 0 1" matches here but fails the window range, then fails the plain form on "mode2",
        // and ends as "not a limit".
        if (std::sscanf(line, " mode2 %d %lf %lf %c", &window, &least, &most, &extra) == 3 && window >= 1 &&
            window <= WINDOWS) {
            double s = share(Figures[window].mode2_frames, Figures[window].frames);
            ++checks;
            // For "mode2 5 0.1 0.6", a share of 0.7 or 0.05 counts as a miss.
            if (s < least || s > most) {
                std::printf("FAIL window %d: cell mode 2 on %.2f of its frames, outside %.2f..%.2f\n", window,
                            s, least, most);
                ++misses;
            }
        } else if (std::sscanf(line, " %d %lf %c", &window, &least, &extra) == 2 && window >= 1 &&
                   window <= WINDOWS) {
            double s = share(Figures[window].lit_frames, Figures[window].frames);
            ++checks;
            // A plain line only sets a floor: a lit share above it never misses.
            if (s < least) {
                std::printf("FAIL window %d: lit share %.2f below its floor %.2f\n", window, s, least);
                ++misses;
            }
        } else if (std::strspn(line, " \t\r\n") != std::strlen(line)) {
            // Closed first because fail exits without returning.
            std::fclose(file);
            fail(std::string(path) + ":" + std::to_string(line_number) + ": not a limit");
        }
    }
    std::fclose(file);
    // A file with nothing but comments is an error, not a pass.
    if (checks == 0) fail(std::string(path) + " holds no limits");
    std::printf("picture check: %d of %d limits held\n", checks - misses, checks);
    return misses;
}

} // namespace

int main(int argc, char **argv) {
    std::string music = MUSIC_FILE;
    const char *floors = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // Every option except --help takes a value, so any option given last, unknown ones too,
        // fails here.
        if (i + 1 >= argc) fail("missing value for " + a + " (see --help)");
        if (a == "--music") {
            music = argv[++i];
        } else if (a == "--fps") {
            char *end = nullptr;
            Fps = std::strtod(argv[++i], &end);
            // end must reach the end of the text, so "4x" is refused; a NaN fails the range test.
            if (*end != '\0' || !(Fps >= 1.0 && Fps <= 1000.0)) fail("--fps takes a number from 1 to 1000");
        } else if (a == "--floors") {
            floors = argv[++i];
        } else {
            fail("unknown option '" + a + "' (see --help)");
        }
    }
    init_frame_pipeline();
    // The clock is set to 0 before the stream opens and plays, so playback and the timeline both
    // start at 0 ms.
    platform::offline::set_time_ms(0);
    platform::FSOUND_Init(44100, 16, 0);
    MusicStream = platform::FSOUND_Stream_Open(music.c_str(), 0, 0, 0);
    if (!MusicStream) fail("cannot open music '" + music + "'");
    // With the FFT unit active, FSOUND_DSP_GetSpectrum gives the music's spectrum to the scenes
    // and to measure_frame.
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    platform::FSOUND_Stream_Play(-1, MusicStream);
    StartTime = 0.0f;
    // measure_frame runs before convert_frame clears FrameBuffer; next_frame runs after each
    // present to move the clock. Both are unset once the timeline returns.
    BeforeConvertHook = measure_frame;
    platform::offline::set_present_hook(next_frame);
    run_timeline();
    platform::offline::set_present_hook(nullptr);
    BeforeConvertHook = nullptr;
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    platform::FSOUND_Stream_Close(MusicStream);
    platform::FSOUND_Close();
    print_figures();
    // Exit 1 only when --floors was given and a limit missed; otherwise 0.
    return floors && check_floors(floors) > 0 ? 1 : 0;
}
