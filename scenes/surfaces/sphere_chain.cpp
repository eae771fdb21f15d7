// Sphere chain scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_sphere_chain(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
