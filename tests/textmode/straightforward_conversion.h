// The colour-to-cell table as three planes and the conversion as one pass of encode_cell calls, columns
// outer: the oracle the packed table and the flat conversion must match bit for bit.
#pragma once
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra::testing {

// Three planes indexed by R*4096 + G*64 + B, each channel quantised to 0..63.
struct StraightforwardTable {
    float mix[CELL_TABLE_SIZE];
    // The background index is stored times 16, so OR with the foreground gives the attribute byte.
    int32_t background[CELL_TABLE_SIZE];
    int32_t foreground[CELL_TABLE_SIZE];
};

inline void straightforward_build(StraightforwardTable &t) {
    float d[16];
    for (int R = 0; R < 64; ++R)
        for (int G = 0; G < 64; ++G)
            for (int B = 0; B < 64; ++B) {
                int i = R * 4096 + G * 64 + B;
                // Euclidean distance from the quantised colour to each palette entry.
                for (int e = 0; e < 16; ++e) {
                    float dr = Palette16[e][0] - R, dg = Palette16[e][1] - G, db = Palette16[e][2] - B;
                    d[e] = std::sqrt(dr * dr + dg * dg + db * db);
                }
                float best = 10000.0f;
                int n = 0;
                // >= lets a later equal distance replace an earlier one, so ties go to the highest
                // palette index; the second search skips n and breaks ties the same way.
                for (int e = 0; e < 16; ++e)
                    if (best >= d[e]) {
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
                // best2/(best+best2) is 1 on an exact palette match and 0.5 when the two distances
                // tie.
                t.mix[i] = best2 / (best + best2);
                t.background[i] = n * 16;
                t.foreground[i] = s;
            }
}

namespace straightforward {

// Glyph lists for ramp(), each ending in a 0 byte (the string ones in their terminator).
const uint8_t DOTS_RAMP[] = {0x20, 0xF9, 0xFA, 0xFB, 0xFB, 0xFD, 0xFE, 0};
const uint8_t TEXT_RAMP[] = {0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33,
                             0x74, 0x70, 0x6C, 0x65, 0x6B, 0x49, 0x41, 0x57, 0x4D, 0xB0, 0};
const uint8_t DIGITS_RAMP[] = " 1234567890";
const uint8_t HALF_BLOCK_RAMP[] = {0x20, 0xDC, 0};
const uint8_t ARROWS_RAMP[] = {0x20, 0x10, 0x11, 0x1E, 0x1F, 0};
const uint8_t SHADES_RAMP[] = {0x20, 0xB0, 0xB1, 0xB2, 0};
const uint8_t BOX_RAMP[] = {0xB3, 0xB4, 0xB9, 0xBA, 0xBB, 0xBC, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4,
                            0xC5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD9, 0xDA, 0};
const uint8_t WORD_RAMP[] = " brimsul";
const uint8_t LETTERS_RAMP[] = " Hovetra";

// Index = int(length - length*m): m = 1 picks glyph 0, m = 0.5 with length 21 gives 10.5 and picks
// 10, and m = 0 reaches index length, the closing 0 for every caller here except tiled_glyph's
// TEXT_RAMP with 20.
inline int ramp(const uint8_t *glyphs, float length, float m) {
    return glyphs[static_cast<int>(length - length * m)];
}

// Splits the screen into block×block tiles and picks a glyph set by tile parity; for block 10,
// index 815 is x 15, y 10, both in odd tiles, so it uses shades.
inline int tiled_glyph(int index, int block, float m) {
    int x = index % SCREEN_COLUMNS, y = index / SCREEN_COLUMNS;
    int bx = (x / block) % 2, by = (y / block) % 2;
    if (bx == 0 && by == 0) return static_cast<int>(29.0f - 6.0f * m);
    if (bx == 1 && by == 0) return ramp(TEXT_RAMP, 20.0f, m);
    if (bx == 0) return ramp(ARROWS_RAMP, 5.0f, m);
    return ramp(SHADES_RAMP, 4.0f, m);
}

inline int glyph_for(int index, float m, int32_t mode) {
    // Switching on the unsigned value sends negative modes to default, along with 0 and anything
    // above 13.
    switch (static_cast<uint32_t>(mode)) {
    case 1:
        return ramp(TEXT_RAMP, 21.0f, m);
    case 2:
        return ramp(DIGITS_RAMP, 11.0f, m);
    case 3:
        return ramp(HALF_BLOCK_RAMP, 2.0f, m);
    case 4:
        return ramp(ARROWS_RAMP, 5.0f, m);
    case 5:
        return ramp(SHADES_RAMP, 4.0f, m);
    case 6:
        return ramp(BOX_RAMP, 23.0f, m);
    case 7:
        return static_cast<int>(165.0f - 36.0f * m);
    case 8:
        return static_cast<int>(7.0f - 6.0f * m);
    case 9:
        return static_cast<int>(29.0f - 6.0f * m);
    case 10:
        return tiled_glyph(index, 2, m);
    case 11:
        return tiled_glyph(index, 10, m);
    case 12:
        return ramp(WORD_RAMP, 8.0f, m);
    case 13:
        return ramp(LETTERS_RAMP, 8.0f, m);
    default:
        return ramp(DOTS_RAMP, 7.0f, m);
    }
}

// NaN fails both comparisons and is rejected; -0 passes.
inline bool in_unit_range(float v) {
    return v >= 0.0f && v <= 1.0f;
}

inline void encode_cell(const StraightforwardTable &t, int index, float r, float g, float b, int32_t mode) {
    // Any channel outside 0..1 leaves the cell's character and attribute as they were.
    if (!in_unit_range(r) || !in_unit_range(g) || !in_unit_range(b)) return;
    // Truncation: 1.0 maps to 63, and 0.5 to 31.5 and so 31.
    int R = static_cast<int>(r * 63.0f), G = static_cast<int>(g * 63.0f), B = static_cast<int>(b * 63.0f);
    int i = R * 4096 + G * 64 + B;
    CellAttrs[index] = static_cast<uint16_t>(t.background[i] | t.foreground[i]);
    CellChars[index] = static_cast<uint8_t>(glyph_for(index, t.mix[i], mode));
}

} // namespace straightforward

// Cells are visited with columns outer while the cell index is row-major. Each cell blends 70% of
// this frame with 30% of what was last shown, encodes the blend, stores it as shown even when
// encoding skipped it, and clears depth and frame for the next draw.
inline void straightforward_convert(const StraightforwardTable &t, int32_t mode) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float *frame = FrameBuffer + frame_index(x, y);
            float *shown = DisplayBuffer + frame_index(x, y);
            float n[3];
            for (int ch = 0; ch < 3; ++ch) n[ch] = 0.7f * frame[ch] + 0.3f * shown[ch];
            straightforward::encode_cell(t, x + SCREEN_COLUMNS * y, n[0], n[1], n[2], mode);
            DepthBuffer[depth_index(x, y)] = EMPTY_DEPTH;
            for (int ch = 0; ch < 3; ++ch) {
                shown[ch] = n[ch];
                frame[ch] = 0.0f;
            }
        }
}

} // namespace hovetra::testing
