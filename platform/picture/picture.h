// Console cells as pixels: the code page 850 fonts, the 16 console colours and whole-number scaling.
// Plain C++ with no window system, shared by the window backend, the render tool and any pixel backend.
#pragma once
#include <cstdint>

namespace platform::picture {

constexpr int COLUMNS = 80; // the picture in cells
constexpr int ROWS = 50;
constexpr int GLYPH_WIDTH = 8; // every console font here is 8 pixels wide

// A font for the 256 code page 850 bytes: row y of byte b's glyph is rows[b * height + y], bit 7 the
// leftmost pixel, 1 = ink (foreground colour).
struct CellFont {
    int height;          // pixels, 8 or 16
    const uint8_t *rows; // 256 * height bytes
};

// The 8x8 glyphs of every byte, made at build time from the console-setup package's 8x8 VGA font;
// glyphs that font lacks are drawn by the generator.
extern const uint8_t Font8x8Rows[256 * 8];
extern const CellFont FONT_8X8;

// Console colour 0..15 (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright) as R, G, B: dark 128,
// grey 192, bright 255.
extern const uint8_t ConsolePalette[16][3];

// Picture size in pixels for a font at a whole-number scale.
int picture_width(const CellFont &font, int scale);
int picture_height(const CellFont &font, int scale);

// Draws the cells (row-major, x + 80 * y; attribute low nibble foreground, next nibble background)
// into pixels of bytes_per_pixel 3 (R, G, B) or 4 (R, G, B, 255), each font pixel a scale x scale
// block; pitch is the distance between pixel rows in bytes.
void draw_cells(const uint8_t *chars, const uint16_t *attrs, const CellFont &font, int scale,
                int bytes_per_pixel, uint8_t *pixels, int pitch);

// Where a picture goes in an area: the largest whole multiple of its size that fits, centred, the rest
// black. An area smaller than the picture gets the picture shrunk to fit, keeping its shape.
struct Placement {
    int scale; // whole multiple, 0 when shrunk
    int x, y, width, height;
};
Placement place_picture(int area_width, int area_height, int picture_width, int picture_height);

} // namespace platform::picture
