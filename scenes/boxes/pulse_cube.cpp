// Pulse cube scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_pulse_cube(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
