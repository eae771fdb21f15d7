// Picture scroller: 50 rows of the stored 55 x 127 picture, sliding up and down with cos(4t).
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr int FIRST_COLUMN = 12;                               // the picture fills screen columns 12..66
constexpr int LAST_OFFSET = SCROLL_PICTURE_ROWS - SCREEN_ROWS; // 77: rows 77..126 shown

const float *const BLUE_PLANE = ScrollPicture;
const float *const GREEN_PLANE = ScrollPicture + SCROLL_PLANE_SIZE;
const float *const RED_PLANE = ScrollPicture + 2 * SCROLL_PLANE_SIZE;

// First picture row on screen: trunc((cos 4t + 1) * 38.5), 0..77; a non-finite t shows the top.
int picture_offset(float t) {
    double off = (std::cos(static_cast<double>(t * 4.0f)) + 1.0) * 38.5;
    if (!(off >= 0.0)) return 0;
    if (off > LAST_OFFSET) return LAST_OFFSET;
    return static_cast<int>(off);
}

} // namespace

void draw_picture_scroller(float t) {
    int off = picture_offset(t);
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int i = 0; i < SCROLL_PICTURE_COLUMNS; ++i) {
            int x = FIRST_COLUMN + i;
            float &depth = DepthBuffer[depth_index(x, y)];
            if (depth > PICTURE_DEPTH) continue;
            depth = PICTURE_DEPTH;
            int p = (off + y) * SCROLL_PICTURE_COLUMNS + i;
            paint_cell(x, y, RED_PLANE[p] / 255.0f, GREEN_PLANE[p] / 255.0f, BLUE_PLANE[p] / 255.0f);
        }
}

} // namespace hovetra
