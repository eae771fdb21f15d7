// Cube lattice scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_cube_lattice(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
