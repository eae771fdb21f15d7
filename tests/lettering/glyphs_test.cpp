// Stroke tables of every lettered word: boxes, rows, gaps and stroke directions.
#include "scenes/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace hovetra {
namespace {

// The box a word must fill and the rows its letters start and end on. Letter rows are given per
// letter as codes: T top, C capital (where capitals start lower than ascenders), X x-height,
// B base, D bottom (descenders, brackets, underlines).
struct WordBox {
    const char *name;
    const Word *word;
    const char *text; // the glyphs' letters in order
    // Horizontal limits of the union of all strokes, then the five row values that row_of maps
    // letter codes to; in "credits 1" capital 2 sits below top 1, while in most words the two are
    // equal.
    int x_from, x_to, top, capital, x_height, base, bottom;
    int gap_min, gap_max; // between neighbouring letters (an underline is not a letter)
    // One code per glyph, so each string must be as long as text; for "gulvor", bottoms "DBBBBB"
    // means the g ends on row 12 and the other letters on base row 9.
    const char *tops, *bottoms;
};

// Every entry is checked by all three tests below, so adding a word means filling in its rows,
// gaps and both code strings.
const WordBox WORDS[] = {
    {"greeting 1", &GreetingWords[0], "brimsul", 3, 26, 2, 2, 4, 7, 7, 1, 1, "TXTXXXT", "BBBBBBB"},
    {"greeting 2", &GreetingWords[1], "gulvor", 5, 27, 4, 4, 6, 9, 12, 1, 1, "XXTXXX", "DBBBBB"},
    {"greeting 3", &GreetingWords[2], "PorvikDresa", 2, 50, 2, 2, 5, 7, 7, 2, 2, "TXXXTTTXXXX",
     "BBBBBBBBBBB"},
    {"greeting 4", &GreetingWords[3], "Maudrel", 3, 32, 3, 3, 6, 8, 8, 1, 2, "TXXTXXT", "BBBBBBB"},
    {"greeting 5", &GreetingWords[4], "Kospar", 2, 29, 2, 2, 5, 7, 7, 1, 2, "TXXXXX", "BBBBBB"},
    {"greeting 6", &GreetingWords[5], "RD47", 4, 30, 3, 3, 3, 9, 9, 2, 2, "TTTT", "BBBB"},
    {"greeting 7", &GreetingWords[6], "Halbrusen_", 6, 52, 10, 10, 13, 17, 21, 1, 2, "TXTTXXXXXD",
     "BBBBBBBBBD"},
    {"greeting 8", &GreetingWords[7], "pelk", 4, 19, 3, 3, 6, 9, 9, 1, 1, "XXTT", "BBBB"},
    {"group logo", &GroupLogoWord, "Hovetra", 8, 32, 3, 3, 5, 9, 11, 1, 1, "TXXXTXX", "DDDDDDD"},
    {"credits 1", &CreditsLines[0], "Quellbranox", 2, 28, 1, 2, 3, 5, 5, 1, 1, "CXXTTTXXXXX", "BBBBBBBBBBB"},
    {"credits 2", &CreditsLines[1], "[Morv]", 10, 24, 8, 9, 11, 13, 14, 0, 1, "TCXXXT", "DBBBBD"},
};

// Any code other than T, C, X or B falls through to bottom, which is how 'D' is resolved.
int row_of(const WordBox &box, char code) {
    switch (code) {
    case 'T':
        return box.top;
    case 'C':
        return box.capital;
    case 'X':
        return box.x_height;
    case 'B':
        return box.base;
    default:
        return box.bottom;
    }
}

// Inclusive bounds over the endpoints of a glyph's strokes, in stroke coordinates.
struct Extent {
    int x_min, x_max, y_min, y_max;
};

Extent extent_of(const Glyph &glyph) {
    // The 1000 and -1000 sentinels are replaced by the first stroke; a glyph with no strokes would
    // keep them, so the callers assert count > 0 first.
    Extent e{1000, -1000, 1000, -1000};
    for (int i = 0; i < glyph.count; ++i) {
        const Stroke &s = glyph.strokes[i];
        // Both endpoints are cast to int so that the initializer list holds one type.
        e.x_min = std::min({e.x_min, int(s.x1), int(s.x2)});
        e.x_max = std::max({e.x_max, int(s.x1), int(s.x2)});
        e.y_min = std::min({e.y_min, int(s.y1), int(s.y2)});
        e.y_max = std::max({e.y_max, int(s.y1), int(s.y2)});
    }
    return e;
}

TEST(Glyphs, EveryWordSpellsItsTextAndFillsItsBox) {
    for (const WordBox &box : WORDS) {
        SCOPED_TRACE(box.name);
        const Word &word = *box.word;
        std::string text;
        for (int g = 0; g < word.count; ++g) text += word.glyphs[g].letter;
        ASSERT_EQ(text, box.text);
        // The tops string's length must match the spelled text, so that indexing tops and bottoms
        // by glyph stays in range.
        ASSERT_EQ(std::string(box.tops).size(), text.size());

        Extent all{1000, -1000, 1000, -1000};
        for (int g = 0; g < word.count; ++g) {
            const Glyph &glyph = word.glyphs[g];
            SCOPED_TRACE(::testing::Message() << "letter " << g << " '" << glyph.letter << "'");
            ASSERT_GT(glyph.count, 0);
            Extent e = extent_of(glyph);
            // For "gulvor" the g has code X, so its topmost stroke endpoint must lie on row 6.
            EXPECT_EQ(e.y_min, row_of(box, box.tops[g]));
            EXPECT_EQ(e.y_max, row_of(box, box.bottoms[g]));
            all = {std::min(all.x_min, e.x_min), std::max(all.x_max, e.x_max), std::min(all.y_min, e.y_min),
                   std::max(all.y_max, e.y_max)};
        }
        // The union of the letters' extents must match the box exactly on all four sides, not just
        // lie inside it.
        EXPECT_EQ(all.x_min, box.x_from);
        EXPECT_EQ(all.x_max, box.x_to);
        EXPECT_EQ(all.y_min, box.top);
        EXPECT_EQ(all.y_max, box.bottom);
    }
}

TEST(Glyphs, StrokesAreLevelUprightOrAtLeastFortyFiveDegrees) {
    for (const WordBox &box : WORDS) {
        SCOPED_TRACE(box.name);
        for (int g = 0; g < box.word->count; ++g) {
            const Glyph &glyph = box.word->glyphs[g];
            for (int i = 0; i < glyph.count; ++i) {
                const Stroke &s = glyph.strokes[i];
                SCOPED_TRACE(::testing::Message() << "'" << glyph.letter << "' stroke " << int(s.x1) << ","
                                                  << int(s.y1) << " - " << int(s.x2) << "," << int(s.y2));
                int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
                // A stroke passes if it is level, upright, or rises at least as much as it runs;
                // dx 1 with dy 1 passes, dx 2 with dy 1 fails.
                EXPECT_TRUE(dx == 0 || dy == 0 || dy >= dx);
            }
        }
    }
}

TEST(Glyphs, NeighbouringLettersKeepTheirGaps) {
    for (const WordBox &box : WORDS) {
        SCOPED_TRACE(box.name);
        const Glyph *previous = nullptr;
        for (int g = 0; g < box.word->count; ++g) {
            const Glyph &glyph = box.word->glyphs[g];
            // An underline is neither measured nor kept as previous, so the next real letter is
            // compared with the letter before it.
            if (glyph.letter == '_') continue;
            if (previous) {
                SCOPED_TRACE(::testing::Message()
                             << "'" << previous->letter << "' to '" << glyph.letter << "'");
                // The gap is the left edge minus the previous right edge; 0, as "credits 2"
                // allows, means the two letters share a column.
                int gap = extent_of(glyph).x_min - extent_of(*previous).x_max;
                EXPECT_GE(gap, box.gap_min);
                EXPECT_LE(gap, box.gap_max);
            }
            previous = &glyph;
        }
    }
}

} // namespace
} // namespace hovetra
