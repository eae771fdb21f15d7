// Creature model scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_creature(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
