// Fresh grids and settings for renderer tests, and small readers of the result.
#pragma once
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace hovetra::testing {

// Every cell of the normal and hi-res grids, margins included, empty; settings at their start values.
inline void reset_render_state() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
    std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
    std::fill(std::begin(HiResFrame), std::end(HiResFrame), 0.0f);
    std::fill(std::begin(HiResDepth), std::end(HiResDepth), EMPTY_DEPTH);
    OverlayFlag = 0;
    FocalLength = 100.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
}

inline bool painted(int x, int y) {
    return DepthBuffer[depth_index(x, y)] != EMPTY_DEPTH;
}
inline const float *colour_at(int x, int y) {
    return FrameBuffer + frame_index(x, y);
}

// Columns painted in one row, left to right.
inline std::vector<int> painted_columns(int y) {
    std::vector<int> columns;
    for (int x = 0; x < GRID_COLUMNS; ++x)
        if (painted(x, y)) columns.push_back(x);
    return columns;
}

inline int painted_count() {
    int n = 0;
    for (int x = 0; x < GRID_COLUMNS; ++x)
        for (int y = 0; y < GRID_ROWS; ++y) n += painted(x, y);
    return n;
}

inline std::vector<int> column_range(int first, int last) {
    std::vector<int> v;
    for (int x = first; x <= last; ++x) v.push_back(x);
    return v;
}

// No cell of either grid, margins included, holds a NaN depth.
inline bool depths_are_numbers() {
    return std::none_of(std::begin(DepthBuffer), std::end(DepthBuffer),
                        [](float d) { return std::isnan(d); }) &&
           std::none_of(std::begin(HiResDepth), std::end(HiResDepth), [](float d) { return std::isnan(d); });
}

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_render_state(); }
};

} // namespace hovetra::testing
