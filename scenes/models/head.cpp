// Head model scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_head(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
