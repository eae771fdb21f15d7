// One frame of each pixel scene and of the picture scroller at fixed times and spectra.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hovetra;

// Every frame starts as convert_frame leaves it: black and empty.
void start_frame() {
    for (float &c : FrameBuffer) c = 0.0f;
    for (float &d : DepthBuffer) d = EMPTY_DEPTH;
}

void frame(benchmark::State &state, void (*scene)(float), float t, float bins) {
    platform::offline::reset();
    platform::offline::set_spectrum_all(bins);
    OverlayFlag = 0;
    for (auto _ : state) {
        state.PauseTiming();
        start_frame();
        state.ResumeTiming();
        scene(t);
        benchmark::DoNotOptimize(FrameBuffer);
    }
}

void BM_fractal_backdrop(benchmark::State &state) {
    frame(state, scene_fractal_backdrop, 57.0f, 0.0f);
}
// The deepest zoom of its window: the most cells run all 125 steps.
void BM_fractal_backdrop_deepest(benchmark::State &state) {
    frame(state, scene_fractal_backdrop, 58.17f, 0.0f);
}
void BM_twin_ripples(benchmark::State &state) {
    frame(state, scene_twin_ripples, 70.0f, 0.0f);
}
void BM_newton_swirl_calm(benchmark::State &state) {
    frame(state, scene_newton_swirl, 83.0f, 0.0f);
}
void BM_newton_swirl_wild(benchmark::State &state) {
    frame(state, scene_newton_swirl, 86.0f, 0.0f);
}
void BM_blue_relief(benchmark::State &state) {
    frame(state, scene_blue_relief, 120.0f, 0.3f);
}
void BM_swinging_sources(benchmark::State &state) {
    frame(state, scene_swinging_sources, 140.0f, 0.0f);
}
void BM_bumpy_sphere_points(benchmark::State &state) {
    frame(state, scene_bumpy_sphere_points, 170.0f, 0.0f);
}
void BM_sponge_march(benchmark::State &state) {
    frame(state, scene_sponge_march, 190.0f, 0.0f);
}
// The slowest frame of a scan over both sponge windows in 0.02 s steps, bin 8 from 0 to 1.
void BM_sponge_march_slowest(benchmark::State &state) {
    frame(state, scene_sponge_march, 200.64f, 0.0f);
}
// Face-on: the rays through the tunnels see right through the cube.
void BM_sponge_march_face_on(benchmark::State &state) {
    frame(state, scene_sponge_march, 0.0f, 0.0f);
}
// A loud bin 8 spreads the rays so that most of them miss the cube: every sample would be tried.
void BM_sponge_march_most_miss(benchmark::State &state) {
    frame(state, scene_sponge_march, 200.0f, 1.0f);
}
void BM_picture_scroller(benchmark::State &state) {
    frame(state, draw_picture_scroller, 90.0f, 0.0f);
}

BENCHMARK(BM_fractal_backdrop)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_fractal_backdrop_deepest)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_twin_ripples)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_newton_swirl_calm)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_newton_swirl_wild)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_blue_relief)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_swinging_sources)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_bumpy_sphere_points)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sponge_march)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sponge_march_slowest)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sponge_march_face_on)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sponge_march_most_miss)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_picture_scroller)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
