// Records every draw call the model scenes make (normal and hi-res), then passes it on to the renderer.
#pragma once
#include "render3d/render3d.h"

namespace hovetra::test {

enum class Draw { Triangle, Sphere, TriangleHiRes, SphereHiRes };

struct DrawCall {
    Draw kind;
    Triangle tri;  // the work slot as the scene wrote it, before the renderer changes it
    Sphere ball;   // the sphere record as the scene wrote it
    float r, g, b; // colour passed
};

constexpr int DRAW_LOG_CAPACITY = 2000;
extern DrawCall DrawLog[DRAW_LOG_CAPACITY];
extern int DrawCount; // calls recorded (those past the capacity are counted, not stored)

void reset_draw_log();
int count_draws(Draw kind);

// Every grid empty, settings at their start-up values, offline platform reset, draw log cleared.
void reset_scene_state();

} // namespace hovetra::test
