// One frame of each model scene at a fixed time in its window and a fixed mid-level spectrum.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

namespace {

using namespace hovetra;

// The conversion empties FrameBuffer and DepthBuffer after every frame; do the same so that each frame
// of the head scene depth-tests against an empty screen, as in the demo.
void clear_frame() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
    std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
}

void run_scene(benchmark::State &state, void (*scene)(float), float t) {
    platform::offline::reset();
    platform::offline::set_spectrum_all(0.5f);
    clear_frame();
    for (auto _ : state) {
        scene(t);
        clear_frame();
    }
    benchmark::DoNotOptimize(FrameBuffer);
}

void BM_SceneComputer(benchmark::State &state) {
    run_scene(state, scene_computer, 34.6f);
}
BENCHMARK(BM_SceneComputer)->Unit(benchmark::kMicrosecond);

void BM_SceneHead(benchmark::State &state) {
    run_scene(state, scene_head, 59.0f);
}
BENCHMARK(BM_SceneHead)->Unit(benchmark::kMicrosecond);

void BM_SceneCreature(benchmark::State &state) {
    run_scene(state, scene_creature, 79.0f);
}
BENCHMARK(BM_SceneCreature)->Unit(benchmark::kMicrosecond);

void BM_SceneSpiked(benchmark::State &state) {
    run_scene(state, scene_spiked, 113.0f);
}
BENCHMARK(BM_SceneSpiked)->Unit(benchmark::kMicrosecond);

} // namespace
