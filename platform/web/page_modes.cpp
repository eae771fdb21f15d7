// The page's ways of running the demo (live, one frame at a time, timed), its start screen and the
// timing table. The test and timing runs read the shell's SceneTime and CurrentWindow, as the render
// tool does.
#include "platform/picture/picture.h"
#include "platform/web/page_calls.h"
#include "platform/web/page_modes.h"
#include "platform/web/web.h"
#include "shell/shell.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::web {
namespace {

enum class Run { LIVE, STOP_AT, BENCH, WARM_UP };
Run Mode = Run::LIVE;
bool Silent = false;
double StopAt = 0.0;  // STOP_AT: the first frame whose t reaches this is shown, then the run stops
double BenchTo = 0.0; // BENCH: frames after this t are not timed and the timeline is ended

constexpr double VIRTUAL_FPS = 30.0;
double ClockFps = VIRTUAL_FPS;          // a warm-up run steps its clock faster
constexpr double YIELD_EVERY_MS = 50.0; // a virtual run gives the page its turn this often
int Frame = 0;                          // frames presented on the virtual clock
uint32_t VirtualMs = 0;
bool PastEnd = false; // the clock has jumped past the last window
double LastYieldMs = 0.0;

constexpr int WIDTH = picture::COLUMNS * picture::GLYPH_WIDTH;
constexpr int HEIGHT = picture::ROWS * 8; // rows of the 8x8 font
uint8_t Pixels[WIDTH * HEIGHT * 4];       // R, G, B, A

constexpr int BENCH_ROWS = 48;
constexpr int BENCH_FRAMES = 8192; // more than the 6378 frames of the whole demo at 30 fps
char BenchLabels[BENCH_ROWS][48];  // window and sub-scene, in the order first seen
int BenchRowCount = 0;
float BenchMs[BENCH_FRAMES];     // compute time of each timed frame, ms
float BenchDrawMs[BENCH_FRAMES]; // its drawing into the canvas, ms
float BenchT[BENCH_FRAMES];      // its scene time, s
uint8_t BenchRowOf[BENCH_FRAMES];
int BenchFrames = 0;
double FrameStartMs = 0.0;       // page clock when the music started or the previous frame was handed over
constexpr int SLOWEST_SHOWN = 8; // the slowest frames listed under the table
constexpr double SLOW_FRAME_MS = 4.0; // a timed frame this slow is named in the browser's timeline
char BenchTable[(BENCH_ROWS + 1 + SLOWEST_SHOWN + 1) * 128];

void advance_virtual_clock() {
    ++Frame;
    // Past the last timed frame the clock jumps beyond the last window, so the timeline ends after one more.
    double next = PastEnd ? 1e6 : std::round(Frame * 1000.0 / ClockFps);
    VirtualMs = static_cast<uint32_t>(next);
    if (emscripten_get_now() - LastYieldMs >= YIELD_EVERY_MS) {
        web_yield();
        LastYieldMs = emscripten_get_now();
    }
}

int bench_row(const char *label) {
    for (int r = 0; r < BenchRowCount; ++r)
        if (std::strcmp(BenchLabels[r], label) == 0) return r;
    if (BenchRowCount == BENCH_ROWS) return -1;
    std::snprintf(BenchLabels[BenchRowCount], sizeof BenchLabels[0], "%s", label);
    return BenchRowCount++;
}

// Times the frame's computation, then its drawing into the canvas, which the live run adds to it.
void record_bench_frame(const uint8_t *chars, const uint16_t *attrs) {
    double end_ms = emscripten_get_now();
    double ms = end_ms - FrameStartMs;
    double draw_start = emscripten_get_now();
    draw_to_canvas(chars, attrs);
    double draw_ms = emscripten_get_now() - draw_start;
    float t = hovetra::SceneTime;
    if (static_cast<double>(t) > BenchTo) PastEnd = true; // t widened, as the render tool compares
    if (PastEnd || BenchFrames == BENCH_FRAMES) return;
    char label[48];
    hovetra::window_label(hovetra::CurrentWindow, t, label, sizeof label);
    int row = bench_row(label);
    if (row < 0) return;
    BenchMs[BenchFrames] = static_cast<float>(ms);
    BenchDrawMs[BenchFrames] = static_cast<float>(draw_ms);
    BenchT[BenchFrames] = t;
    if (ms >= SLOW_FRAME_MS) {
        char name[96];
        std::snprintf(name, sizeof name, "hovetra: slow frame %.3f s (%s) %.2f ms", static_cast<double>(t),
                      label, ms);
        web_mark_span(name, FrameStartMs, end_ms);
    }
    BenchRowOf[BenchFrames] = static_cast<uint8_t>(row);
    ++BenchFrames;
}

float Sorted[BENCH_FRAMES];

// Median, min and max of one row's frames in `times`, and the index of its first slowest frame.
int row_figures(const float *times, int row, float *median, float *low, float *high, int *slowest) {
    int n = 0;
    *slowest = -1;
    for (int i = 0; i < BenchFrames; ++i) {
        if (BenchRowOf[i] != row) continue;
        if (*slowest < 0 || times[i] > times[*slowest]) *slowest = i;
        Sorted[n++] = times[i];
    }
    std::sort(Sorted, Sorted + n);
    *median = n % 2 ? Sorted[n / 2] : (Sorted[n / 2 - 1] + Sorted[n / 2]) / 2;
    *low = Sorted[0];
    *high = Sorted[n - 1];
    return n;
}

int SlowestOrder[BENCH_FRAMES];

// The indices of the timed frames, slowest first; how many.
int frames_by_time() {
    for (int i = 0; i < BenchFrames; ++i) SlowestOrder[i] = i;
    std::stable_sort(SlowestOrder, SlowestOrder + BenchFrames,
                     [](int a, int b) { return BenchMs[a] > BenchMs[b]; });
    return BenchFrames;
}

// Text placed on a grid, centred on its row.
void put_centred(uint8_t *chars, uint16_t *attrs, int row, const char *text, uint16_t colour) {
    int length = static_cast<int>(std::strlen(text));
    int x = (picture::COLUMNS - length) / 2;
    for (int i = 0; i < length; ++i) {
        chars[row * picture::COLUMNS + x + i] = static_cast<uint8_t>(text[i]);
        attrs[row * picture::COLUMNS + x + i] = colour;
    }
}

// The start screen, in its own grid so that the demo's cells are left alone.
void draw_start_screen(bool loading) {
    static uint8_t chars[picture::COLUMNS * picture::ROWS];
    static uint16_t attrs[picture::COLUMNS * picture::ROWS];
    std::memset(chars, ' ', sizeof chars);
    std::fill(attrs, attrs + picture::COLUMNS * picture::ROWS, uint16_t{0x07});
    put_centred(chars, attrs, 20, "h o v e t r a", 0x0F);
    put_centred(chars, attrs, 22, "a text-mode demo", 0x07);
    put_centred(chars, attrs, 27, loading ? "loading ..." : "press a key or click to start", 0x0E);
    put_centred(chars, attrs, 44, "Escape stops the demo and comes back here", 0x08);
    draw_to_canvas(chars, attrs);
}

} // namespace

bool on_virtual_clock() {
    return Mode != Run::LIVE;
}
uint32_t virtual_ms() {
    return VirtualMs;
}
bool silenced() {
    return Silent;
}
bool past_end() {
    return PastEnd;
}

void wait_for_start(bool music) {
    if (Mode == Run::LIVE) draw_start_screen(false);
    // A timing run waits here too, unseen, for the page to do what it does behind the start screen.
    if (Mode == Run::LIVE || Mode == Run::BENCH) web_wait_for_start(music ? 1 : 0);
}

void music_started() {
    FrameStartMs = emscripten_get_now();
}

void draw_to_canvas(const uint8_t *chars, const uint16_t *attrs) {
    picture::draw_cells(chars, attrs, picture::FONT_8X8, 1, 4, Pixels, WIDTH * 4);
    web_draw_pixels(Pixels, WIDTH, HEIGHT);
}

void present_cells(const uint8_t *chars, const uint16_t *attrs) {
    switch (Mode) {
    case Run::LIVE:
        draw_to_canvas(chars, attrs);
        web_wait_frame();
        return;
    case Run::STOP_AT:
        if (static_cast<double>(hovetra::SceneTime) >= StopAt) {
            draw_to_canvas(chars, attrs);
            web_frame_shown(hovetra::SceneTime, Frame);
            web_suspend();
        }
        advance_virtual_clock();
        return;
    case Run::BENCH:
        record_bench_frame(chars, attrs);
        advance_virtual_clock();
        FrameStartMs = emscripten_get_now();
        return;
    case Run::WARM_UP:
        picture::draw_cells(chars, attrs, picture::FONT_8X8, 1, 4, Pixels, WIDTH * 4); // not shown
        advance_virtual_clock();
        return;
    }
}

} // namespace platform::web

using namespace platform::web;
namespace picture = platform::picture;

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_stop_at(double seconds) {
    Mode = Run::STOP_AT;
    StopAt = seconds;
}

EMSCRIPTEN_KEEPALIVE void web_bench_until(double seconds) {
    Mode = Run::BENCH;
    BenchTo = seconds;
}

// Runs the whole timeline unseen on a clock of `fps` frames a second, in an instance of its own: every
// window's code runs often enough for the browser to compile it fully before the demo's own run needs
// it, since instances of one module share its compiled code.
EMSCRIPTEN_KEEPALIVE void web_warm_up(double fps) {
    Mode = Run::WARM_UP;
    ClockFps = fps > 0.0 ? fps : VIRTUAL_FPS;
}

EMSCRIPTEN_KEEPALIVE void web_silence() {
    Silent = true;
}

EMSCRIPTEN_KEEPALIVE void web_show_loading_screen() {
    draw_start_screen(true);
}

// One row per window and sub-scene, with the scene time of its slowest frame, then the slowest frames
// of the whole run.
EMSCRIPTEN_KEEPALIVE const char *web_bench_table() {
    constexpr int SIZE = static_cast<int>(sizeof BenchTable);
    int at = std::snprintf(BenchTable, sizeof BenchTable, "%-24s %7s %10s %10s %10s %9s %14s\n", "window",
                           "frames", "median_ms", "min_ms", "max_ms", "max_at_s", "draw_median_ms");
    for (int row = 0; row < BenchRowCount && at < SIZE; ++row) {
        float median, low, high, draw_median, draw_low, draw_high;
        int slowest, draw_slowest;
        int n = row_figures(BenchMs, row, &median, &low, &high, &slowest);
        row_figures(BenchDrawMs, row, &draw_median, &draw_low, &draw_high, &draw_slowest);
        at += std::snprintf(BenchTable + at, static_cast<size_t>(SIZE - at),
                            "%-24s %7d %10.3f %10.3f %10.3f %9.3f %14.3f\n", BenchLabels[row], n, median, low,
                            high, static_cast<double>(BenchT[slowest]), draw_median);
    }
    int count = frames_by_time();
    if (at < SIZE) at += std::snprintf(BenchTable + at, static_cast<size_t>(SIZE - at), "slowest frames:");
    for (int k = 0; k < count && k < SLOWEST_SHOWN && at < SIZE; ++k) {
        int i = SlowestOrder[k];
        at += std::snprintf(BenchTable + at, static_cast<size_t>(SIZE - at), " %.2f ms at %.3f s (%s);",
                            static_cast<double>(BenchMs[i]), static_cast<double>(BenchT[i]),
                            BenchLabels[BenchRowOf[i]]);
    }
    if (at < SIZE) std::snprintf(BenchTable + at, static_cast<size_t>(SIZE - at), "\n");
    return BenchTable;
}

} // extern "C"
