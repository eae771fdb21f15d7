// The quads of a parametric surface, each drawn as two triangles through the work slots 0 and 1.
#pragma once
#include "render3d/render3d.h"

namespace hovetra {

// The quads of the surface being drawn, as triangles in drawing order: the surfaces project each grid point
// once for the quads that share it, and draw_projected_triangles works the set-ups of several together.
constexpr int SURFACE_QUADS = 2500; // the rose's 50 x 50, the most of any surface
extern ProjectedDraw SurfaceDraws[2 * SURFACE_QUADS];
extern int SurfaceDrawCount;

// Draws the quads gathered so far, in the order they came.
void finish_surface();

// Draws (a, b, c) from slot 0, then (d, e, f) from slot 1, in the same colour, with the surface's other quads
// at finish_surface. The vertices must stay where they are until then.
inline void draw_surface_quad(const ProjectedVertex &a, const ProjectedVertex &b, const ProjectedVertex &c,
                              const ProjectedVertex &d, const ProjectedVertex &e, const ProjectedVertex &f,
                              float r, float g, float bl) {
    if (SurfaceDrawCount + 2 > 2 * SURFACE_QUADS) finish_surface();
    // Slot 0 first: at equal depth the later triangle wins.
    SurfaceDraws[SurfaceDrawCount++] = {{&a, &b, &c}, r, g, bl, 0};
    SurfaceDraws[SurfaceDrawCount++] = {{&d, &e, &f}, r, g, bl, 1};
}

} // namespace hovetra
