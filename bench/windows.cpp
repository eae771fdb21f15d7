// One frame of each of the six busiest timeline windows, as the timeline runs it: the window's scenes and
// passes, then the conversion, at a fixed time and a fixed, moderate spectrum.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hovetra;

// work draws one frame at time t and returns its cell mode.
template <typename Work> void window_frame(benchmark::State &state, float t, Work work) {
    platform::offline::reset();
    platform::offline::set_spectrum_all(0.3f);
    init_frame_pipeline();
    for (auto _ : state) {
        FocalLength = 72.5f; // what the head window leaves; the other windows set their own
        BannerScrollBase = 186;
        const int32_t mode = work(t);
        convert_frame(mode);
        benchmark::DoNotOptimize(CellChars);
    }
}

void BM_Window2_RoseSurface(benchmark::State &state) {
    window_frame(state, 10.0f, [](float t) {
        scene_rose_surface(t + t);
        blur_frame_box();
        ripple_contrast_frame(t);
        return 5;
    });
}
void BM_Window4_BannerDrum(benchmark::State &state) {
    window_frame(state, 25.0f, [](float t) {
        scene_banner_drum(t);
        return 5;
    });
}
void BM_Window8_PillarField(benchmark::State &state) {
    window_frame(state, 70.0f, [](float t) {
        scene_pillar_field_over_ripples(t);
        return 0;
    });
}
void BM_Window10_SwirlAndPulseCube(benchmark::State &state) {
    window_frame(state, 85.0f, [](float t) {
        scene_newton_swirl(t);
        scene_pulse_cube(t);
        return 0;
    });
}
void BM_Window12_Spiked(benchmark::State &state) {
    window_frame(state, 113.0f, [](float t) {
        scene_spiked(t);
        return 0;
    });
}
void BM_Window18_NewtonSwirl(benchmark::State &state) {
    window_frame(state, 183.5f, [](float t) {
        scene_newton_swirl(t);
        return 0;
    });
}

#define WINDOW_BENCHMARK(name)                                                                               \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)
WINDOW_BENCHMARK(BM_Window2_RoseSurface);
WINDOW_BENCHMARK(BM_Window4_BannerDrum);
WINDOW_BENCHMARK(BM_Window8_PillarField);
WINDOW_BENCHMARK(BM_Window10_SwirlAndPulseCube);
WINDOW_BENCHMARK(BM_Window12_Spiked);
WINDOW_BENCHMARK(BM_Window18_NewtonSwirl);

} // namespace
