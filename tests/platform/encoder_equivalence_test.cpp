// The terminal frame encoder against its plain cell-by-cell form: the same bytes and the same shown
// screen after every frame, over frame sequences of every density of change, layouts and capacities.
#include "platform/posix/terminal_encoder.h"
#include "straightforward_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace platform::terminal {
namespace {

bool same_screen(const ShownScreen &a, const ShownScreen &b) {
    return a.known == b.known && a.layout.columns == b.layout.columns && a.layout.rows == b.layout.rows &&
           a.layout.origin_x == b.layout.origin_x && a.layout.origin_y == b.layout.origin_y &&
           a.layout.first_x == b.layout.first_x && a.layout.first_y == b.layout.first_y &&
           a.layout.width == b.layout.width && a.layout.height == b.layout.height &&
           std::memcmp(a.chars, b.chars, sizeof a.chars) == 0 &&
           std::memcmp(a.attrs, b.attrs, sizeof a.attrs) == 0 && a.cursor_x == b.cursor_x &&
           a.cursor_y == b.cursor_y && a.foreground == b.foreground && a.background == b.background;
}

// A frame that changes about `share` of the cells of the last one, in runs as pictures do, with blank
// glyphs (which hide their foreground) and a few colours so that colour runs and rewrites occur.
void change_frame(std::mt19937 &rng, double share, uint8_t *chars, uint16_t *attrs) {
    static const uint8_t glyphs[] = {0x00, 0x20, 0xFF, 0xF9, 0xFA, 0xB0, 0xB1, 0xDC, 'a', '3', 0x10, 0x82};
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> glyph(0, 11), colour(0, 3), any(0, 0xFFFF), run(1, 12);
    for (int i = 0; i < PICTURE_CELLS;) {
        const int n = run(rng);
        const bool change = unit(rng) < share;
        for (int k = 0; k < n && i < PICTURE_CELLS; ++k, ++i) {
            if (!change) continue;
            chars[i] = glyphs[glyph(rng)];
            // Mostly a few colours; now and then any attribute, high byte included.
            attrs[i] = unit(rng) < 0.05 ? static_cast<uint16_t>(any(rng))
                                        : static_cast<uint16_t>(colour(rng) * 16 + colour(rng) + 8);
        }
    }
}

TEST(EncoderEquivalence, SameBytesAndShownScreenAsTheCellByCellEncoder) {
    struct Terminal {
        int columns, rows;
    };
    const Terminal terminals[] = {{80, 50}, {100, 60}, {81, 51},   {60, 30},
                                  {80, 20}, {1, 1},    {300, 120}, {0, 0}};
    const double shares[] = {0.0, 0.01, 0.1, 0.4, 1.0};
    const size_t capacities[] = {FRAME_BYTES_MAX, 4000, 200, 40, 10};
    std::mt19937 rng(3);
    static uint8_t chars[PICTURE_CELLS];
    static uint16_t attrs[PICTURE_CELLS];
    static char out_fast[FRAME_BYTES_MAX], out_plain[FRAME_BYTES_MAX];
    static ShownScreen fast, plain;
    size_t total_bytes = 0;
    for (const Terminal &terminal : terminals)
        for (size_t capacity : capacities) {
            SCOPED_TRACE(::testing::Message()
                         << terminal.columns << "x" << terminal.rows << ", capacity " << capacity);
            const Layout layout = layout_for_terminal(terminal.columns, terminal.rows);
            forget_screen(&fast);
            straightforward::forget(&plain);
            std::memset(chars, 0, sizeof chars);
            std::memset(attrs, 0, sizeof attrs);
            for (int frame = 0; frame < 60; ++frame) {
                change_frame(rng, shares[frame % 5], chars, attrs);
                if (frame % 17 == 16) { // a resize or a foreign write
                    forget_screen(&fast);
                    straightforward::forget(&plain);
                }
                const size_t cap = frame % 3 == 0 ? capacity : FRAME_BYTES_MAX;
                const size_t n = encode_frame(chars, attrs, layout, &fast, out_fast, cap);
                const size_t m = straightforward::straightforward_encode_frame(chars, attrs, layout, &plain,
                                                                               out_plain, cap);
                ASSERT_EQ(n, m) << "frame " << frame;
                ASSERT_EQ(std::memcmp(out_fast, out_plain, n), 0) << "frame " << frame;
                ASSERT_TRUE(same_screen(fast, plain)) << "frame " << frame;
                total_bytes += n;
            }
        }
    EXPECT_GT(total_bytes, 1000000u); // the frames did make the encoders write
}

} // namespace
} // namespace platform::terminal
