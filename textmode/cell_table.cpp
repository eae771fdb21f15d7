// Colour-to-cell table: nearest console colour as background, second-nearest as foreground, and the mix.
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

const float Palette16[16][3] = {
    {0, 0, 0},    {0, 0, 32}, {0, 32, 0}, {0, 32, 32}, {32, 0, 0}, {32, 0, 32}, {32, 32, 0}, {48, 48, 48},
    {32, 32, 32}, {0, 0, 64}, {0, 64, 0}, {0, 64, 64}, {64, 0, 0}, {64, 0, 64}, {64, 64, 0}, {64, 64, 64},
};
uint32_t CellTable[CELL_TABLE_SIZE];

namespace {

// Squared distances between whole-number colours are whole numbers up to 3 * 64^2, exact in a float:
// their square roots are looked up instead of taken 4 million times.
constexpr int SQUARED_DISTANCE_MAX = 3 * 64 * 64;
float SquareRoot[SQUARED_DISTANCE_MAX + 1];

// (palette component - c)^2 of each palette entry for each quantised component c, per channel.
float SquaredOffset[3][64][16];

uint32_t packed_entry(int nearest, int second, float mix) {
    uint32_t bits;
    std::memcpy(&bits, &mix, sizeof bits);
    return static_cast<uint32_t>(nearest * 16 | second) | (bits - 0x3F000000u) << 8; // mix 0.5..1
}

} // namespace

void build_cell_table() {
    for (int n = 0; n <= SQUARED_DISTANCE_MAX; ++n) SquareRoot[n] = std::sqrt(static_cast<float>(n));
    for (int ch = 0; ch < 3; ++ch)
        for (int c = 0; c < 64; ++c)
            for (int e = 0; e < 16; ++e) {
                const float d = Palette16[e][ch] - static_cast<float>(c);
                SquaredOffset[ch][c][e] = d * d;
            }
    float red_green[16], d[16];
    for (int R = 0; R < 64; ++R)
        for (int G = 0; G < 64; ++G) {
            for (int e = 0; e < 16; ++e) red_green[e] = SquaredOffset[0][R][e] + SquaredOffset[1][G][e];
            for (int B = 0; B < 64; ++B) {
                for (int e = 0; e < 16; ++e)
                    d[e] = SquareRoot[static_cast<int>(red_green[e] + SquaredOffset[2][B][e])];
                float best = 10000.0f;
                int n = 0;
                for (int e = 0; e < 16; ++e)
                    if (best >= d[e]) { // ties go to the higher index
                        best = d[e];
                        n = e;
                    }
                float best2 = 10000.0f;
                int s = 0;
                for (int e = 0; e < 16; ++e)
                    if (e != n && best2 >= d[e]) {
                        best2 = d[e];
                        s = e;
                    }
                CellTable[R * 4096 + G * 64 + B] = packed_entry(n, s, best2 / (best + best2));
            }
        }
    build_cell_looks();
}

} // namespace hovetra
