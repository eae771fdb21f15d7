// One quad of a parametric surface, drawn as two triangles through the work slots 0 and 1.
#pragma once
#include "render3d/render3d.h"

namespace hovetra {

// Draws (a, b, c) from slot 0, then (d, e, f) from slot 1, in the same colour. The surfaces project each grid
// point once for the quads that share it. Inline: the points go straight to the draws.
inline void draw_surface_quad(const ProjectedVertex &a, const ProjectedVertex &b, const ProjectedVertex &c,
                              const ProjectedVertex &d, const ProjectedVertex &e, const ProjectedVertex &f,
                              float r, float g, float bl) {
    draw_projected_triangle(0, a, b, c, r, g, bl); // slot 0 first: at equal depth the later triangle wins
    draw_projected_triangle(1, d, e, f, r, g, bl);
}

} // namespace hovetra
