// Cell encoder: afterglow blend, table lookup and glyph choice per cell mode.
#include "textmode/textmode.h"

#include <algorithm>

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

// A glyph rule: the glyph of mix m is ramp[trunc(a - b * m)], or trunc(a - b * m) itself where there is
// no ramp. For a ramp, a = b = its length; m is 0.5..1, so the position stays inside the ramp.
struct GlyphRule {
    const uint8_t *ramp;
    float a, b;
};
int glyph_of(const GlyphRule &rule, float m) {
    const int n = static_cast<int>(rule.a - rule.b * m);
    return rule.ramp ? rule.ramp[n] : n;
}

// The rule of every mode; 10 and 11 are tiled and take TILED_RULES, anything outside 0..13 behaves as 0.
const GlyphRule DOTS_RULE = {DOTS_RAMP, 7.0f, 7.0f};
const GlyphRule MODE_RULES[14] = {
    DOTS_RULE,
    {TEXT_RAMP, 21.0f, 21.0f},
    {DIGITS_RAMP, 11.0f, 11.0f},
    {HALF_BLOCK_RAMP, 2.0f, 2.0f},
    {ARROWS_RAMP, 5.0f, 5.0f},
    {SHADES_RAMP, 4.0f, 4.0f},
    {BOX_RAMP, 23.0f, 23.0f},
    {nullptr, 165.0f, 36.0f},
    {nullptr, 7.0f, 6.0f},
    {nullptr, 29.0f, 6.0f},
    DOTS_RULE,
    DOTS_RULE,
    {WORD_RAMP, 8.0f, 8.0f},
    {LETTERS_RAMP, 8.0f, 8.0f},
};
// The four glyph families of the tiled modes, by block column parity X and block row parity Y: [X][Y].
const GlyphRule TILED_RULES[2][2] = {
    {{nullptr, 29.0f, 6.0f}, {ARROWS_RAMP, 5.0f, 5.0f}},
    {{TEXT_RAMP, 20.0f, 20.0f}, {SHADES_RAMP, 4.0f, 4.0f}},
};

int tiled_glyph(int X, int Y, float m) {
    return glyph_of(TILED_RULES[X][Y], m);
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
    return glyph_of(MODE_RULES[static_cast<uint32_t>(mode) < 14 ? mode : 0], m);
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

// Mix classes. Every glyph rule's position trunc(a - b * m) falls as the mix rises, so the mixes of the
// table (0.5..1, their float bits less those of 0.5 being 0..2^23) split into runs over which every rule
// gives one glyph: the class of a mix is the number of run starts at or below it. The conversion then
// looks a glyph up by class instead of working the rule on the mix.
constexpr uint32_t MIX_BITS_MAX = 0x800000; // the mix 1
constexpr int THRESHOLDS_MAX = 128;
uint32_t MixThresholds[THRESHOLDS_MAX]; // run starts after the first, ascending, padded with 0xFFFFFFFF
uint8_t ModeGlyphs[14][256];            // glyph by class of each untiled mode
uint8_t TiledGlyphs[2][2][256];         // glyph by class of each tiled family, [X][Y]

float mix_of_bits(uint32_t bits) {
    const uint32_t word = bits + 0x3F000000u;
    float m;
    std::memcpy(&m, &word, sizeof m);
    return m;
}
int rule_position(const GlyphRule &rule, uint32_t bits) {
    return static_cast<int>(rule.a - rule.b * mix_of_bits(bits));
}

// Appends where the rule's position steps down, each the lowest mix bits at the new position.
void add_steps(const GlyphRule &rule, uint32_t *steps, int *count) {
    const int highest = rule_position(rule, 0), lowest = rule_position(rule, MIX_BITS_MAX);
    for (int below = highest - 1; below >= lowest; --below) {
        uint32_t above_bits = 0, at_bits = MIX_BITS_MAX; // positions > below, <= below
        while (at_bits - above_bits > 1) {
            const uint32_t middle = above_bits + (at_bits - above_bits) / 2;
            if (rule_position(rule, middle) <= below)
                at_bits = middle;
            else
                above_bits = middle;
        }
        if (*count < THRESHOLDS_MAX) steps[(*count)++] = at_bits;
    }
}

// Class of mix bits: the run starts at or below them, found in seven halvings without a branch.
int mix_class(uint32_t bits) {
    int k = 0;
    for (int step = THRESHOLDS_MAX / 2; step > 0; step /= 2)
        k += MixThresholds[k + step - 1] <= bits ? step : 0;
    return k;
}

// Finds the runs and the glyph of each class in every mode.
void build_mix_classes() {
    uint32_t steps[THRESHOLDS_MAX];
    int count = 0;
    for (const GlyphRule &rule : MODE_RULES) add_steps(rule, steps, &count);
    for (const auto &column : TILED_RULES)
        for (const GlyphRule &rule : column) add_steps(rule, steps, &count);
    std::sort(steps, steps + count);
    count = static_cast<int>(std::unique(steps, steps + count) - steps);
    for (int k = 0; k < THRESHOLDS_MAX; ++k) MixThresholds[k] = k < count ? steps[k] : 0xFFFFFFFFu;
    for (int c = 0; c <= count; ++c) { // each class by its lowest mix
        const float m = mix_of_bits(c == 0 ? 0 : MixThresholds[c - 1]);
        for (int mode = 0; mode < 14; ++mode)
            ModeGlyphs[mode][c] = static_cast<uint8_t>(glyph_of(MODE_RULES[mode], m));
        for (int X = 0; X < 2; ++X)
            for (int Y = 0; Y < 2; ++Y)
                TiledGlyphs[X][Y][c] = static_cast<uint8_t>(glyph_of(TILED_RULES[X][Y], m));
    }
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

// Blends, clears and encodes every shown cell, column by column; glyphs(x, y) gives the glyph of each
// mix class there. The margin row and column keep what was drawn there.
template <typename Glyphs> void convert_columns(Glyphs glyphs) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        blend_column(FrameBuffer + frame_index(x, 0), DisplayBuffer + frame_index(x, 0));
        float *depth = DepthBuffer + depth_index(x, 0);
        for (int y = 0; y < SCREEN_ROWS; ++y) depth[y] = EMPTY_DEPTH;
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            const int32_t i = Quantised[3 * y] * 4096 + Quantised[3 * y + 1] * 64 + Quantised[3 * y + 2];
            if (i < 0) continue; // the cell keeps its look
            const uint16_t look = CellLooks[i];
            const int index = x + SCREEN_COLUMNS * y;
            CellAttrs[index] = look & 0xFF;
            CellChars[index] = glyphs(x, y)[look >> 8];
        }
    }
}

// The glyph table is chosen once per frame, or once per cell by block parity in the tiled modes.
void convert_untiled(int32_t mode) {
    const uint8_t *glyphs = ModeGlyphs[mode];
    convert_columns([glyphs](int, int) { return glyphs; });
}
void convert_tiled(const BlockParity &parity) {
    convert_columns([&parity](int x, int y) { return TiledGlyphs[parity.of[x]][parity.of[y]]; });
}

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

uint16_t CellLooks[CELL_TABLE_SIZE];

void build_cell_looks() {
    build_mix_classes();
    for (int i = 0; i < CELL_TABLE_SIZE; ++i)
        CellLooks[i] =
            static_cast<uint16_t>(cell_attribute(CellTable[i]) | mix_class(CellTable[i] >> 8) << 8);
}

void convert_frame(int32_t mode) {
    if (mode == 10) return convert_tiled(PARITY_2);
    if (mode == 11) return convert_tiled(PARITY_10);
    convert_untiled(static_cast<uint32_t>(mode) < 14 ? mode : 0);
}

} // namespace hovetra
