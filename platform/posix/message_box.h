// Draws a console-style message box into the 80 x 50 cells, for backends that show it on the picture.
#pragma once
#include <cstdint>

namespace platform::terminal {

// Box of the message box on the picture, shadow excluded.
struct BoxArea {
    int x, y, width, height;
};

// Draws a centred box over the cells (row-major, index x + 80 * y): a double frame with the caption
// in its top edge, the text (code page 850, '\n' breaks lines, long lines wrap at spaces), an OK
// button and a shadow. The caller keeps a copy of the cells to restore them.
BoxArea draw_message_box(uint8_t *chars, uint16_t *attrs, const char *text, const char *caption);

} // namespace platform::terminal
