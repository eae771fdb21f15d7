// Cube ring scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_cube_ring(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
