// Colour-to-cell table: nearest console colour as background, second-nearest as foreground, and the mix.
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

float Palette16[16][3] = {
    {0, 0, 0},    {0, 0, 32}, {0, 32, 0}, {0, 32, 32}, {32, 0, 0}, {32, 0, 32}, {32, 32, 0}, {48, 48, 48},
    {32, 32, 32}, {0, 0, 64}, {0, 64, 0}, {0, 64, 64}, {64, 0, 0}, {64, 0, 64}, {64, 64, 0}, {64, 64, 64},
};
float CellMix[CELL_TABLE_SIZE];
int32_t CellBackground[CELL_TABLE_SIZE];
int32_t CellForeground[CELL_TABLE_SIZE];

void build_cell_table() {
    float d[16];
    for (int R = 0; R < 64; ++R)
        for (int G = 0; G < 64; ++G)
            for (int B = 0; B < 64; ++B) {
                int i = R * 4096 + G * 64 + B;
                for (int e = 0; e < 16; ++e) {
                    float dr = Palette16[e][0] - R, dg = Palette16[e][1] - G, db = Palette16[e][2] - B;
                    d[e] = std::sqrt(dr * dr + dg * dg + db * db);
                }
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
                CellMix[i] = best2 / (best + best2);
                CellBackground[i] = n * 16;
                CellForeground[i] = s;
            }
}

} // namespace hovetra
