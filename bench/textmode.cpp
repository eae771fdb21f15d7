// Frame pipeline costs: the start-up table build and one frame's conversion per cell mode.
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace hovetra;

void BM_BuildCellTable(benchmark::State &state) {
    for (auto _ : state) {
        build_cell_table();
        // Reading one entry keeps the table build from being optimised away.
        benchmark::DoNotOptimize(CellTable[12345]);
    }
}
BENCHMARK(BM_BuildCellTable)->Unit(benchmark::kMillisecond);

// A smooth colour field so that every frame touches many table entries.
void paint_gradient() {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float *cell = FrameBuffer + frame_index(x, y);
            // The red and green channels reach 1 at x = 79 and at y = 49.
            cell[0] = x / 79.0f;
            cell[1] = y / 49.0f;
            cell[2] = 0.5f + 0.5f * std::sin(x * 0.3f + y * 0.2f);
        }
}

void BM_ConvertFrame(benchmark::State &state) {
    // The table is built once and untimed, because convert_frame reads it.
    build_cell_table();
    const int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // Repainting untimed gives every conversion the same input.
        state.PauseTiming();
        paint_gradient();
        state.ResumeTiming();
        convert_frame(mode);
        benchmark::DoNotOptimize(CellChars[100]);
    }
}
// This registers modes 0 through 13, fourteen benchmarks.
BENCHMARK(BM_ConvertFrame)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

void BM_PostPasses(benchmark::State &state) {
    // The field is painted only once, so from the second iteration on the passes work on their own
    // earlier output.
    paint_gradient();
    for (auto _ : state) {
        emboss_frame();
        blur_frame_weighted();
        ripple_contrast_frame(1.0f);
        benchmark::DoNotOptimize(FrameBuffer[100]);
    }
}
BENCHMARK(BM_PostPasses)->Unit(benchmark::kMicrosecond);

} // namespace
