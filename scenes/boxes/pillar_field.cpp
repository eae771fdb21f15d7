// Pillar field scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_pillar_field(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
