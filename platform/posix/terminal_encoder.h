// Turns the 80 x 50 console cells into VT terminal bytes: glyphs, colours, layout, frame diff.
// Pure code over caller-owned state, so the demo's terminal backend and the recording tools share it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::terminal {

constexpr int PICTURE_COLUMNS = 80;
constexpr int PICTURE_ROWS = 50;
constexpr int PICTURE_CELLS = PICTURE_COLUMNS * PICTURE_ROWS;

// Unicode code point shown for each code page 850 byte; 0x01-0x1F and 0x7F are the console's
// symbol glyphs, byte 0 is a blank.
extern const uint16_t Cp850ToUnicode[256];
// UTF-8 bytes of the glyph of a code page 850 byte into out (room for 3); returns their count.
int glyph_utf8(uint8_t byte, char *out);
// Code page 850 byte whose glyph is the code point, or -1 when there is none (controls give -1).
int cp850_from_unicode(uint32_t code_point);

// Console colour (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright) to ANSI colour 0..15
// (bit 0 red, bit 1 green, bit 2 blue, bit 3 bright).
int ansi_colour(int console_colour);

// Where a console write of length cells from column x, row y lands in the picture, as a console clips
// it: nothing from a start outside the picture, nothing past its last cell. Sets *offset to the first
// cell (x + 80 * y) and returns the cell count.
uint32_t clip_write(int x, int y, uint32_t length, uint32_t *offset);

// Where the picture sits in a terminal: centred when the terminal is larger, centrally cropped
// when it is smaller, in each direction on its own.
struct Layout {
    int columns, rows;      // terminal size in cells
    int origin_x, origin_y; // terminal cell (0-based) that shows picture cell (first_x, first_y)
    int first_x, first_y;   // first picture column and row shown
    int width, height;      // picture columns and rows shown
};
Layout layout_for_terminal(int columns, int rows);

// What the terminal shows, as the encoder last left it. known = false (the start, after a resize,
// a resume or a foreign write) makes the next frame a full redraw.
struct ShownScreen {
    bool known;
    Layout layout;                 // layout the cells below were drawn with
    uint8_t chars[PICTURE_CELLS];  // code page 850 byte shown at each picture cell
    uint16_t attrs[PICTURE_CELLS]; // attribute shown there, as given (colours in the low 8 bits)
    int cursor_x, cursor_y;        // terminal cursor, -1 = unknown
    int foreground, background;    // console colours the terminal is set to, -1 = unknown
};
void forget_screen(ShownScreen *shown);

// Largest frame encode_frame can produce for terminals up to 65535 cells wide and high:
// per cell a cursor move (14), a colour change (10) and a glyph (3), plus the wrap and a clear.
constexpr size_t FRAME_BYTES_MAX = PICTURE_CELLS * 27 + 64;

// Encodes the cells (row-major, index x + 80 * y) that differ from what the terminal shows, with the
// fewest colour changes and cursor moves, wrapped in synchronized output (CSI ? 2026 h / l), and
// updates shown. A frame that changes nothing gives 0 bytes. Returns the byte count written to out;
// 0 with shown forgotten when capacity is too small.
size_t encode_frame(const uint8_t *chars, const uint16_t *attrs, const Layout &layout, ShownScreen *shown,
                    char *out, size_t capacity);

} // namespace platform::terminal
