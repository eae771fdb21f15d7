// Swinging sources scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_swinging_sources(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
