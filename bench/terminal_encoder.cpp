// Terminal frame encoder cost per frame, and bytes sent per frame, for a full redraw and a typical change.
#include "platform/posix/terminal_encoder.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

using namespace platform::terminal;

// Slot 0 holds frame 10 of make_frames and slot 1 holds frame 11. Attributes take two bytes a
// cell, so they are copied by sizeof rather than by PICTURE_CELLS.
uint8_t FrameChars[2][PICTURE_CELLS]; // two consecutive frames of a moving colour field
uint16_t FrameAttrs[2][PICTURE_CELLS];
// Every encode_frame call reads and updates this. Each benchmark calls forget_screen on it before
// its first encode.
ShownScreen Shown;
char Out[FRAME_BYTES_MAX];
// make_frames returns early once this is set, so the frames are built once per process and shared
// by all three benchmarks.
bool FramesMade = false;

// A drifting plasma through the real cell pipeline, 20 ms apart (a 50 frames per second step).
void make_frames() {
    if (FramesMade) return;
    FramesMade = true;
    hovetra::build_cell_table();
    // Twelve frames run from t = 10.00 to t = 10.22. Frames 0 to 9 are converted only for their
    // effect on convert_frame.
    for (int frame = 0; frame < 12; ++frame) {
        float t = 10.0f + 0.02f * frame;
        for (int x = 0; x < hovetra::SCREEN_COLUMNS; ++x)
            for (int y = 0; y < hovetra::SCREEN_ROWS; ++y) {
                float *cell = hovetra::FrameBuffer + hovetra::frame_index(x, y);
                cell[0] = 0.5f + 0.5f * std::sin(x * 0.11f + t * 1.3f);
                cell[1] = 0.5f + 0.5f * std::sin(y * 0.17f - t * 0.9f);
                cell[2] = 0.5f + 0.5f * std::sin((x + y) * 0.07f + t * 2.1f);
            }
        hovetra::convert_frame(0);
        int slot = frame - 10; // the last two, once the afterglow has settled
        if (slot < 0) continue;
        // CellChars takes one byte per cell, so PICTURE_CELLS is its size in bytes.
        std::memcpy(FrameChars[slot], hovetra::CellChars, PICTURE_CELLS);
        std::memcpy(FrameAttrs[slot], hovetra::CellAttrs, sizeof FrameAttrs[slot]);
    }
}

// Colour changes (SGR) and cursor moves (CSI H/A/B/C/D/G, carriage return) in one encoded frame.
void count_controls(const char *bytes, size_t count, int *colours, int *moves) {
    *colours = *moves = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\r') ++*moves;
        // Only ESC followed by '[' starts a sequence. Its digits, ';' and '?' are skipped up to
        // the final letter, so "\x1b[1;31m" counts one colour change. A sequence cut off at the
        // end of the buffer stops the count.
        if (bytes[i] != '\x1b' || i + 1 >= count || bytes[i + 1] != '[') continue;
        size_t k = i + 2;
        while (k < count && ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';' || bytes[k] == '?')) ++k;
        if (k == count) break;
        if (bytes[k] == 'm') ++*colours;
        if (std::strchr("HABCDG", bytes[k])) ++*moves;
        // Jumping to the final letter keeps its parameters from being scanned again.
        i = k;
    }
}

// This reads Out up to the length of the last encode only, so the counts describe one frame, not a
// sum over iterations.
void report_controls(benchmark::State &state, size_t count) {
    int colours, moves;
    count_controls(Out, count, &colours, &moves);
    state.counters["colour_changes"] = colours;
    state.counters["cursor_moves"] = moves;
}

void BM_EncodeFullRedraw(benchmark::State &state) {
    make_frames();
    Layout layout = layout_for_terminal(80, 50);
    size_t bytes = 0, last = 0;
    for (auto _ : state) {
        // Forgetting the screen on every iteration makes each encode a full redraw.
        forget_screen(&Shown);
        last = encode_frame(FrameChars[0], FrameAttrs[0], layout, &Shown, Out, sizeof Out);
        // kAvgIterations divides this sum by the iteration count, which gives the mean bytes per
        // frame.
        bytes += last;
        benchmark::DoNotOptimize(Out[0]);
    }
    report_controls(state, last);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_EncodeChangedFrame(benchmark::State &state) {
    make_frames();
    Layout layout = layout_for_terminal(80, 50);
    forget_screen(&Shown);
    // This untimed encode brings Shown to frame 0, so the loop encodes only the differences.
    encode_frame(FrameChars[0], FrameAttrs[0], layout, &Shown, Out, sizeof Out);
    int changed = 0;
    // Each bool adds 0 or 1, so this counts the cells whose character or attribute differs between
    // the two frames.
    for (int i = 0; i < PICTURE_CELLS; ++i)
        changed += FrameChars[0][i] != FrameChars[1][i] || FrameAttrs[0][i] != FrameAttrs[1][i];
    size_t bytes = 0, last = 0;
    // This starts at 1 because Shown already holds frame 0.
    int next = 1;
    for (auto _ : state) { // back and forth: every encode is the same change
        last = encode_frame(FrameChars[next], FrameAttrs[next], layout, &Shown, Out, sizeof Out);
        bytes += last;
        benchmark::DoNotOptimize(Out[0]);
        next ^= 1;
    }
    report_controls(state, last);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["changed_cells"] = changed;
}
BENCHMARK(BM_EncodeChangedFrame)->Unit(benchmark::kMicrosecond);

void BM_EncodeUnchangedFrame(benchmark::State &state) {
    make_frames();
    Layout layout = layout_for_terminal(80, 50);
    forget_screen(&Shown);
    // After this encode Shown holds frame 0, so each timed encode of the same frame measures a
    // frame with nothing changed.
    encode_frame(FrameChars[0], FrameAttrs[0], layout, &Shown, Out, sizeof Out);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes += encode_frame(FrameChars[0], FrameAttrs[0], layout, &Shown, Out, sizeof Out);
        benchmark::DoNotOptimize(Out[0]);
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeUnchangedFrame)->Unit(benchmark::kMicrosecond);

} // namespace
