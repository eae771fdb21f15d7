// One frame of each surface and sphere scene at a fixed time and spectrum, through the real renderers.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hovetra;

// Empty grids as convert_frame leaves them, and a moderately loud spectrum.
void start_frame() {
    for (float &c : FrameBuffer) c = 0.0f;
    for (float &d : DepthBuffer) d = EMPTY_DEPTH;
}

void set_up(float focal_length) {
    platform::offline::reset();
    platform::offline::set_spectrum_all(0.3f);
    OverlayFlag = 0;
    FocalLength = focal_length;
}

// time is the scene's own argument (the rose gets twice the scene time).
void frame(benchmark::State &state, void (*scene)(float), float time, float focal_length) {
    set_up(focal_length);
    for (auto _ : state) {
        state.PauseTiming();
        start_frame();
        FocalLength = focal_length;
        state.ResumeTiming();
        scene(time);
        benchmark::DoNotOptimize(FrameBuffer);
    }
}

void BM_rose_surface(benchmark::State &state) {
    frame(state, scene_rose_surface, 2 * 10.0f, 100.0f);
}
void BM_sphere_cloud(benchmark::State &state) {
    frame(state, scene_sphere_cloud, 24.5f, 100.0f);
}
void BM_sphere_chain(benchmark::State &state) {
    frame(state, scene_sphere_chain, 31.0f, 60.0f);
}
void BM_lobed_torus(benchmark::State &state) {
    frame(state, scene_lobed_torus, 140.0f, 200.0f);
}
void BM_striped_torus(benchmark::State &state) {
    frame(state, scene_striped_torus, 160.0f, 200.0f);
}

BENCHMARK(BM_rose_surface)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sphere_cloud)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_sphere_chain)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_lobed_torus)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_striped_torus)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
