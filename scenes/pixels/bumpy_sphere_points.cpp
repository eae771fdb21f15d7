// Bumpy sphere points scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_bumpy_sphere_points(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
