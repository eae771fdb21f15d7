// Rose surface scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_rose_surface(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
