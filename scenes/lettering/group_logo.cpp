// Group logo scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_group_logo(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
