// Cube grid scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_cube_grid(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
