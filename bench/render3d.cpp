// Costs of the 3D renderers on fixed inputs: triangles by size, spheres, a hi-res frame.
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

using namespace hovetra;

void reset_frame() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
    std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
    FocalLength = 100.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
}

// The work slot is rewritten before every call, as the scenes do (the draw nudges it).
void draw_fixed_triangle(benchmark::State &state, const Triangle &t) {
    reset_frame();
    for (auto _ : state) {
        TriangleList[0] = t;
        draw_triangle(0, 1.0f, 0.8f, 0.6f);
    }
    benchmark::DoNotOptimize(FrameBuffer);
}

void BM_DrawTriangleSmall(benchmark::State &state) {
    draw_fixed_triangle(state, {{{-2.5f, -1.5f, 0.5f}, {2.0f, -2.0f, 1.0f}, {0.5f, 2.5f, 0.0f}}});
}
BENCHMARK(BM_DrawTriangleSmall);

void BM_DrawTriangleScreenSized(benchmark::State &state) {
    draw_fixed_triangle(state, {{{-45.0f, -30.0f, 0.5f}, {45.0f, -28.0f, 1.0f}, {0.5f, 30.0f, 0.0f}}});
}
BENCHMARK(BM_DrawTriangleScreenSized);

void BM_DrawTriangleLongThin(benchmark::State &state) {
    draw_fixed_triangle(state, {{{-39.0f, -24.0f, 0.5f}, {39.0f, 24.0f, 1.0f}, {38.0f, 24.5f, 0.0f}}});
}
BENCHMARK(BM_DrawTriangleLongThin);

// A ball of radius 10 near the centre, about 300 cells.
void BM_DrawSphere(benchmark::State &state) {
    reset_frame();
    for (auto _ : state) {
        SphereList[0] = {3.0f, -2.0f, 5.0f, 10.0f};
        draw_sphere(0, 1.0f, 0.8f, 0.6f);
    }
    benchmark::DoNotOptimize(FrameBuffer);
}
BENCHMARK(BM_DrawSphere);

// A fixed model-sized scatter of 1000 triangles, a few half-cells across each, over the middle of the screen.
struct Mesh {
    Triangle t[1000];
    Mesh() {
        uint32_t seed = 12345;
        auto next = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (Triangle &tri : t) {
            const Vector3 c = {next(-15, 15), next(-10, 10), next(-5, 5)};
            for (Vector3 &v : tri.v) v = {c.x + next(-2, 2), c.y + next(-2, 2), c.z + next(-2, 2)};
        }
    }
};

void BM_HiResFrame1000Triangles(benchmark::State &state) {
    static const Mesh mesh;
    reset_frame();
    for (auto _ : state) {
        fill_background_hires(1.0f, 1.0f, 1.0f);
        for (const Triangle &t : mesh.t) {
            TriangleList[0] = t;
            draw_triangle_hires(0, 0.9f, 0.8f, 0.7f);
        }
        resolve_hires();
    }
    benchmark::DoNotOptimize(FrameBuffer);
}
BENCHMARK(BM_HiResFrame1000Triangles)->Unit(benchmark::kMicrosecond);

void BM_ResolveHiRes(benchmark::State &state) {
    for (auto _ : state) resolve_hires();
    benchmark::DoNotOptimize(FrameBuffer);
}
BENCHMARK(BM_ResolveHiRes);

} // namespace
