// Steps shared by the hi-res model scenes: the circling light and drawing the turned model.
#pragma once
#include "render3d/render3d.h"

namespace hovetra {

// LightPosition = (150 cos 4t, 150 cos 2t, 150 sin 4t), with 4t taken as 4 * t and 2t as t + t.
void set_orbit_light(float t);

// Draws model slots 1 .. TriangleCount - 1 in order at double resolution in one colour: each vertex is
// scaled by (sx, sy, sz), turned by m and moved by dz along z into the work slot before its draw.
void draw_model_hires(const Matrix3 &m, Vector3 scale, float dz, float r, float g, float b);

} // namespace hovetra
