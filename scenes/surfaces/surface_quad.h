// One quad of a parametric surface, drawn as two triangles through the work slots 0 and 1.
#pragma once
#include "render3d/render3d.h"

namespace hovetra {

// Writes first into slot 0 and second into slot 1, then draws slot 0 and slot 1 in the same colour. Inline:
// the scenes' vertices then go straight into the slots, not through a copy the slots are loaded from.
inline void draw_surface_quad(const Triangle &first, const Triangle &second, float r, float g, float b) {
    TriangleList[0] = first;
    TriangleList[1] = second;
    draw_triangle(0, r, g, b); // slot 0 first: at equal depth the later triangle wins
    draw_triangle(1, r, g, b);
}

} // namespace hovetra
