// Double-resolution renderer for the mesh models: 2x2 blocks folded into one cell by their product.
#include "render3d/render3d.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// The hi-res grids at half-cell units, centre (80, 50); no overlay blend.
const RasterTarget HIRES = {HiResFrame, HiResDepth, HIRES_ROWS, 80, 50, 160, 100, false};

float *hires_cell(int x, int y) {
    return HiResFrame + (x * HIRES_ROWS + y) * 3;
}

} // namespace

void draw_triangle_hires(int32_t index, float r, float g, float b) {
    if (index < 0 || index >= TRIANGLE_CAPACITY) return;
    Triangle &t = TriangleList[index];
    for (Vector3 &v : t.v) { // doubled before the projection, and left doubled in the list
        v.x *= 2.0f;
        v.y *= 2.0f;
        v.z *= 2.0f;
    }
    rasterize_triangle(t, r, g, b, HIRES);
}

void draw_sphere_hires(int32_t index, float r, float g, float b) {
    if (index < 0 || index >= SPHERE_CAPACITY) return;
    Sphere &s = SphereList[index];
    s.x *= 2.0f;
    s.y *= 2.0f;
    s.z *= 2.0f;
    s.radius *= 2.0f;
    rasterize_sphere(s, r, g, b, HIRES);
}

void fill_background_hires(float r, float g, float b) {
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 160; ++x) {
            float &depth = HiResDepth[x * HIRES_ROWS + y];
            if (!(depth <= BACKGROUND_DEPTH)) continue;
            depth = BACKGROUND_DEPTH;
            float *cell = hires_cell(x, y);
            cell[0] = r;
            cell[1] = g;
            cell[2] = b;
        }
    }
}

void resolve_hires() {
    for (int i = 0; i < SCREEN_COLUMNS; ++i) {
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            const float *a = hires_cell(2 * i, 2 * y), *b = hires_cell(2 * i + 1, 2 * y);
            const float *c = hires_cell(2 * i, 2 * y + 1), *d = hires_cell(2 * i + 1, 2 * y + 1);
            float *out = FrameBuffer + frame_index(i, y);
            for (int ch = 0; ch < 3; ++ch) out[ch] = a[ch] * b[ch] * c[ch] * d[ch]; // darkens all but 0 and 1
        }
    }
    for (int x = 0; x < 160; ++x) { // the margin column 160 and row 100 keep what was drawn there
        for (int y = 0; y < 100; ++y) {
            float *cell = hires_cell(x, y);
            cell[0] = cell[1] = cell[2] = 0.0f;
            HiResDepth[x * HIRES_ROWS + y] = EMPTY_DEPTH;
        }
    }
}

} // namespace hovetra
