// Frame encoder: golden bytes, unchanged frames, glyph table, colours, layout, and a screen model check.
#include "platform/posix/terminal_encoder.h"
#include "vt_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace platform::terminal;
using test_terminal::VtScreen;

namespace {

// Picture cells for the encoder, stored row by row at index x + 80 * y, so callers must keep x
// within 0..79 and y within the picture's rows.
struct Cells {
    uint8_t chars[PICTURE_CELLS] = {};
    uint16_t attrs[PICTURE_CELLS] = {};
    void set(int x, int y, uint8_t c, uint16_t a) {
        chars[x + 80 * y] = c;
        attrs[x + 80 * y] = a;
    }
};

// The encoder's record of what the terminal shows, shared by every test: encode compares each
// frame against it and updates it, so a test that needs a full redraw calls forget_screen first.
ShownScreen Shown;
char Out[FRAME_BYTES_MAX];

std::string encode(const Cells &cells, const Layout &layout) {
    // encode_frame returns how many bytes it wrote into Out; the golden tests expect no bytes for
    // a frame that looks unchanged, and TooSmallBufferForgetsTheScreen expects 0 from a buffer
    // that is too small.
    return std::string(Out, encode_frame(cells.chars, cells.attrs, layout, &Shown, Out, sizeof Out));
}

// Forgetting the shown screen first makes the encoder send the whole picture rather than only the
// cells that changed.
std::string fresh_encode(const Cells &cells, const Layout &layout) {
    forget_screen(&Shown);
    return encode(cells, layout);
}

// Bytes 0, space and 0xFF all appear as a space, so only their background can be seen and
// compared.
bool blank(uint8_t c) {
    return c == 0 || c == 0x20 || c == 0xFF;
}

// Every terminal cell shows what the cells say: glyph, colours (a blank's foreground is free), and
// the terminal's default blank in the margins.
::testing::AssertionResult screen_matches(const VtScreen &screen, const Cells &cells, const Layout &l) {
    // A model error such as a wrap, a scroll or an unknown control fails the check before any cell
    // is compared.
    if (!screen.error.empty()) return ::testing::AssertionFailure() << "terminal saw: " << screen.error;
    // Each frame must close its synchronized-output bracket, or the terminal would hold back
    // everything drawn after it.
    if (screen.synchronized) return ::testing::AssertionFailure() << "synchronized output left on";
    for (int ty = 0; ty < l.rows; ++ty)
        for (int tx = 0; tx < l.columns; ++tx) {
            int k = screen.at(tx, ty);
            // Terminal cell to picture cell: with a 100x60 terminal (origin 10,5, first 0,0),
            // terminal cell 10,5 shows picture cell 0,0.
            int px = l.first_x + tx - l.origin_x, py = l.first_y + ty - l.origin_y;
            // Cells outside the picture rectangle are margin and must stay a space on the
            // terminal's default background (-1).
            bool inside = tx >= l.origin_x && tx < l.origin_x + l.width && ty >= l.origin_y &&
                          ty < l.origin_y + l.height;
            if (!inside) {
                if (screen.glyphs[k] != ' ' || screen.backgrounds[k] != -1)
                    return ::testing::AssertionFailure() << "margin cell " << tx << "," << ty << " not blank";
                continue;
            }
            uint8_t c = cells.chars[px + 80 * py];
            int a = cells.attrs[px + 80 * py];
            uint32_t want = blank(c) ? ' ' : Cp850ToUnicode[c];
            // Low nibble of the attribute is the foreground and the next nibble the background,
            // both mapped through ansi_colour; the background is always checked, the foreground
            // only for non-blank glyphs.
            if (screen.glyphs[k] != want || screen.backgrounds[k] != ansi_colour(a >> 4 & 15) ||
                (!blank(c) && screen.foregrounds[k] != ansi_colour(a & 15)))
                return ::testing::AssertionFailure()
                       << "cell " << px << "," << py << " shows U+" << std::hex << screen.glyphs[k] << " fg "
                       << std::dec << screen.foregrounds[k] << " bg " << screen.backgrounds[k];
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(TerminalEncoder, GoldenCroppedFrameAndItsChange) {
    // A 4x2 terminal crops the 80-wide picture, with origin 0,0 and first cell 38,24, as in the
    // 1x1 layout case shifted by one.
    Layout l = layout_for_terminal(4, 2); // shows picture columns 38-41 of rows 24-25
    Cells cells;
    cells.set(38, 24, 'A', 0x1E); // bright yellow on blue
    cells.set(39, 24, 0, 0x1E);
    cells.set(40, 24, 'B', 0x1E);
    cells.set(41, 24, 0xDB, 0x0C); // full block, bright red on black
    // Attribute 0x1E is console foreground 14 and background 1, which ansi_colour turns into 11
    // and 4, sent as 93 and 44; byte 0 goes out as a space; the second row is four blanks on the
    // black background already set, and no line break follows the last row, so nothing scrolls.
    EXPECT_EQ(fresh_encode(cells, l),
              "\x1b[?2026h\x1b[H\x1b[93;44mA B\x1b[91;40m\xe2\x96\x88\r\n    \x1b[?2026l");

    cells.set(40, 24, 'C', 0x1E);
    cells.set(41, 25, 'x', 0x07);
    // Only changed cells are sent: CSI 1;3H moves to picture column 40, and after C the cursor
    // sits at column 4, exactly above picture cell 41,25, so a single cursor-down reaches it.
    EXPECT_EQ(encode(cells, l), "\x1b[?2026h\x1b[1;3H\x1b[93;44mC\x1b[B\x1b[37;40mx\x1b[?2026l");
}

TEST(TerminalEncoder, GoldenChangesInCentredPicture) {
    // The picture is centred: origin x is (84 - 80) / 2 = 2 and origin y is (52 - 50) / 2 = 1, so
    // picture cell 0,0 is terminal row 2, column 3 counted from 1.
    Layout l = layout_for_terminal(84, 52); // picture at terminal column 2, row 1
    Cells cells;
    std::string full = fresh_encode(cells, l);
    // The first full frame resets attributes and clears the whole screen so the margins get the
    // default background before the picture is drawn.
    EXPECT_EQ(full.rfind("\x1b[?2026h\x1b[0m\x1b[2J\x1b[2;3H\x1b[40m", 0), 0u) << "clears the margins first";

    cells.set(10, 5, 'X', 0x07);
    cells.set(13, 5, 'Y', 0x07);
    // The two unchanged blanks between X and Y are cheaper to rewrite than to skip.
    EXPECT_EQ(encode(cells, l), "\x1b[?2026h\x1b[7;13H\x1b[37mX  Y\x1b[?2026l");
}

TEST(TerminalEncoder, GoldenRowEndToNextRowStart) {
    Layout l = layout_for_terminal(80, 50);
    Cells cells;
    fresh_encode(cells, l);
    cells.set(79, 5, 'a', 0x07);
    cells.set(0, 6, 'b', 0x07);
    // After a glyph in the last column the cursor waits there, and a carriage return with a line
    // feed reaches the next row's start without a cursor-position sequence.
    EXPECT_EQ(encode(cells, l), "\x1b[?2026h\x1b[6;80H\x1b[37ma\r\nb\x1b[?2026l");
}

TEST(TerminalEncoder, UnchangedOrSameLookingFrameSendsNothing) {
    Layout l = layout_for_terminal(80, 50);
    Cells cells;
    // A varied fill of glyphs and colours makes the full frame long: more than 4000 bytes for the
    // 80x50 picture.
    for (int i = 0; i < PICTURE_CELLS; ++i) {
        cells.chars[i] = static_cast<uint8_t>(i * 7);
        cells.attrs[i] = static_cast<uint16_t>(i * 13 & 0xFF);
    }
    cells.set(20, 20, 0, 0x30);
    EXPECT_GT(fresh_encode(cells, l).size(), 4000u);
    EXPECT_EQ(encode(cells, l), "");
    // Console background 3 (cyan) is unchanged and the glyph is still a blank, so a different
    // foreground must not produce output.
    cells.set(20, 20, 0xFF, 0x3C); // still a blank on cyan: the foreground does not show
    cells.attrs[0] |= 0x100;       // bits above the colours do not show either
    EXPECT_EQ(encode(cells, l), "");
    // Background 4 becomes ANSI 1 (41); picture cell 20,20 is terminal row and column 21, since
    // this layout has no margin.
    cells.set(20, 20, 0xFF, 0x4C);
    EXPECT_EQ(encode(cells, l), "\x1b[?2026h\x1b[21;21H\x1b[41m \x1b[?2026l");
}

TEST(TerminalEncoder, LayoutChangeRedrawsEverything) {
    Cells cells;
    cells.set(40, 25, 'Z', 0x4E);
    fresh_encode(cells, layout_for_terminal(80, 50));
    Layout wider = layout_for_terminal(90, 50);
    // The model starts filled with '?', so any cell the wider layout's output leaves untouched
    // fails the match.
    VtScreen screen(90, 50, '?');
    screen.feed(encode(cells, wider));
    EXPECT_TRUE(screen_matches(screen, cells, wider));
}

TEST(TerminalEncoder, TooSmallBufferForgetsTheScreen) {
    Cells cells;
    Layout l = layout_for_terminal(80, 50);
    // 16 bytes fail before anything is written, 2000 bytes fail partway through a full frame;
    // either way the result is 0 and the shown screen is marked unknown.
    for (size_t capacity : {size_t{16}, size_t{2000}}) { // too small to start, and too small midway
        forget_screen(&Shown);
        EXPECT_EQ(encode_frame(cells.chars, cells.attrs, l, &Shown, Out, capacity), 0u) << capacity;
        EXPECT_FALSE(Shown.known) << "the next frame redraws everything";
    }
    // After the failures, the next ordinary encode sends a full frame again.
    EXPECT_GT(encode(cells, l).size(), 4000u);
}

// Random frames and partial changes, in terminals larger, smaller and equal to the picture: after each
// frame a model terminal fed the bytes shows exactly the cells, and nothing wraps or scrolls.
TEST(TerminalEncoder, ModelTerminalShowsEveryFrame) {
    // Mixes the three blanks with printable, line-drawing and low control bytes; the control bytes
    // must reach the terminal as glyphs, since the model rejects control code points.
    const uint8_t palette[] = {0, ' ', 0xFF, 'a', '#', 0xDB, 0xB0, 0xB2, 0x01, 0x1F, 0x7F, 0xF0, 0x82, 0xCD};
    // Sizes cover an exact fit, larger, one larger (odd spare cells), smaller, one smaller, a
    // single cell, a narrow tall terminal and a wide short one.
    const int sizes[][2] = {{80, 50}, {100, 60}, {81, 51}, {60, 40}, {79, 49}, {1, 1}, {3, 70}, {200, 20}};
    // A fixed seed makes every run draw the same frames, so a failure can be replayed.
    std::mt19937 random(12345);
    for (auto &size : sizes) {
        Layout l = layout_for_terminal(size[0], size[1]);
        VtScreen screen(size[0], size[1], '?');
        Cells cells;
        forget_screen(&Shown);
        for (int frame = 0; frame < 40; ++frame) {
            // Frame 0 writes PICTURE_CELLS random cells after forget_screen; later frames change
            // up to 599 cells, so most frames exercise partial updates.
            int changes = frame == 0 ? PICTURE_CELLS : static_cast<int>(random() % 600);
            uint16_t attr = static_cast<uint16_t>(random() & 0xFF);
            for (int k = 0; k < changes; ++k) {
                int i = static_cast<int>(random() % PICTURE_CELLS);
                // The attribute changes on about one write in four, so neighbouring changes often
                // share colours and the encoder's colour skipping gets tested.
                if (random() % 4 == 0) attr = static_cast<uint16_t>(random() & 0xFF); // runs share colours
                cells.chars[i] = palette[random() % sizeof palette];
                cells.attrs[i] = attr;
            }
            screen.feed(encode(cells, l));
            ASSERT_TRUE(screen_matches(screen, cells, l)) << size[0] << "x" << size[1] << " frame " << frame;
        }
    }
}

TEST(TerminalEncoder, LayoutCentresOrCropsEachDirection) {
    struct Case {
        int columns, rows, origin_x, origin_y, first_x, first_y, width, height;
    } cases[] = {
        {80, 50, 0, 0, 0, 0, 80, 50},    {100, 60, 10, 5, 0, 0, 80, 50}, {81, 51, 0, 0, 0, 0, 80, 50},
        {83, 53, 1, 1, 0, 0, 80, 50},    {60, 40, 0, 0, 10, 5, 60, 40},  {79, 49, 0, 0, 0, 0, 79, 49},
        {120, 30, 20, 0, 0, 10, 80, 30}, {1, 1, 0, 0, 39, 24, 1, 1},     {0, 0, 0, 0, 40, 25, 0, 0},
    };
    for (const Case &c : cases) {
        Layout l = layout_for_terminal(c.columns, c.rows);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.origin_x, c.origin_x) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.origin_y, c.origin_y) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.first_x, c.first_x) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.first_y, c.first_y) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.width, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(l.height, c.height) << c.columns << "x" << c.rows;
    }
}

TEST(TerminalGlyphs, Cp850TableMatchesKnownCodePoints) {
    std::string symbols, upper;
    char bytes[3];
    for (int b = 1; b < 32; ++b)
        symbols.append(bytes, static_cast<size_t>(glyph_utf8(static_cast<uint8_t>(b), bytes)));
    EXPECT_EQ(symbols, u8"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    for (int b = 0x80; b < 0x100; ++b)
        upper.append(bytes, static_cast<size_t>(glyph_utf8(static_cast<uint8_t>(b), bytes)));
    EXPECT_EQ(upper, u8"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒ"
                     u8"áíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐"
                     u8"└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
                     u8"ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0");
    EXPECT_EQ(Cp850ToUnicode[0x00], 0x20u) << "byte 0 is a blank";
    EXPECT_EQ(Cp850ToUnicode[0x7F], 0x2302u);
    // Printable ASCII maps to itself.
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(Cp850ToUnicode[b], b);
    EXPECT_EQ(glyph_utf8(0xDB, bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "\xe2\x96\x88");
    // cp850_from_unicode is the reverse lookup; it returns -1 for any code point the table lacks,
    // including ESC.
    EXPECT_EQ(cp850_from_unicode(0xE9), 0x82);
    EXPECT_EQ(cp850_from_unicode(0x2554), 0xC9);
    EXPECT_EQ(cp850_from_unicode('A'), 'A');
    EXPECT_EQ(cp850_from_unicode(0x20AC), -1) << "euro sign is not in the code page";
    EXPECT_EQ(cp850_from_unicode(0x1B), -1);
}

TEST(TerminalColours, ConsoleBitsBecomeAnsiBits) {
    // Console: bit 0 blue, bit 1 green, bit 2 red. ANSI: bit 0 red, bit 1 green, bit 2 blue.
    struct Case {
        int console, ansi;
    } cases[] = {{0, 0}, {1, 4},  {2, 2},   {3, 6},   {4, 1},  {5, 5},   {6, 3},   {7, 7},
                 {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15}};
    // Console and ANSI orders swap bits 0 and 2 and keep the bright bit 3: console 12 (8 + 4)
    // becomes 8 + 1 = 9.
    for (const Case &c : cases) EXPECT_EQ(ansi_colour(c.console), c.ansi) << "console colour " << c.console;

    // Each attribute reaches the terminal as the matching SGR pair (bright as 90s and 100s).
    Layout one = layout_for_terminal(1, 1);
    Cells cells;
    for (int attr = 0; attr < 256; ++attr) {
        // A 1x1 terminal shows only picture cell 39,24, so each frame is one cell.
        cells.set(39, 24, '*', static_cast<uint16_t>(attr));
        int fg = ansi_colour(attr & 15), bg = ansi_colour(attr >> 4);
        // Bright colours use 90-97 and 100-107: foreground 9 gives 82 + 9 = 91, background 12
        // gives 92 + 12 = 104.
        std::string sgr = "\x1b[" + std::to_string(fg < 8 ? 30 + fg : 82 + fg) + ";" +
                          std::to_string(bg < 8 ? 40 + bg : 92 + bg) + "m";
        // With no margin, as in the 4x2 golden, a full frame goes to the home position with no
        // reset and no clear.
        EXPECT_EQ(fresh_encode(cells, one), "\x1b[?2026h\x1b[H" + sgr + "*\x1b[?2026l")
            << "attribute " << attr;
    }
}
