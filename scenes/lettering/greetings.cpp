// Greeting word sequence.
#include "scenes/scenes.h"

namespace hovetra {

void scene_greeting_1(float) {}  // not drawn yet: the window stays black

void scene_greeting_2(float) {}  // not drawn yet: the window stays black

void scene_greeting_3(float) {}  // not drawn yet: the window stays black

void scene_greeting_4(float) {}  // not drawn yet: the window stays black

void scene_greeting_5(float) {}  // not drawn yet: the window stays black

void scene_greeting_6(float) {}  // not drawn yet: the window stays black

void scene_greeting_7(float) {}  // not drawn yet: the window stays black

void scene_greeting_8(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
