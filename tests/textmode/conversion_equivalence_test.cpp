// The packed table and the flat conversion against the three-plane table and the cell-by-cell
// conversion: every table entry, grid value and console cell bit for bit.
#include "straightforward_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace hovetra {
namespace {

using testing::StraightforwardTable;

// The grids, margins included, and the console cells as the program starts, for the tests that follow.
class ConversionEquivalence : public ::testing::Test {
  protected:
    // Every element is reset, margins included, because the tests below fill whole grids with
    // random values and these grids are globals that later tests read.
    void TearDown() override {
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
        std::fill(std::begin(DisplayBuffer), std::end(DisplayBuffer), 0.0f);
        // Depth goes back to EMPTY_DEPTH rather than zero, the value both conversions leave in
        // each screen cell they visit.
        std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
        std::fill(std::begin(CellChars), std::end(CellChars), 0);
        std::fill(std::begin(CellAttrs), std::end(CellAttrs), 0);
    }
};

// Builds the three-plane oracle on the first call and hands the same heap copy to every later
// test; the build checks all 64×64×64 quantised colours against 16 palette entries, so it runs
// once.
const StraightforwardTable &straightforward_table() {
    static const std::unique_ptr<StraightforwardTable> table = [] {
        auto t = std::make_unique<StraightforwardTable>();
        testing::straightforward_build(*t);
        return t;
    }();
    return *table;
}

// The attribute must equal background OR foreground, which works because the oracle stores the
// background already shifted into the high nibble.
TEST_F(ConversionEquivalence, PackedTableHoldsEveryPlaneEntryExactly) {
    // Called in each test so CellTable is filled whatever order the tests run in.
    build_cell_table();
    const StraightforwardTable &t = straightforward_table();
    for (int i = 0; i < CELL_TABLE_SIZE; ++i) {
        const uint32_t entry = CellTable[i];
        ASSERT_EQ(cell_attribute(entry), t.background[i] | t.foreground[i]) << i;
        const float mix = cell_mix(entry);
        // The mix is compared by its bytes: == would let -0 equal +0 and would fail on two
        // identical NaNs.
        ASSERT_EQ(std::memcmp(&mix, &t.mix[i], sizeof mix), 0) << i << ": " << mix << " against " << t.mix[i];
    }
}

// Everything a conversion reads or writes, margins included.
struct PipelineState {
    std::vector<float> frame, shown, depth;
    std::vector<uint8_t> chars;
    std::vector<uint16_t> attrs;
};

// Copies each global from begin to end, so a write into a margin shows up as a difference just as
// a screen cell would.
PipelineState capture() {
    return {{std::begin(FrameBuffer), std::end(FrameBuffer)},
            {std::begin(DisplayBuffer), std::end(DisplayBuffer)},
            {std::begin(DepthBuffer), std::end(DepthBuffer)},
            {std::begin(CellChars), std::end(CellChars)},
            {std::begin(CellAttrs), std::end(CellAttrs)}};
}

// Writes a snapshot back over the globals; the vectors came from those same arrays, so the lengths
// match.
void restore(const PipelineState &s) {
    std::copy(s.frame.begin(), s.frame.end(), FrameBuffer);
    std::copy(s.shown.begin(), s.shown.end(), DisplayBuffer);
    std::copy(s.depth.begin(), s.depth.end(), DepthBuffer);
    std::copy(s.chars.begin(), s.chars.end(), CellChars);
    std::copy(s.attrs.begin(), s.attrs.end(), CellAttrs);
}

// Equal only when lengths and bytes match: identical NaNs compare equal, while +0 and -0 differ.
template <typename T> bool same_bits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// A channel value: mostly inside 0..1, with the ends, values just outside, and non-numbers.
float channel(std::mt19937 &rng) {
    // Besides the ends, the list holds -0, values one step outside 0..1, NaN, infinity, half a
    // quantisation step and a value just under 1.
    static const float odd[] = {0.0f,
                                1.0f,
                                -0.0f,
                                1.0000001f,
                                -0.0000001f,
                                2.0f,
                                -1.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                0.5f / 63.0f,
                                62.999f / 63.0f};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 10);
    // One draw in ten, decided by the first unit draw, takes one of the eleven odd values (pick
    // spans 0..10); otherwise a second unit draw is returned.
    return unit(rng) < 0.1f ? odd[pick(rng)] : unit(rng);
}

TEST_F(ConversionEquivalence, ConversionMatchesTheCellByCellPassInEveryMode) {
    build_cell_table();
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> depth(-1000.0f, 1000.0f);
    // -1 and 1000 fall outside the numbered modes; both converters must agree on them too.
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1, 1000})
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", frame " << frame);
            // Margins hold drawn values too: the conversion must leave them.
            for (float &v : FrameBuffer) v = channel(rng);
            for (float &v : DisplayBuffer) v = channel(rng);
            for (float &v : DepthBuffer) v = depth(rng);
            for (uint8_t &c : CellChars) c = static_cast<uint8_t>(byte(rng));
            for (uint16_t &a : CellAttrs) a = static_cast<uint16_t>(byte(rng) << 8 | byte(rng));
            const PipelineState before = capture();
            convert_frame(mode);
            // Snapshot, restore, then run the oracle: both passes start from byte-identical state,
            // so any difference comes from the conversions.
            const PipelineState fast = capture();
            restore(before);
            testing::straightforward_convert(straightforward_table(), mode);
            const PipelineState plain = capture();
            EXPECT_TRUE(same_bits(fast.frame, plain.frame));
            EXPECT_TRUE(same_bits(fast.shown, plain.shown));
            EXPECT_TRUE(same_bits(fast.depth, plain.depth));
            EXPECT_TRUE(same_bits(fast.chars, plain.chars));
            EXPECT_TRUE(same_bits(fast.attrs, plain.attrs));
            // Guards against both passes doing nothing: at least one character must differ from
            // the random start.
            EXPECT_FALSE(same_bits(before.chars, plain.chars)); // the frame did change cells
        }
}

// The conversion looks glyphs up by mix class: every colour of the table, in every mode and at every
// tiling parity, gives the cell the cell-by-cell pass gives.
TEST_F(ConversionEquivalence, EveryTableColourConvertsAsTheCellByCellPassInEveryMode) {
    build_cell_table();
    const StraightforwardTable &t = straightforward_table();
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        // Each sweep covers CELL_COUNT consecutive table colours, one per screen cell, until every
        // index has been shown.
        for (int first = 0; first < CELL_TABLE_SIZE; first += CELL_COUNT) {
            // Each cell shows the middle of one quantised colour, in the frame and as shown before.
            for (int x = 0; x < SCREEN_COLUMNS; ++x)
                for (int y = 0; y < SCREEN_ROWS; ++y) {
                    // Cell (x, y) takes colour first + x + SCREEN_COLUMNS*y; the modulo wraps the
                    // last sweep back to the start of the table.
                    const int i = (first + x + SCREEN_COLUMNS * y) % CELL_TABLE_SIZE;
                    // Splits the index as the table does: i = R*4096 + G*64 + B.
                    const int q[3] = {i / 4096, i / 64 % 64, i % 64};
                    // The value (q+0.5)/63 sits mid-step: for q = 10 it is 10.5/63, which times 63
                    // gives 10.5 and truncates back to 10; frame and shown hold the same value, so
                    // their 70/30 blend stays on that step.
                    for (int ch = 0; ch < 3; ++ch)
                        FrameBuffer[frame_index(x, y) + ch] = DisplayBuffer[frame_index(x, y) + ch] =
                            (static_cast<float>(q[ch]) + 0.5f) / 63.0f;
                }
            const PipelineState before = capture();
            convert_frame(mode);
            const PipelineState fast = capture();
            restore(before);
            testing::straightforward_convert(t, mode);
            const PipelineState plain = capture();
            ASSERT_TRUE(same_bits(fast.chars, plain.chars)) << "colours from " << first;
            ASSERT_TRUE(same_bits(fast.attrs, plain.attrs)) << "colours from " << first;
            for (int index = 0; index < CELL_COUNT; ++index) { // the sweep did reach its colour
                // Requantises what the oracle left in DisplayBuffer; the cell index maps back to x
                // = index % SCREEN_COLUMNS, y = index / SCREEN_COLUMNS, the inverse of the layout
                // used when filling.
                const float *shown =
                    DisplayBuffer + frame_index(index % SCREEN_COLUMNS, index / SCREEN_COLUMNS);
                const int i = static_cast<int>(shown[0] * 63.0f) * 4096 +
                              static_cast<int>(shown[1] * 63.0f) * 64 + static_cast<int>(shown[2] * 63.0f);
                ASSERT_EQ(i, (first + index) % CELL_TABLE_SIZE);
            }
        }
    }
}

// Checks encode_cell alone on cells 0..3999 with random channels, out-of-range and NaN ones
// included, for modes -1 to 14.
TEST_F(ConversionEquivalence, SingleCellEncodeMatchesInEveryMode) {
    build_cell_table();
    std::mt19937 rng(5);
    for (int32_t mode = -1; mode <= 14; ++mode)
        for (int n = 0; n < 4000; ++n) {
            const int index = n;
            const float r = channel(rng), g = channel(rng), b = channel(rng);
            // A fixed sentinel before each call: when a channel is out of range the cell must stay
            // untouched in both versions, and any stray write shows as a change.
            CellChars[index] = 0x55;
            CellAttrs[index] = 0x1234;
            encode_cell(index, r, g, b, mode);
            const uint8_t ch = CellChars[index];
            const uint16_t attr = CellAttrs[index];
            // The same sentinel again, so the oracle starts from exactly what the fast encode saw.
            CellChars[index] = 0x55;
            CellAttrs[index] = 0x1234;
            testing::straightforward::encode_cell(straightforward_table(), index, r, g, b, mode);
            ASSERT_EQ(ch, CellChars[index]) << "mode " << mode << " cell " << index;
            ASSERT_EQ(attr, CellAttrs[index]) << "mode " << mode << " cell " << index;
        }
}

} // namespace
} // namespace hovetra
