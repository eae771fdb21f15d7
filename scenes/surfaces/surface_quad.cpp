// One quad of a parametric surface, drawn as two triangles through the work slots 0 and 1.
#include "scenes/surfaces/surface_quad.h"

namespace hovetra {

void draw_surface_quad(const Triangle &first, const Triangle &second, float r, float g, float b) {
    TriangleList[0] = first;
    TriangleList[1] = second;
    draw_triangle(0, r, g, b); // slot 0 first: at equal depth the later triangle wins
    draw_triangle(1, r, g, b);
}

} // namespace hovetra
