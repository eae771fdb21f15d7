// Message box drawn with code page 850 frame glyphs: caption in the top edge, text, OK button, shadow.
#include "platform/posix/message_box.h"
#include "platform/posix/terminal_encoder.h"

#include <cstring>

namespace platform::terminal {
namespace {

constexpr int TEXT_WIDTH_MAX = 70;
constexpr int TEXT_LINES_MAX = 40;
constexpr uint16_t BODY = 0x70;    // black on light grey
constexpr uint16_t FRAME = 0x7F;   // bright white on light grey
constexpr uint16_t CAPTION = 0x1F; // bright white on blue, like a title bar
constexpr uint16_t BUTTON = 0x1F;
constexpr uint16_t SHADOW = 0x08; // dark grey on black over what is under it
constexpr uint8_t TOP_LEFT = 0xC9, TOP_RIGHT = 0xBB, BOTTOM_LEFT = 0xC8, BOTTOM_RIGHT = 0xBC, ACROSS = 0xCD,
                  DOWN = 0xBA;
constexpr const char *BUTTON_TEXT = "   OK   ";

struct Line {
    const char *start;
    int length;
};

// Splits text at '\n' and wraps lines longer than TEXT_WIDTH_MAX at their last space (or hard).
int wrap_text(const char *text, Line *lines) {
    int count = 0;
    const char *p = text;
    while (count < TEXT_LINES_MAX) {
        int length = 0;
        while (p[length] != 0 && p[length] != '\n') ++length;
        if (length > TEXT_WIDTH_MAX) {
            int cut = TEXT_WIDTH_MAX;
            while (cut > 0 && p[cut] != ' ') --cut;
            if (cut == 0) cut = TEXT_WIDTH_MAX;
            lines[count++] = {p, cut};
            p += cut;
            if (*p == ' ') ++p;
            continue;
        }
        lines[count++] = {p, length};
        if (p[length] == 0) break;
        p += length + 1;
    }
    return count;
}

void put_cell(uint8_t *chars, uint16_t *attrs, int x, int y, uint8_t byte, uint16_t attr) {
    if (x < 0 || x >= PICTURE_COLUMNS || y < 0 || y >= PICTURE_ROWS) return;
    chars[x + PICTURE_COLUMNS * y] = byte;
    attrs[x + PICTURE_COLUMNS * y] = attr;
}

void put_text(uint8_t *chars, uint16_t *attrs, int x, int y, const char *text, int length, uint16_t attr) {
    for (int k = 0; k < length; ++k) put_cell(chars, attrs, x + k, y, static_cast<uint8_t>(text[k]), attr);
}

} // namespace

BoxArea draw_message_box(uint8_t *chars, uint16_t *attrs, const char *text, const char *caption) {
    Line lines[TEXT_LINES_MAX];
    int line_count = wrap_text(text ? text : "", lines);
    int caption_length = caption ? static_cast<int>(std::strlen(caption)) : 0;
    if (caption_length > TEXT_WIDTH_MAX) caption_length = TEXT_WIDTH_MAX;
    int inner = static_cast<int>(std::strlen(BUTTON_TEXT));
    for (int k = 0; k < line_count; ++k)
        if (lines[k].length > inner) inner = lines[k].length;
    if (caption_length + 2 > inner) inner = caption_length + 2;
    BoxArea box;
    box.width = inner + 6;       // frame and two blank columns each side
    box.height = line_count + 6; // frame, blank, text, blank, button, blank
    box.x = (PICTURE_COLUMNS - box.width) / 2;
    box.y = (PICTURE_ROWS - box.height) / 2;
    int right = box.x + box.width - 1, bottom = box.y + box.height - 1;

    for (int y = box.y; y <= bottom; ++y)
        for (int x = box.x; x <= right; ++x) {
            uint8_t byte = ' ';
            if (y == box.y || y == bottom) byte = ACROSS;
            if (x == box.x || x == right) byte = DOWN;
            if (y == box.y && x == box.x) byte = TOP_LEFT;
            if (y == box.y && x == right) byte = TOP_RIGHT;
            if (y == bottom && x == box.x) byte = BOTTOM_LEFT;
            if (y == bottom && x == right) byte = BOTTOM_RIGHT;
            put_cell(chars, attrs, x, y, byte, byte == ' ' ? BODY : FRAME);
        }
    if (caption_length > 0) {
        int x = box.x + (box.width - caption_length - 2) / 2;
        put_cell(chars, attrs, x, box.y, ' ', CAPTION);
        put_text(chars, attrs, x + 1, box.y, caption, caption_length, CAPTION);
        put_cell(chars, attrs, x + 1 + caption_length, box.y, ' ', CAPTION);
    }
    for (int k = 0; k < line_count; ++k)
        put_text(chars, attrs, box.x + 3, box.y + 2 + k, lines[k].start, lines[k].length, BODY);
    int button_length = static_cast<int>(std::strlen(BUTTON_TEXT));
    put_text(chars, attrs, box.x + (box.width - button_length) / 2, bottom - 2, BUTTON_TEXT, button_length,
             BUTTON);

    // Shadow: one column right of the box and the row below it, shifted one cell right.
    for (int y = box.y + 1; y <= bottom + 1; ++y) {
        int x = right + 1;
        if (x < PICTURE_COLUMNS && y < PICTURE_ROWS) attrs[x + PICTURE_COLUMNS * y] = SHADOW;
    }
    for (int x = box.x + 1; x <= right; ++x)
        if (bottom + 1 < PICTURE_ROWS) attrs[x + PICTURE_COLUMNS * (bottom + 1)] = SHADOW;
    return box;
}

} // namespace platform::terminal
