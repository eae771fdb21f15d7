// Claw arm scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_claw_arm(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
