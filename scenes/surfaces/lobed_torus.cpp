// Lobed torus scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_lobed_torus(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
