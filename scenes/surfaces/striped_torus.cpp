// Striped torus scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_striped_torus(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
