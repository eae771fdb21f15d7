// One quad of a parametric surface, drawn as two triangles through the work slots 0 and 1.
#pragma once
#include "render3d/render3d.h"

namespace hovetra {

// Writes first into slot 0 and second into slot 1, then draws slot 0 and slot 1 in the same colour.
void draw_surface_quad(const Triangle &first, const Triangle &second, float r, float g, float b);

} // namespace hovetra
