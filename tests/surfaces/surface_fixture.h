// Shared set-up of the surface scene tests: clean grids and settings, the offline spectrum, helpers.
#pragma once
#include "platform/offline/offline.h"
#include "render3d/render3d.h"
#include "tests/surfaces/draw_recorder.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hovetra::test {

constexpr double PI_F = 3.14159274; // the scenes' single-precision pi, widened

class SurfaceScene : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::offline::reset();
        reset_draws();
        for (float &c : FrameBuffer) c = 0.0f;
        for (float &d : DepthBuffer) d = EMPTY_DEPTH;
        OverlayFlag = 0;
        LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
        FocalLength = 100.0f;
    }
    void TearDown() override { reset_draws(); }

    // One spectrum bin set, the others silent.
    static void set_bin(int bin, float value) {
        float bins[64] = {};
        bins[bin] = value;
        platform::offline::set_spectrum(bins, 64);
    }
};

inline const float *cell(int x, int y) {
    return FrameBuffer + frame_index(x, y);
}
inline float depth(int x, int y) {
    return DepthBuffer[depth_index(x, y)];
}

struct Point {
    double x, y, z;
};

// Mᵀ·(v - offset): a drawn point back in the scene's local frame (M is a rotation).
inline Point unrotate(const Matrix3 &m, Vector3 v, Point offset = {0, 0, 0}) {
    const double x = v.x - offset.x, y = v.y - offset.y, z = v.z - offset.z;
    return {m.m[0] * x + m.m[3] * y + m.m[6] * z, m.m[1] * x + m.m[4] * y + m.m[7] * z,
            m.m[2] * x + m.m[5] * y + m.m[8] * z};
}

// M·p in double.
inline Point rotate(const Matrix3 &m, Point p) {
    return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z, m.m[3] * p.x + m.m[4] * p.y + m.m[5] * p.z,
            m.m[6] * p.x + m.m[7] * p.y + m.m[8] * p.z};
}

inline double distance(Point a, Vector3 b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline bool same_vertex(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace hovetra::test
