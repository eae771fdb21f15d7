// Cost of one frame of each box scene at a representative time and a fixed, moderate spectrum.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

namespace {

using namespace hovetra;

// Every frame starts black and empty, as the conversion leaves it.
void clear_frame() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
    std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
}

void run_scene(benchmark::State &state, void (*scene)(float), float t, int triangles) {
    platform::offline::set_spectrum_all(0.2f);
    OverlayFlag = 0;
    FocalLength = 72.5f; // what the window before the pillar field leaves; the others set their own
    for (auto _ : state) {
        clear_frame();
        BannerScrollBase = 186; // one pass of the banner, s = 10 t - 186
        scene(t);
    }
    benchmark::DoNotOptimize(FrameBuffer);
    state.counters["triangles"] = triangles;
}

void BM_CubeGrid(benchmark::State &state) {
    run_scene(state, scene_cube_grid, 1.5f, 600);
}
void BM_CubeRing(benchmark::State &state) {
    run_scene(state, scene_cube_ring, 17.5f, 600);
}
void BM_BannerDrum(benchmark::State &state) {
    run_scene(state, scene_banner_drum, 25.0f, 3840);
}
void BM_ClawArm(benchmark::State &state) {
    run_scene(state, scene_claw_arm, 42.0f, 120);
}
void BM_ClawRing(benchmark::State &state) {
    run_scene(state, scene_claw_ring, 52.0f, 1200);
}
void BM_PillarField(benchmark::State &state) {
    run_scene(state, scene_pillar_field, 105.0f, 5400);
}
void BM_PulseCube(benchmark::State &state) {
    run_scene(state, scene_pulse_cube, 85.0f, 72);
}
void BM_SphereOrbit(benchmark::State &state) {
    run_scene(state, scene_sphere_orbit, 100.0f, 24);
}
void BM_CubeLattice(benchmark::State &state) {
    run_scene(state, scene_cube_lattice, 167.5f, 1500);
}

void BM_SpectrumStack(benchmark::State &state) {
    OverlayFlag = 1; // its window lays the stack over the picture
    platform::offline::set_spectrum_all(0.2f);
    for (auto _ : state) {
        clear_frame();
        scene_spectrum_stack(178.0f);
    }
    OverlayFlag = 0;
    benchmark::DoNotOptimize(FrameBuffer);
    state.counters["triangles"] = 120;
}

BENCHMARK(BM_CubeGrid);
BENCHMARK(BM_CubeRing);
BENCHMARK(BM_BannerDrum);
BENCHMARK(BM_ClawArm);
BENCHMARK(BM_ClawRing);
BENCHMARK(BM_PillarField);
BENCHMARK(BM_PulseCube);
BENCHMARK(BM_SphereOrbit);
BENCHMARK(BM_CubeLattice);
BENCHMARK(BM_SpectrumStack);

} // namespace
