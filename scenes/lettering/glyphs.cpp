// Stroke tables of every lettered word (one table per letter), and the routines that draw them.
#include "scenes/scenes.h"
#include "shapes/shapes.h"

namespace hovetra {

namespace {

template <int N> constexpr Glyph glyph(char letter, const Stroke (&strokes)[N]) {
    return {letter, strokes, N};
}
template <int N> constexpr Word word(const Glyph (&glyphs)[N]) {
    return {glyphs, N};
}

// Each table lists a letter's strokes as {x1, y1, x2, y2} on its word's grid. Strokes are horizontal,
// vertical, or diagonal at 45 degrees or steeper; rounded letters are polygons with one-unit corner cuts.

// "brimsul": x 3..26; ascenders row 2, x-height row 4, base row 7. Rounded, 1-unit gaps.
namespace brimsul {
constexpr Stroke b[] = {{3, 2, 3, 7}, {3, 5, 4, 4}, {4, 4, 5, 4}, {5, 4, 6, 5},
                        {6, 5, 6, 6}, {6, 6, 5, 7}, {5, 7, 3, 7}};
constexpr Stroke r[] = {{7, 4, 7, 7}, {7, 5, 8, 4}, {8, 4, 9, 4}, {9, 4, 10, 5}};
constexpr Stroke i[] = {{11, 4, 11, 7}, {11, 2, 11, 2}};
constexpr Stroke m[] = {{12, 4, 12, 7}, {12, 5, 13, 4}, {13, 4, 14, 5}, {14, 5, 14, 7},
                        {14, 5, 15, 4}, {15, 4, 16, 5}, {16, 5, 16, 7}};
constexpr Stroke s[] = {{20, 4, 18, 4}, {18, 4, 17, 5}, {17, 5, 18, 5}, {18, 5, 19, 6},
                        {19, 6, 20, 6}, {20, 6, 19, 7}, {19, 7, 17, 7}};
constexpr Stroke u[] = {{21, 4, 21, 6}, {21, 6, 22, 7}, {22, 7, 23, 7}, {23, 7, 24, 6}, {24, 4, 24, 7}};
constexpr Stroke l[] = {{25, 2, 25, 6}, {25, 6, 26, 7}};
constexpr Glyph letters[] = {glyph('b', b), glyph('r', r), glyph('i', i), glyph('m', m),
                             glyph('s', s), glyph('u', u), glyph('l', l)};
} // namespace brimsul

// "gulvor": x 5..27; ascender row 4, x-height row 6, base row 9, descender row 12. Rounded, 1-unit gaps.
namespace gulvor {
constexpr Stroke g[] = {{8, 6, 6, 6},  {6, 6, 5, 7},   {5, 7, 5, 8},   {5, 8, 6, 9},  {6, 9, 8, 9},
                        {8, 6, 8, 11}, {8, 11, 7, 12}, {7, 12, 6, 12}, {6, 12, 5, 11}};
constexpr Stroke u[] = {{9, 6, 9, 8}, {9, 8, 10, 9}, {10, 9, 11, 9}, {11, 9, 12, 8}, {12, 6, 12, 9}};
constexpr Stroke l[] = {{13, 4, 13, 8}, {13, 8, 14, 9}};
constexpr Stroke v[] = {{15, 6, 17, 9}, {17, 9, 19, 6}};
constexpr Stroke o[] = {{21, 6, 22, 6}, {22, 6, 23, 7}, {23, 7, 23, 8}, {23, 8, 22, 9},
                        {22, 9, 21, 9}, {21, 9, 20, 8}, {20, 8, 20, 7}, {20, 7, 21, 6}};
constexpr Stroke r[] = {{24, 6, 24, 9}, {24, 7, 25, 6}, {25, 6, 26, 6}, {26, 6, 27, 7}};
constexpr Glyph letters[] = {glyph('g', g), glyph('u', u), glyph('l', l),
                             glyph('v', v), glyph('o', o), glyph('r', r)};
} // namespace gulvor

// "Porvik Dresa": x 2..50; capitals, ascenders and dots row 2, x-height row 5, base row 7.
// Square letters with serifs and 2-unit feet, 2-unit gaps inside and between the words.
namespace porvik_dresa {
constexpr Stroke P[] = {{3, 2, 3, 7}, {2, 7, 4, 7}, {2, 2, 6, 2}, {6, 2, 6, 4}, {6, 4, 3, 4}};
constexpr Stroke o[] = {{8, 5, 10, 5}, {10, 5, 10, 7}, {10, 7, 8, 7}, {8, 7, 8, 5}};
constexpr Stroke r[] = {{13, 5, 14, 5}, {13, 5, 13, 7}, {12, 7, 14, 7}};
constexpr Stroke v[] = {{16, 5, 16, 6}, {16, 6, 17, 7}, {17, 7, 18, 6}, {18, 6, 18, 5}};
constexpr Stroke i[] = {{21, 2, 21, 3}, {20, 5, 21, 5}, {21, 5, 21, 7}, {20, 7, 22, 7}};
constexpr Stroke k[] = {{24, 2, 25, 2}, {25, 2, 25, 7}, {24, 7, 26, 7}, {25, 6, 26, 5},
                        {26, 5, 27, 5}, {25, 6, 26, 7}, {26, 7, 27, 7}};
constexpr Stroke D[] = {{29, 2, 32, 2}, {32, 2, 33, 3}, {33, 3, 33, 6},
                        {33, 6, 32, 7}, {32, 7, 29, 7}, {30, 2, 30, 7}};
constexpr Stroke r2[] = {{36, 5, 37, 5}, {36, 5, 36, 7}, {35, 7, 37, 7}};
constexpr Stroke e[] = {{39, 5, 41, 5}, {41, 5, 41, 6}, {41, 6, 39, 6}, {39, 5, 39, 7}, {39, 7, 41, 7}};
constexpr Stroke s[] = {{45, 5, 43, 5}, {43, 5, 43, 6}, {43, 6, 45, 6}, {45, 6, 45, 7}, {45, 7, 43, 7}};
constexpr Stroke a[] = {{47, 5, 49, 5}, {49, 5, 49, 7}, {49, 7, 50, 7},
                        {49, 6, 47, 6}, {47, 6, 47, 7}, {47, 7, 49, 7}};
constexpr Glyph letters[] = {glyph('P', P), glyph('o', o), glyph('r', r), glyph('v', v),
                             glyph('i', i), glyph('k', k), glyph('D', D), glyph('r', r2),
                             glyph('e', e), glyph('s', s), glyph('a', a)};
} // namespace porvik_dresa

// "Maudrel": x 3..32; capital and ascenders row 3, x-height row 6, base row 8. Square, serifs.
namespace maudrel {
constexpr Stroke M[] = {{4, 3, 4, 8}, {8, 3, 8, 8}, {4, 3, 6, 5}, {6, 5, 8, 3},
                        {3, 3, 4, 3}, {8, 3, 9, 3}, {3, 8, 5, 8}, {7, 8, 9, 8}};
constexpr Stroke a[] = {{11, 6, 13, 6}, {13, 6, 13, 8}, {13, 8, 14, 8},
                        {13, 7, 11, 7}, {11, 7, 11, 8}, {11, 8, 13, 8}};
constexpr Stroke u[] = {{15, 6, 15, 8}, {15, 8, 17, 8}, {17, 6, 17, 8}, {17, 8, 18, 8}};
constexpr Stroke d[] = {{21, 6, 19, 6}, {19, 6, 19, 8}, {19, 8, 22, 8}, {21, 3, 21, 8}, {20, 3, 21, 3}};
constexpr Stroke r[] = {{24, 6, 25, 6}, {24, 6, 24, 8}, {23, 8, 25, 8}};
constexpr Stroke e[] = {{27, 6, 29, 6}, {29, 6, 29, 7}, {29, 7, 27, 7}, {27, 6, 27, 8}, {27, 8, 29, 8}};
constexpr Stroke l[] = {{30, 3, 31, 3}, {31, 3, 31, 8}, {30, 8, 32, 8}};
constexpr Glyph letters[] = {glyph('M', M), glyph('a', a), glyph('u', u), glyph('d', d),
                             glyph('r', r), glyph('e', e), glyph('l', l)};
} // namespace maudrel

// "Kospar": x 2..29; capital row 2, x-height row 5, base row 7 (the p keeps above the base).
// Square letters with serifs.
namespace kospar {
constexpr Stroke K[] = {{2, 2, 4, 2}, {3, 2, 3, 7}, {2, 7, 4, 7}, {3, 5, 6, 2},
                        {5, 2, 7, 2}, {4, 4, 7, 7}, {6, 7, 7, 7}};
constexpr Stroke o[] = {{9, 5, 11, 5}, {11, 5, 11, 7}, {11, 7, 9, 7}, {9, 7, 9, 5}};
constexpr Stroke s[] = {{15, 5, 13, 5}, {13, 5, 13, 6}, {13, 6, 15, 6}, {15, 6, 15, 7}, {15, 7, 13, 7}};
constexpr Stroke p[] = {{17, 5, 18, 5}, {18, 5, 18, 7}, {17, 7, 19, 7},
                        {18, 5, 20, 5}, {20, 5, 20, 6}, {20, 6, 18, 6}};
constexpr Stroke a[] = {{22, 5, 24, 5}, {24, 5, 24, 7}, {24, 7, 25, 7},
                        {24, 6, 22, 6}, {22, 6, 22, 7}, {22, 7, 24, 7}};
constexpr Stroke r[] = {{28, 5, 29, 5}, {28, 5, 28, 7}, {27, 7, 29, 7}};
constexpr Glyph letters[] = {glyph('K', K), glyph('o', o), glyph('s', s),
                             glyph('p', p), glyph('a', a), glyph('r', r)};
} // namespace kospar

// "RD47": x 4..30; rows 3 to 9. Block characters: capitals 6 wide, digits 4 wide with cut corners.
namespace rd47 {
constexpr Stroke R[] = {{4, 3, 4, 9}, {4, 3, 10, 3}, {10, 3, 10, 6}, {10, 6, 4, 6}, {7, 6, 10, 9}};
constexpr Stroke D[] = {{12, 3, 12, 9}, {12, 3, 16, 3}, {16, 3, 18, 5},
                        {18, 5, 18, 7}, {18, 7, 16, 9}, {16, 9, 12, 9}};
constexpr Stroke four[] = {{20, 3, 20, 6}, {20, 6, 21, 7}, {21, 7, 24, 7}, {23, 3, 23, 9}};
constexpr Stroke seven[] = {{26, 3, 29, 3}, {29, 3, 30, 4}, {30, 4, 30, 5}, {30, 5, 28, 7}, {28, 7, 28, 9}};
constexpr Glyph letters[] = {glyph('R', R), glyph('D', D), glyph('4', four), glyph('7', seven)};
} // namespace rd47

// "Halbrusen": x 6..52; capital and ascenders row 10, x-height row 13, base row 17, and a
// underline on row 21. Rounded, 2-unit gaps (strokes merge across one unit at this scale).
namespace halbrusen {
constexpr Stroke H[] = {{6, 10, 6, 17}, {11, 10, 11, 17}, {6, 13, 11, 13}};
constexpr Stroke a[] = {{13, 13, 15, 13}, {15, 13, 16, 14}, {16, 14, 16, 17}, {16, 15, 14, 15}, {14, 15, 13, 16}, {13, 16, 14, 17}, {14, 17, 16, 17}};
constexpr Stroke l[] = {{18, 10, 18, 16}, {18, 16, 19, 17}};
constexpr Stroke b[] = {{21, 10, 21, 17}, {21, 14, 22, 13}, {22, 13, 24, 13}, {24, 13, 25, 14},
                        {25, 14, 25, 16}, {25, 16, 24, 17}, {24, 17, 21, 17}};
constexpr Stroke r[] = {{27, 13, 27, 17}, {27, 15, 29, 13}, {29, 13, 30, 13}};
constexpr Stroke u[] = {
    {32, 13, 32, 16}, {32, 16, 33, 17}, {33, 17, 34, 17}, {34, 17, 35, 16}, {35, 13, 35, 17}};
constexpr Stroke s[] = {{40, 13, 38, 13}, {38, 13, 37, 14}, {37, 14, 38, 15}, {38, 15, 39, 15},
                        {39, 15, 40, 16}, {40, 16, 39, 17}, {39, 17, 37, 17}};
constexpr Stroke e[] = {{43, 13, 45, 13}, {45, 13, 46, 14}, {46, 14, 46, 15}, {46, 15, 42, 15},
                        {43, 13, 42, 14}, {42, 14, 42, 16}, {42, 16, 43, 17}, {43, 17, 46, 17}};
constexpr Stroke n[] = {
    {48, 13, 48, 17}, {48, 14, 49, 13}, {49, 13, 51, 13}, {51, 13, 52, 14}, {52, 14, 52, 17}};
constexpr Stroke underline[] = {{6, 21, 52, 21}};
constexpr Glyph letters[] = {glyph('H', H), glyph('a', a),        glyph('l', l), glyph('b', b),
                             glyph('r', r), glyph('u', u),        glyph('s', s), glyph('e', e),
                             glyph('n', n), glyph('_', underline)};
} // namespace halbrusen

// "pelk": x 4..19; ascenders row 3, x-height row 6, base row 9 (the p keeps above the base).
// Plain strokes, 1-unit gaps.
namespace pelk {
constexpr Stroke p[] = {{4, 6, 4, 9}, {4, 6, 8, 6}, {8, 6, 8, 8}, {8, 8, 4, 8}};
constexpr Stroke e[] = {{10, 6, 13, 6}, {9, 7, 10, 6}, {13, 6, 13, 7}, {9, 7, 13, 7}, {9, 7, 9, 8}, {9, 8, 10, 9}, {10, 9, 13, 9}};
constexpr Stroke l[] = {{14, 3, 14, 9}, {14, 9, 15, 9}};
constexpr Stroke k[] = {{16, 3, 16, 9}, {16, 8, 18, 6}, {17, 7, 19, 9}};
constexpr Glyph letters[] = {glyph('p', p), glyph('e', e), glyph('l', l), glyph('k', k)};
} // namespace pelk

// "Hovetra": x 8..32; capital and t row 3, x-height row 5, base row 9. Each letter stands on its
// own dash of row 11, so the per-letter colours run along the word as a striped underline.
namespace hovetra_logo {
constexpr Stroke H[] = {{8, 3, 8, 9}, {12, 3, 12, 9}, {8, 6, 12, 6}, {8, 11, 12, 11}};
constexpr Stroke o[] = {{14, 5, 15, 5}, {15, 5, 16, 6}, {16, 6, 16, 8}, {16, 8, 15, 9},  {15, 9, 14, 9},
                        {14, 9, 13, 8}, {13, 8, 13, 6}, {13, 6, 14, 5}, {13, 11, 16, 11}};
constexpr Stroke v[] = {{17, 5, 18, 9}, {18, 9, 19, 5}, {17, 11, 19, 11}};
constexpr Stroke e[] = {{21, 5, 22, 5}, {22, 5, 23, 6}, {23, 6, 23, 7}, {23, 7, 20, 7},  {21, 5, 20, 6},
                        {20, 6, 20, 8}, {20, 8, 21, 9}, {21, 9, 23, 9}, {20, 11, 23, 11}};
constexpr Stroke t[] = {{25, 3, 25, 8}, {25, 8, 26, 9}, {24, 5, 26, 5}, {24, 11, 26, 11}};
constexpr Stroke r[] = {{27, 5, 27, 9}, {27, 6, 28, 5}, {27, 11, 28, 11}};
constexpr Stroke a[] = {{29, 5, 31, 5}, {31, 5, 32, 6}, {32, 6, 32, 9}, {32, 7, 30, 7},
                        {30, 7, 29, 8}, {29, 8, 30, 9}, {30, 9, 32, 9}, {29, 11, 32, 11}};
constexpr Glyph letters[] = {glyph('H', H), glyph('o', o), glyph('v', v), glyph('e', e),
                             glyph('t', t), glyph('r', r), glyph('a', a)};
} // namespace hovetra_logo

// "Quellbranox": x 2..28; ascenders row 1, capital row 2, x-height row 3, base row 5.
// Square bowls, 1-unit gaps.
namespace quellbranox {
constexpr Stroke Q[] = {{2, 2, 2, 5}, {2, 2, 4, 2}, {4, 2, 4, 4}, {2, 5, 3, 5}, {3, 4, 4, 5}};
constexpr Stroke u[] = {{5, 3, 5, 5}, {5, 5, 7, 5}, {7, 3, 7, 5}};
constexpr Stroke e[] = {{8, 3, 10, 3}, {10, 3, 10, 4}, {10, 4, 8, 4}, {8, 3, 8, 5}, {8, 5, 10, 5}};
constexpr Stroke l[] = {{11, 1, 11, 5}};
constexpr Stroke l2[] = {{12, 1, 12, 5}};
constexpr Stroke b[] = {{13, 1, 13, 5}, {13, 3, 15, 3}, {15, 3, 15, 5}, {15, 5, 13, 5}};
constexpr Stroke r[] = {{16, 3, 16, 5}, {16, 3, 17, 3}};
constexpr Stroke a[] = {{18, 3, 20, 3}, {20, 3, 20, 5}, {20, 4, 18, 4}, {18, 4, 18, 5}, {18, 5, 20, 5}};
constexpr Stroke n[] = {{21, 3, 21, 5}, {21, 3, 23, 3}, {23, 3, 23, 5}};
constexpr Stroke o[] = {{24, 3, 26, 3}, {26, 3, 26, 5}, {26, 5, 24, 5}, {24, 5, 24, 3}};
constexpr Stroke x[] = {{27, 3, 28, 5}, {28, 3, 27, 5}};
constexpr Glyph letters[] = {glyph('Q', Q),  glyph('u', u), glyph('e', e), glyph('l', l),
                             glyph('l', l2), glyph('b', b), glyph('r', r), glyph('a', a),
                             glyph('n', n),  glyph('o', o), glyph('x', x)};
} // namespace quellbranox

// "[Morv]": x 10..24; brackets rows 8 to 14, capital row 9, x-height row 11, base row 13.
namespace morv {
constexpr Stroke open[] = {{10, 8, 10, 14}, {10, 8, 12, 8}, {10, 14, 12, 14}};
constexpr Stroke M[] = {{12, 9, 12, 13}, {14, 9, 14, 13}, {12, 9, 13, 11}, {13, 11, 14, 9}};
constexpr Stroke o[] = {{15, 11, 17, 11}, {17, 11, 17, 13}, {17, 13, 15, 13}, {15, 13, 15, 11}};
constexpr Stroke r[] = {{18, 11, 18, 13}, {18, 11, 19, 11}};
constexpr Stroke v[] = {{20, 11, 21, 13}, {21, 13, 22, 11}};
constexpr Stroke close[] = {{24, 8, 24, 14}, {22, 8, 24, 8}, {22, 14, 24, 14}};
constexpr Glyph letters[] = {glyph('[', open), glyph('M', M), glyph('o', o),
                             glyph('r', r),    glyph('v', v), glyph(']', close)};
} // namespace morv

} // namespace

const Word GreetingWords[8] = {word(brimsul::letters),   word(gulvor::letters), word(porvik_dresa::letters),
                               word(maudrel::letters),   word(kospar::letters), word(rd47::letters),
                               word(halbrusen::letters), word(pelk::letters)};
const Word GroupLogoWord = word(hovetra_logo::letters);
const Word CreditsLines[2] = {word(quellbranox::letters), word(morv::letters)};

void draw_glyph(const Glyph &glyph) {
    for (int i = 0; i < glyph.count; ++i) {
        const Stroke &s = glyph.strokes[i];
        draw_shape_line(s.x1, s.y1, s.x2, s.y2);
    }
}

void draw_word(const Word &word) {
    for (int i = 0; i < word.count; ++i) draw_glyph(word.glyphs[i]);
}

} // namespace hovetra
