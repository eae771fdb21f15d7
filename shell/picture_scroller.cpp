// Picture scroller.
#include "shell/shell.h"

namespace hovetra {

void draw_picture_scroller(float) {}  // not drawn yet: the second half of window 10 stays black

} // namespace hovetra
