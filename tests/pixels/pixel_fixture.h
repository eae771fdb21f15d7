// Shared set-up for the pixel scene tests: an empty frame, no overlay, a silent spectrum.
#pragma once
#include "platform/offline/offline.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

namespace hovetra {

class PixelScene : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::offline::reset();
        OverlayFlag = 0;
        clear_frame();
    }
    void TearDown() override { OverlayFlag = 0; }

    // The state convert_frame leaves: black and empty, margin included.
    static void clear_frame() {
        for (int x = 0; x < GRID_COLUMNS; ++x)
            for (int y = 0; y < GRID_ROWS; ++y) {
                float *c = cell(x, y);
                c[0] = c[1] = c[2] = 0.0f;
                depth(x, y) = EMPTY_DEPTH;
            }
    }
    static float *cell(int x, int y) { return FrameBuffer + frame_index(x, y); }
    static float &depth(int x, int y) { return DepthBuffer[depth_index(x, y)]; }
    static void set_cell(int x, int y, float r, float g, float b) {
        float *c = cell(x, y);
        c[0] = r;
        c[1] = g;
        c[2] = b;
    }
};

} // namespace hovetra
