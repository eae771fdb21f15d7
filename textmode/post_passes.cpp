// Whole-frame passes: emboss, two blurs, ripple contrast, tints, inversion and spectrum rings.
#include "platform/platform.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

using WorkGrid = float[GRID_COLUMNS * GRID_ROWS * 3];

float *cell(float *grid, int x, int y) {
    return grid + frame_index(x, y);
}

void clear_work(WorkGrid work) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y)
            cell(work, x, y)[0] = cell(work, x, y)[1] = cell(work, x, y)[2] = 0.0f;
}

void copy_work(const WorkGrid work, int first, int last_x, int last_y) {
    for (int x = first; x <= last_x; ++x)
        for (int y = first; y <= last_y; ++y)
            for (int ch = 0; ch < 3; ++ch) FrameBuffer[frame_index(x, y) + ch] = work[frame_index(x, y) + ch];
}

// Applies f to each channel of every shown cell, columns outer and rows inner.
template <typename Pass> void for_each_cell(Pass pass) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) pass(x, y, FrameBuffer + frame_index(x, y));
}

} // namespace

void emboss_frame() {
    WorkGrid work;
    clear_work(work);
    for (int x = 1; x <= 78; ++x)
        for (int y = 1; y <= 48; ++y) {
            const float *f = cell(FrameBuffer, x, y);
            const float *up = cell(FrameBuffer, x, y - 1);
            const float *right = cell(FrameBuffer, x + 1, y);
            float *w = cell(work, x, y);
            w[0] = 1.0f - f[0] - up[1];    // red against the green above
            w[1] = f[1] - up[2];           // green against the blue above
            w[2] = 1.0f - f[2] - right[0]; // blue against the red to the right
        }
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                float v = cell(work, x, y)[ch];
                cell(FrameBuffer, x, y)[ch] = v * v;
            }
}

void blur_frame_box() {
    WorkGrid work;
    for (int x = 1; x <= 78; ++x)
        for (int y = 1; y <= 48; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                float sum = 0.0f;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) sum += cell(FrameBuffer, x + i, y + j)[ch];
                cell(work, x, y)[ch] = sum / 9.0f;
            }
    copy_work(work, 1, 78, 48); // the border keeps its values
}

void blur_frame_weighted() {
    WorkGrid work;
    clear_work(work);
    for (int x = 1; x <= 78; ++x)
        for (int y = 1; y <= 48; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                auto F = [&](int i, int j) { return cell(FrameBuffer, x + i, y + j)[ch]; };
                cell(work, x, y)[ch] =
                    (2.0f * F(-1, -1) + 1.0f * F(0, -1) + 2.0f * F(1, -1) + 1.0f * F(-1, 0) + 7.0f * F(0, 0) +
                     1.0f * F(1, 0) + 2.0f * F(-1, 1) + 1.0f * F(0, 1) + 2.0f * F(1, 1)) /
                    19.0f;
            }
    copy_work(work, 0, 79, 49); // the border becomes black
}

void ripple_contrast_frame(float t) {
    for_each_cell([t](int x, int y, float *f) {
        float dx = static_cast<float>(x - 40), dy = static_cast<float>(y - 25);
        float r = std::sqrt(dx * dx + dy * dy);
        float k = static_cast<float>(std::cos(static_cast<double>(t * 20.0f + r * 0.5f)) * 0.5 + 1.0);
        for (int ch = 0; ch < 3; ++ch) f[ch] = std::pow(f[ch], k);
    });
}

void tint_frame() {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    for_each_cell([s](int, int, float *f) {
        f[0] = s[7] + s[6] * f[0] * (1.0f - s[7]);
        f[1] = s[7] + s[5] * f[1] * (1.0f - s[7]);
        f[2] = s[7] + s[4] * f[2] * (1.0f - s[7]);
    });
}

void tint_frame_channels() {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    for_each_cell([s](int, int, float *f) {
        f[0] = s[6] * f[0] * (1.0f - s[7]) + s[10];
        f[1] = s[5] * f[1] * (1.0f - s[8]) + s[11];
        f[2] = s[4] * f[2] * (1.0f - s[9]) + s[12];
    });
}

void invert_frame() {
    for_each_cell([](int, int, float *f) {
        for (int ch = 0; ch < 3; ++ch) f[ch] = 1.0f - f[ch];
    });
}

void draw_spectrum_rings() {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    for_each_cell([s](int x, int y, float *f) {
        float dx = static_cast<float>(x - 40), dy = static_cast<float>(y - 25);
        f[0] = s[static_cast<int>(std::sqrt(dx * dx + dy * dy))];
        f[1] = s[static_cast<int>(std::sqrt((dx / 3.0f) * (dx / 3.0f) + (dy / 3.0f) * (dy / 3.0f))) + 40];
        f[2] = s[static_cast<int>(std::sqrt((dx / 5.0f) * (dx / 5.0f) + (dy / 5.0f) * (dy / 5.0f)))];
    });
}

} // namespace hovetra
