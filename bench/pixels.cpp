// One frame of each pixel scene and of the picture scroller at fixed times and spectra.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

namespace hovetra {
namespace {

// Every frame starts as convert_frame leaves it: black and empty.
void clear_frame() {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float *cell = FrameBuffer + frame_index(x, y);
            cell[0] = cell[1] = cell[2] = 0.0f;
            DepthBuffer[depth_index(x, y)] = EMPTY_DEPTH;
        }
}

void frame(benchmark::State &state, void (*scene)(float), float t, float bins) {
    platform::offline::reset();
    platform::offline::set_spectrum_all(bins);
    OverlayFlag = 0;
    for (auto _ : state) {
        clear_frame();
        scene(t);
        benchmark::DoNotOptimize(FrameBuffer);
    }
}

// The fractal at its most zoomed-in, where most cells run all 125 steps.
BENCHMARK_CAPTURE(frame, fractal_backdrop_deep, scene_fractal_backdrop, 62.0f, 0.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, fractal_backdrop, scene_fractal_backdrop, 57.0f, 0.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, twin_ripples, scene_twin_ripples, 70.0f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, newton_swirl_calm, scene_newton_swirl, 83.0f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, newton_swirl_wild, scene_newton_swirl, 86.0f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, blue_relief, scene_blue_relief, 120.0f, 0.3f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, swinging_sources, scene_swinging_sources, 140.0f, 0.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, bumpy_sphere_points, scene_bumpy_sphere_points, 170.0f, 0.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, sponge_march, scene_sponge_march, 190.0f, 0.0f)->Unit(benchmark::kMillisecond);
// Face-on view: rays see through the tunnels.
BENCHMARK_CAPTURE(frame, sponge_march_face_on, scene_sponge_march, 0.0f, 0.0f)->Unit(benchmark::kMillisecond);
// A loud bin 8 spreads the rays so most of them miss the cube.
BENCHMARK_CAPTURE(frame, sponge_march_most_miss, scene_sponge_march, 200.0f, 1.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, picture_scroller, draw_picture_scroller, 90.0f, 0.0f)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace hovetra
