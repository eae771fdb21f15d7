// Sponge march scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_sponge_march(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
