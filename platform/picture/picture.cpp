// Cells to pixels: console palette, glyph drawing at a whole-number scale, and placement in an area.
#include "platform/picture/picture.h"

#include <cstring>

namespace platform::picture {

// Pairs the generated table with its height of 8.
const CellFont FONT_8X8 = {8, Font8x8Rows};

// Indexed by an attribute nibble.
const uint8_t ConsolePalette[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},   // black, blue, green, cyan
    {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192}, // red, magenta, brown, grey
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},   // dark grey, bright blue, green, cyan
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}, // bright red, magenta, yellow, white
};

// The font is not needed because every font is GLYPH_WIDTH wide; at scale 2 the width is 80 * 8 *
// 2 = 1280.
int picture_width(const CellFont &, int scale) {
    return COLUMNS * GLYPH_WIDTH * scale;
}

// With the 8x8 font at scale 2: 50 * 8 * 2 = 800.
int picture_height(const CellFont &font, int scale) {
    return ROWS * font.height * scale;
}

namespace {

// One routine per pixel size, so that each pixel is one fixed-size copy.
template <int BYTES_PER_PIXEL>
void draw_cells_as(const uint8_t *chars, const uint16_t *attrs, const CellFont &font, int scale,
                   uint8_t *pixels, int pitch) {
    const int cell_width = GLYPH_WIDTH * scale, cell_height = font.height * scale;
    for (int cy = 0; cy < ROWS; ++cy)
        for (int cx = 0; cx < COLUMNS; ++cx) {
            const int i = cx + COLUMNS * cy;
            uint8_t colours[2][4]; // background, foreground
            // Bits 4 to 7 of the attribute choose the background and bits 0 to 3 the foreground;
            // higher bits are ignored.
            std::memcpy(colours[0], ConsolePalette[(attrs[i] >> 4) & 15], 3);
            std::memcpy(colours[1], ConsolePalette[attrs[i] & 15], 3);
            // The alpha byte is copied only in 4-byte mode; 3-byte pixels take the first three
            // bytes.
            colours[0][3] = colours[1][3] = 255;
            const uint8_t *glyph = font.rows + static_cast<size_t>(chars[i]) * font.height;
            // Top-left byte of the cell; the size_t arithmetic keeps large pictures from
            // overflowing int.
            uint8_t *cell = pixels + static_cast<size_t>(cy) * cell_height * pitch +
                            static_cast<size_t>(cx) * cell_width * BYTES_PER_PIXEL;
            for (int y = 0; y < cell_height; ++y) {
                // y / scale maps an output row back to a font row, so each font row repeats scale
                // times (and each column likewise through x / scale).
                const unsigned bits = glyph[y / scale];
                uint8_t *p = cell + static_cast<size_t>(y) * pitch;
                for (int x = 0; x < cell_width; ++x, p += BYTES_PER_PIXEL)
                    std::memcpy(p, colours[(bits >> (7 - x / scale)) & 1], BYTES_PER_PIXEL);
            }
        }
}

} // namespace

// Any bytes_per_pixel other than 4 is drawn as 3; pixels must hold picture_height rows of pitch
// bytes.
void draw_cells(const uint8_t *chars, const uint16_t *attrs, const CellFont &font, int scale,
                int bytes_per_pixel, uint8_t *pixels, int pitch) {
    if (bytes_per_pixel == 4)
        draw_cells_as<4>(chars, attrs, font, scale, pixels, pitch);
    else
        draw_cells_as<3>(chars, attrs, font, scale, pixels, pitch);
}

Placement place_picture(int area_width, int area_height, int picture_width, int picture_height) {
    Placement p = {0, 0, 0, 0, 0};
    // Any size of zero or less gives the all-zero placement.
    if (area_width <= 0 || area_height <= 0 || picture_width <= 0 || picture_height <= 0) return p;
    const int fit_x = area_width / picture_width, fit_y = area_height / picture_height;
    // The scale is the smaller whole fit: an area of 1920 x 1080 with a 640 x 400 picture fits 3
    // across and 2 down, so scale 2 gives 1280 x 800 at (320, 140).
    p.scale = fit_x < fit_y ? fit_x : fit_y;
    if (p.scale > 0) {
        p.width = picture_width * p.scale;
        p.height = picture_height * p.scale;
    } else if (static_cast<int64_t>(area_width) * picture_height <=
               static_cast<int64_t>(area_height) * picture_width) {
        p.width = area_width; // the width is the tighter side
        // The cross products compare the two ratios without division; the 64-bit products cannot
        // overflow.
        p.height = static_cast<int>(static_cast<int64_t>(area_width) * picture_height / picture_width);
    } else {
        // Example: area 600 x 300, picture 640 x 400: 600 * 400 = 240000 is above 300 * 640 =
        // 192000, so the height is tighter, giving 480 x 300 at x 60.
        p.height = area_height;
        p.width = static_cast<int>(static_cast<int64_t>(area_height) * picture_width / picture_height);
    }
    // Integer halving puts an odd leftover pixel on the right or at the bottom.
    p.x = (area_width - p.width) / 2;
    p.y = (area_height - p.height) / 2;
    return p;
}

} // namespace platform::picture
