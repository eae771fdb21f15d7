// Sphere cloud scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_sphere_cloud(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
