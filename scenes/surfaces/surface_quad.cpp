// The gathered quads of the surface being drawn.
#include "scenes/surfaces/surface_quad.h"

namespace hovetra {

ProjectedDraw SurfaceDraws[2 * SURFACE_QUADS];
int SurfaceDrawCount = 0;

void finish_surface() {
    draw_projected_triangles(SurfaceDraws, SurfaceDrawCount);
    SurfaceDrawCount = 0;
}

} // namespace hovetra
