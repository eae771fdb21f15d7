// The global triangle and sphere stores every 3D scene draws from.
#include "render3d/render3d.h"

namespace hovetra {

Triangle TriangleList[TRIANGLE_CAPACITY];
int32_t TriangleCount = 0;
Sphere SphereList[SPHERE_CAPACITY];

} // namespace hovetra
