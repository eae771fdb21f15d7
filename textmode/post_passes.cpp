// Whole-frame passes: emboss, two blurs, ripple contrast, tints, inversion and spectrum rings.
#include "platform/platform.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdint>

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
    // A column's rows and channels are one flat run, so each sum goes across the run in the same
    // order as cell by cell and the compiler can do several cells at once.
    constexpr int first = 3, last = 48 * 3 + 2;
    for (int x = 1; x <= 78; ++x) {
        const float *left = FrameBuffer + (x - 1) * 153, *mid = FrameBuffer + x * 153,
                    *right = FrameBuffer + (x + 1) * 153;
        float *w = work + x * 153;
        for (int k = first; k <= last; ++k) {
            float sum = 0.0f;
            sum += left[k - 3];
            sum += left[k];
            sum += left[k + 3];
            sum += mid[k - 3];
            sum += mid[k];
            sum += mid[k + 3];
            sum += right[k - 3];
            sum += right[k];
            sum += right[k + 3];
            w[k] = sum / 9.0f;
        }
    }
    copy_work(work, 1, 78, 48); // the border keeps its values
}

void blur_frame_weighted() {
    WorkGrid work;
    clear_work(work);
    // As in the box blur, a column's rows and channels are one flat run, summed in the cell-by-cell order.
    constexpr int first = 3, last = 48 * 3 + 2;
    for (int x = 1; x <= 78; ++x) {
        const float *left = FrameBuffer + (x - 1) * 153, *mid = FrameBuffer + x * 153,
                    *right = FrameBuffer + (x + 1) * 153;
        float *w = work + x * 153;
        for (int k = first; k <= last; ++k)
            w[k] = (2.0f * left[k - 3] + 1.0f * mid[k - 3] + 2.0f * right[k - 3] + 1.0f * left[k] +
                    7.0f * mid[k] + 1.0f * right[k] + 2.0f * left[k + 3] + 1.0f * mid[k + 3] +
                    2.0f * right[k + 3]) /
                   19.0f;
    }
    copy_work(work, 0, 79, 49); // the border becomes black
}

namespace {

constexpr int MAX_SQUARED_RADIUS = 40 * 40 + 25 * 25;

// Squared distance of each shown cell from the ripple's centre, and the distances that occur.
int16_t SquaredRadius[SCREEN_COLUMNS][SCREEN_ROWS];
int16_t RadiiUsed[MAX_SQUARED_RADIUS + 1];
int32_t RadiusCount = 0;

void find_ripple_radii() {
    bool used[MAX_SQUARED_RADIUS + 1] = {};
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            int d2 = (x - 40) * (x - 40) + (y - 25) * (y - 25);
            SquaredRadius[x][y] = static_cast<int16_t>(d2);
            used[d2] = true;
        }
    for (int d2 = 0; d2 <= MAX_SQUARED_RADIUS; ++d2)
        if (used[d2]) RadiiUsed[RadiusCount++] = static_cast<int16_t>(d2);
}

} // namespace

void ripple_contrast_frame(float t) {
    // Cells at one distance share their exponent, so each distance's cosine is worked once; the
    // distance is the same float the cell's own dx and dy give, as the integers are exact.
    if (RadiusCount == 0) find_ripple_radii();
    float exponent[MAX_SQUARED_RADIUS + 1];
    for (int i = 0; i < RadiusCount; ++i) {
        int d2 = RadiiUsed[i];
        float r = std::sqrt(static_cast<float>(d2));
        exponent[d2] = static_cast<float>(std::cos(static_cast<double>(t * 20.0f + r * 0.5f)) * 0.5 + 1.0);
    }
    for_each_cell([&exponent](int x, int y, float *f) {
        float k = exponent[SquaredRadius[x][y]];
        for (int ch = 0; ch < 3; ++ch) {
            // +0 to a positive power is +0: black cells skip the power.
            if (f[ch] == 0.0f && !std::signbit(f[ch]) && k > 0.0f) continue;
            f[ch] = std::pow(f[ch], k);
        }
    });
}

void tint_frame() {
    // The bins read once: the frame's writes could otherwise be the spectrum's for all the compiler knows.
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const float s4 = s[4], s5 = s[5], s6 = s[6], s7 = s[7];
    for_each_cell([=](int, int, float *f) {
        f[0] = s7 + s6 * f[0] * (1.0f - s7);
        f[1] = s7 + s5 * f[1] * (1.0f - s7);
        f[2] = s7 + s4 * f[2] * (1.0f - s7);
    });
}

void tint_frame_channels() {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const float s4 = s[4], s5 = s[5], s6 = s[6], s7 = s[7], s8 = s[8], s9 = s[9], s10 = s[10], s11 = s[11],
                s12 = s[12];
    for_each_cell([=](int, int, float *f) {
        f[0] = s6 * f[0] * (1.0f - s7) + s10;
        f[1] = s5 * f[1] * (1.0f - s8) + s11;
        f[2] = s4 * f[2] * (1.0f - s9) + s12;
    });
}

void invert_frame() {
    for_each_cell([](int, int, float *f) {
        for (int ch = 0; ch < 3; ++ch) f[ch] = 1.0f - f[ch];
    });
}

namespace {

// The spectrum bin each shown cell's red, green and blue read in draw_spectrum_rings: set on first use,
// as they depend on the cell alone.
uint8_t RingBins[SCREEN_COLUMNS][SCREEN_ROWS][3];
bool RingBinsFound = false;

void find_ring_bins() {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float dx = static_cast<float>(x - 40), dy = static_cast<float>(y - 25);
            // At most sqrt(40^2 + 25^2) < 48 from the centre: every bin fits a byte.
            int red = static_cast<int>(std::sqrt(dx * dx + dy * dy));
            int green =
                static_cast<int>(std::sqrt((dx / 3.0f) * (dx / 3.0f) + (dy / 3.0f) * (dy / 3.0f))) + 40;
            int blue = static_cast<int>(std::sqrt((dx / 5.0f) * (dx / 5.0f) + (dy / 5.0f) * (dy / 5.0f)));
            RingBins[x][y][0] = static_cast<uint8_t>(red);
            RingBins[x][y][1] = static_cast<uint8_t>(green);
            RingBins[x][y][2] = static_cast<uint8_t>(blue);
        }
    RingBinsFound = true;
}

} // namespace

void draw_spectrum_rings() {
    if (!RingBinsFound) find_ring_bins();
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    for_each_cell([s](int x, int y, float *f) {
        const uint8_t *bins = RingBins[x][y];
        f[0] = s[bins[0]]; // rings one bin wide
        f[1] = s[bins[1]]; // three wide, from bin 40
        f[2] = s[bins[2]]; // five wide
    });
}

} // namespace hovetra
