// Sphere orbit scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_sphere_orbit(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
