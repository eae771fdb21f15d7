// Cell encoder: afterglow blend, table lookup and glyph choice per cell mode.
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// Glyph ramps in code page 850, emptiest first.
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

// Ramp entry at trunc(length - length * m); m is 0.5..1, so the position stays inside the ramp.
int ramp(const uint8_t *glyphs, float length, float m) {
    return glyphs[static_cast<int>(length - length * m)];
}

// The four glyph families of the tiled modes, by block column parity X and block row parity Y.
int tiled_glyph(int X, int Y, float m) {
    if (X == 0 && Y == 0) return static_cast<int>(29.0f - 6.0f * m);
    if (X == 1 && Y == 0) return ramp(TEXT_RAMP, 20.0f, m);
    if (X == 0) return ramp(ARROWS_RAMP, 5.0f, m);
    return ramp(SHADES_RAMP, 4.0f, m);
}

// (n / block) % 2 for every column or row n, so that the tiled modes divide nothing per cell.
struct BlockParity {
    uint8_t of[SCREEN_COLUMNS];
};
constexpr BlockParity block_parity(int block) {
    BlockParity p{};
    for (int n = 0; n < SCREEN_COLUMNS; ++n) p.of[n] = static_cast<uint8_t>((n / block) % 2);
    return p;
}
constexpr BlockParity PARITY_2 = block_parity(2), PARITY_10 = block_parity(10);

const BlockParity *tiled_parity(int32_t mode) {
    if (mode == 10) return &PARITY_2;
    if (mode == 11) return &PARITY_10;
    return nullptr;
}

// Glyph of every untiled mode; 10 and 11 are handled by tiled_glyph.
int glyph_for(float m, int32_t mode) {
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
    case 12:
        return ramp(WORD_RAMP, 8.0f, m);
    case 13:
        return ramp(LETTERS_RAMP, 8.0f, m);
    default:
        return ramp(DOTS_RAMP, 7.0f, m); // mode 0 and anything outside 0..13
    }
}

bool in_unit_range(float v) {
    return v >= 0.0f && v <= 1.0f;
} // false for NaN

// Table index of a colour, or -1 when a channel lies outside 0..1 or is not a number.
int32_t table_index(float r, float g, float b) {
    if (!in_unit_range(r) || !in_unit_range(g) || !in_unit_range(b)) return -1;
    int R = static_cast<int>(r * 63.0f), G = static_cast<int>(g * 63.0f), B = static_cast<int>(b * 63.0f);
    return R * 4096 + G * 64 + B;
}

// A quantised channel outside the table: any index it enters comes out negative, whatever the
// other two channels are (-2^18 * 4096 and the sums below all fit in 32 bits).
constexpr int32_t OFF_TABLE = -262144;

// The blended colours of one column's shown cells, quantised channel by channel; OFF_TABLE for a value
// outside 0..1 or not a number.
int32_t Quantised[SCREEN_ROWS * 3];

// Four channels at once, in the compilers' portable vector types: the same single-precision operations
// as one channel at a time.
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

// Blends channels k..k+3 of a column, clears them in the frame and quantises them; a value outside 0..1
// is never converted.
void blend_four(float *frame, float *shown, int k) {
    Floats4 f, s;
    std::memcpy(&f, frame + k, sizeof f);
    std::memcpy(&s, shown + k, sizeof s);
    const Floats4 v = 0.7f * f + 0.3f * s;
    std::memcpy(shown + k, &v, sizeof v);
    std::memset(frame + k, 0, sizeof f);
    const Ints4 inside = (v >= 0.0f) & (v <= 1.0f); // all ones or zero; zero for NaN
    const Floats4 safe = reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(v) & inside); // 0 outside
    const Ints4 q = __builtin_convertvector(safe * 63.0f, Ints4);
    const Ints4 off = {OFF_TABLE, OFF_TABLE, OFF_TABLE, OFF_TABLE};
    const Ints4 quantised = (q & inside) | (off & ~inside);
    std::memcpy(Quantised + k, &quantised, sizeof quantised);
}

// The same for one channel.
void blend_one(float *frame, float *shown, int k) {
    const float v = 0.7f * frame[k] + 0.3f * shown[k];
    shown[k] = v;
    frame[k] = 0.0f;
    Quantised[k] = in_unit_range(v) ? static_cast<int32_t>(v * 63.0f) : OFF_TABLE;
}

// Blends one column of the frame into what is shown, clears the frame there and quantises the result:
// its 150 channels lie side by side.
void blend_column(float *frame, float *shown) {
    int k = 0;
    for (; k + 4 <= SCREEN_ROWS * 3; k += 4) blend_four(frame, shown, k);
    for (; k < SCREEN_ROWS * 3; ++k) blend_one(frame, shown, k);
}

// Blends, clears and encodes every shown cell, column by column; glyph(x, y, m) gives the code. The
// margin row and column keep what was drawn there.
template <typename Glyph> void convert_columns(Glyph glyph) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        blend_column(FrameBuffer + frame_index(x, 0), DisplayBuffer + frame_index(x, 0));
        float *depth = DepthBuffer + depth_index(x, 0);
        for (int y = 0; y < SCREEN_ROWS; ++y) depth[y] = EMPTY_DEPTH;
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            const int32_t i = Quantised[3 * y] * 4096 + Quantised[3 * y + 1] * 64 + Quantised[3 * y + 2];
            if (i < 0) continue; // the cell keeps its look
            const uint32_t entry = CellTable[i];
            const int index = x + SCREEN_COLUMNS * y;
            CellAttrs[index] = cell_attribute(entry);
            CellChars[index] = static_cast<uint8_t>(glyph(x, y, cell_mix(entry)));
        }
    }
}

// One loop per mode, so that the glyph rule is chosen once per frame rather than per cell.
template <int32_t MODE> void convert_in_mode() {
    convert_columns([](int, int, float m) { return glyph_for(m, MODE); });
}
template <const BlockParity &PARITY> void convert_tiled() {
    convert_columns([](int x, int y, float m) { return tiled_glyph(PARITY.of[x], PARITY.of[y], m); });
}
using ModeConverter = void (*)();
const ModeConverter MODE_CONVERTERS[14] = {
    convert_in_mode<0>,  convert_in_mode<1>,  convert_in_mode<2>,      convert_in_mode<3>,
    convert_in_mode<4>,  convert_in_mode<5>,  convert_in_mode<6>,      convert_in_mode<7>,
    convert_in_mode<8>,  convert_in_mode<9>,  convert_tiled<PARITY_2>, convert_tiled<PARITY_10>,
    convert_in_mode<12>, convert_in_mode<13>,
};

} // namespace

void encode_cell(int index, float r, float g, float b, int32_t mode) {
    const int32_t i = table_index(r, g, b);
    if (i < 0) return;
    const uint32_t entry = CellTable[i];
    const float m = cell_mix(entry);
    CellAttrs[index] = cell_attribute(entry);
    const BlockParity *parity = tiled_parity(mode);
    const int x = index % SCREEN_COLUMNS, y = index / SCREEN_COLUMNS;
    CellChars[index] = static_cast<uint8_t>(parity ? tiled_glyph(parity->of[x], parity->of[y], m) //
                                                   : glyph_for(m, mode));
}

void convert_frame(int32_t mode) {
    MODE_CONVERTERS[static_cast<uint32_t>(mode) < 14 ? mode : 0]();
}

} // namespace hovetra
