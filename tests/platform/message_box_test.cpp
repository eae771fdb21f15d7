// Message box drawing: centred frame with caption, text, button and shadow; cells around untouched.
#include "platform/posix/message_box.h"
#include "platform/posix/terminal_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace platform::terminal;

namespace {

// A picture of PICTURE_CELLS cells; these tests index it as 80 columns by 50 rows.
uint8_t Chars[PICTURE_CELLS];
uint16_t Attrs[PICTURE_CELLS];

// Fills every cell with 'x' on attribute 0x12, so any cell the box changes stands out.
void fill_picture() {
    std::memset(Chars, 'x', sizeof Chars);
    for (uint16_t &a : Attrs) a = 0x12;
}

// Columns x0 to x1-1 of row y, with a row stride of 80.
std::string row_text(int y, int x0, int x1) {
    return std::string(reinterpret_cast<const char *>(Chars + 80 * y + x0), static_cast<size_t>(x1 - x0));
}

} // namespace

TEST(MessageBox, CentredFrameWithCaptionTextButtonAndShadow) {
    fill_picture();
    BoxArea box = draw_message_box(Chars, Attrs, "Impossible d'ouvrir la musique", "Incorrect fmod.DLL");
    // 2·x + width equals 80 when the margins on both sides match; an odd leftover of one cell is
    // allowed.
    EXPECT_LE(std::abs(2 * box.x + box.width - 80), 1);
    EXPECT_LE(std::abs(2 * box.y + box.height - 50), 1);
    int right = box.x + box.width - 1, bottom = box.y + box.height - 1;
    EXPECT_EQ(Chars[box.x + 80 * box.y], 0xC9);
    EXPECT_EQ(Chars[right + 80 * box.y], 0xBB);
    EXPECT_EQ(Chars[box.x + 80 * bottom], 0xC8);
    EXPECT_EQ(Chars[right + 80 * bottom], 0xBC);
    EXPECT_NE(row_text(box.y, box.x, right).find(" Incorrect fmod.DLL "), std::string::npos);
    int texts = 0, buttons = 0;
    // Scans the rows strictly between the top and bottom edges; text and button must each show on
    // exactly one of them.
    for (int y = box.y + 1; y < bottom; ++y) {
        texts += row_text(y, box.x, right).find("Impossible d'ouvrir la musique") != std::string::npos;
        buttons += row_text(y, box.x, right).find(" OK ") != std::string::npos;
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(buttons, 1);
    // Shadow: darkened but the same characters; beyond it nothing changed.
    EXPECT_EQ(Chars[right + 1 + 80 * (box.y + 1)], 'x');
    EXPECT_EQ(Attrs[right + 1 + 80 * (box.y + 1)], 0x08);
    EXPECT_EQ(Attrs[box.x + 1 + 80 * (bottom + 1)], 0x08);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            // The box, plus one column to its right and one row below it where the shadow lies.
            bool near = x >= box.x && x <= right + 1 && y >= box.y && y <= bottom + 1;
            if (near) continue;
            ASSERT_TRUE(Chars[x + 80 * y] == 'x' && Attrs[x + 80 * y] == 0x12) << x << "," << y;
        }
    EXPECT_EQ(Attrs[box.x + 80 * (bottom + 1)], 0x12) << "shadow starts one cell right";
}

TEST(MessageBox, LongTextWrapsInsideThePicture) {
    fill_picture();
    std::string text;
    // Thirty words, each followed by a space, so the rebuilt text can be compared whole.
    for (int k = 0; k < 30; ++k) text += "word" + std::to_string(k) + " ";
    BoxArea box = draw_message_box(Chars, Attrs, text.c_str(), "Caption");
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.width, 80);
    EXPECT_GT(box.height, 7) << "several text lines";
    std::string shown;
    // Text rows run from the second inside row to four rows above the bottom, inset three columns
    // on each side. Each line is trimmed and given one space.
    for (int y = box.y + 2; y < box.y + box.height - 4; ++y) {
        std::string line = row_text(y, box.x + 3, box.x + box.width - 3);
        line.erase(line.find_last_not_of(' ') + 1);
        shown += line + " ";
    }
    EXPECT_EQ(shown, text) << "every word shows once, in order";
}
