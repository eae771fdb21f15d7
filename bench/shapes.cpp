// Costs of the stroke renderer on fixed strokes: one letter-sized stroke per width, and the composite.
#include "shapes/shapes.h"
#include "textmode/textmode.h"

#include <benchmark/benchmark.h>

namespace {

using namespace hovetra;

// A diagonal stroke of a letter at the scale the lettering scenes use (about 12 x 20 cells).
void BM_DrawShapeLine(benchmark::State &state) {
    ShapeScale = 4.0f;
    ShapeOriginX = 20.0f;
    ShapeOriginY = 10.0f;
    ShapeLineWidth = static_cast<float>(state.range(0)) / 10.0f;
    for (auto _ : state) draw_shape_line(0.0f, 0.0f, 3.0f, 5.0f);
    composite_shape_mask(1.0f, 1.0f, 1.0f);
    benchmark::DoNotOptimize(CoverageMask);
}
BENCHMARK(BM_DrawShapeLine)->Arg(8)->Arg(20)->ArgName("width_x10");

void BM_CompositeShapeMask(benchmark::State &state) {
    for (auto _ : state) composite_shape_mask(1.0f, 0.0f, 0.0f);
    benchmark::DoNotOptimize(FrameBuffer);
}
BENCHMARK(BM_CompositeShapeMask);

} // namespace
