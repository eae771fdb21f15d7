// The terminal frame encoder as a plain pass over every cell, state kept in the shown screen: the oracle
// the faster encoder must match byte for byte.
#pragma once
#include "platform/posix/terminal_encoder.h"

#include <cstring>

namespace platform::terminal::straightforward {

inline void forget(ShownScreen *shown) {
    shown->known = false;
    shown->cursor_x = shown->cursor_y = -1;
    shown->foreground = shown->background = -1;
}

namespace {

struct Glyph {
    char bytes[4]; // UTF-8, padded so that it is copied as one word
    int length;
};

struct GlyphTable {
    Glyph glyphs[256];
};

constexpr Glyph utf8_of(uint16_t code_point) {
    Glyph g{};
    if (code_point < 0x80) {
        g.bytes[0] = static_cast<char>(code_point);
        g.length = 1;
    } else if (code_point < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | code_point >> 6);
        g.bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        g.length = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | code_point >> 12);
        g.bytes[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        g.length = 3;
    }
    return g;
}

constexpr bool is_blank(uint8_t byte) {
    return byte == 0x00 || byte == 0x20 || byte == 0xFF;
}

// What the encoder sends for each byte: blanks all go out as one space.
inline GlyphTable make_sent_glyphs() {
    GlyphTable table{};
    for (int b = 0; b < 256; ++b)
        table.glyphs[b] = utf8_of(is_blank(static_cast<uint8_t>(b)) ? 0x20 : Cp850ToUnicode[b]);
    return table;
}
const GlyphTable SentGlyphs = make_sent_glyphs();

// SGR parameters of the 16 console colours as foreground and as background.
constexpr int ANSI_OF_CONSOLE[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int foreground_sgr(int console_colour) {
    int ansi = ANSI_OF_CONSOLE[console_colour];
    return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}
constexpr int background_sgr(int console_colour) {
    return foreground_sgr(console_colour) + 10;
}

// Two cells look the same: same glyph and colours; a blank shows no foreground.
inline bool looks_same(uint8_t char_a, uint16_t attr_a, uint8_t char_b, uint16_t attr_b) {
    if (is_blank(char_a) && is_blank(char_b)) return ((attr_a ^ attr_b) & 0xF0) == 0;
    return char_a == char_b && ((attr_a ^ attr_b) & 0xFF) == 0;
}

int digits(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// Byte counts of the cursor controls, with the default parameters left out.
int position_cost(int x, int y) { // CUP
    if (x == 0 && y == 0) return 3;
    return 3 + digits(y + 1) + (x == 0 ? 0 : 1 + digits(x + 1));
}
int step_cost(int n) {
    return n == 1 ? 3 : 3 + digits(n);
} // CUF, CUB, CUD, CUU
int column_cost(int x) {
    return x == 0 ? 3 : 3 + digits(x + 1);
} // CHA

enum Horizontal { H_STAY, H_RIGHT, H_LEFT, H_REWRITE, H_RETURN, H_RETURN_RIGHT, H_RETURN_REWRITE, H_COLUMN };
enum Vertical { V_STAY, V_DOWN, V_UP, V_NEWLINES, V_POSITION };

struct Step {
    int kind;
    int cost;
};

struct Encoder {
    const uint8_t *chars;
    const uint16_t *attrs;
    const Layout &layout;
    ShownScreen &shown;
    bool full;
    char *out;
    size_t size;

    // Writes are unchecked: encode_frame makes room for a whole cell before each one.
    void put(const char *bytes, size_t count) {
        std::memcpy(out + size, bytes, count);
        size += count;
    }
    void put(char byte) { out[size++] = byte; }
    void put(const Glyph &g) { // the spare byte lands in room reserved for the cell and is overwritten
        std::memcpy(out + size, g.bytes, 4);
        size += static_cast<size_t>(g.length);
    }
    void put_number(int n) {
        char text[12];
        int count = 0;
        do {
            text[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (count > 0) put(text[--count]);
    }
    // CSI with an optional parameter (left out when it equals the default 1) and a final byte.
    void put_control(int parameter, char final) {
        put("\x1b[", 2);
        if (parameter != 1) put_number(parameter);
        put(final);
    }

    int picture_index(int column, int row) const {
        return layout.first_x + column - layout.origin_x +
               PICTURE_COLUMNS * (layout.first_y + row - layout.origin_y);
    }

    // Bytes to move right by rewriting terminal columns from..to-1 of row as they are shown, or -1
    // when one of them is off the picture, not known, needs other colours, or the cost reaches limit.
    int rewrite_cost(int from, int to, int row, int limit) const {
        if (full || from < layout.origin_x || to > layout.origin_x + layout.width) return -1;
        int cost = 0;
        for (int column = from; column < to; ++column) {
            int i = picture_index(column, row);
            int attr = shown.attrs[i] & 0xFF;
            if ((attr >> 4) != shown.background) return -1;
            if (!is_blank(shown.chars[i]) && (attr & 15) != shown.foreground) return -1;
            cost += SentGlyphs.glyphs[shown.chars[i]].length;
            if (cost >= limit) return -1;
        }
        return cost;
    }

    static void consider(Step *best, int kind, int cost) {
        if (cost >= 0 && cost < best->cost) *best = {kind, cost};
    }

    // Cheapest way along row from column (-1 = unknown) to target.
    Step best_horizontal(int column, int target, int row) const {
        if (column == target) return {H_STAY, 0};
        Step best = {H_COLUMN, column_cost(target)};
        if (column >= 0 && target > column) {
            consider(&best, H_RIGHT, step_cost(target - column));
            consider(&best, H_REWRITE, rewrite_cost(column, target, row, best.cost));
        }
        if (column >= 0 && target < column) consider(&best, H_LEFT, step_cost(column - target));
        if (target == 0) {
            consider(&best, H_RETURN, 1);
        } else {
            consider(&best, H_RETURN_RIGHT, 1 + step_cost(target));
            int rewrite = rewrite_cost(0, target, row, best.cost - 1);
            if (rewrite >= 0) consider(&best, H_RETURN_REWRITE, 1 + rewrite);
        }
        return best;
    }

    void put_rewrite(int from, int to, int row) {
        for (int column = from; column < to; ++column) {
            put(SentGlyphs.glyphs[shown.chars[picture_index(column, row)]]);
        }
    }

    void put_horizontal(Step step, int column, int target, int row) {
        switch (step.kind) {
        case H_STAY:
            break;
        case H_RIGHT:
            put_control(target - column, 'C');
            break;
        case H_LEFT:
            put_control(column - target, 'D');
            break;
        case H_REWRITE:
            put_rewrite(column, target, row);
            break;
        case H_RETURN:
            put('\r');
            break;
        case H_RETURN_RIGHT:
            put('\r');
            put_control(target, 'C');
            break;
        case H_RETURN_REWRITE:
            put('\r');
            put_rewrite(0, target, row);
            break;
        default:
            put_control(target + 1, 'G');
            break;
        }
    }

    // Moves the cursor to terminal cell (x, y) with the fewest bytes.
    void move_to(int x, int y) {
        int from_x = shown.cursor_x, from_y = shown.cursor_y;
        if (from_x == x && from_y == y) return;
        int vertical = V_POSITION;
        int cost = position_cost(x, y);
        Step across = {H_STAY, 0};
        if (from_y >= 0) {
            int dy = y - from_y;
            Step h = best_horizontal(from_x, x, y);
            int v = dy == 0 ? 0 : step_cost(dy > 0 ? dy : -dy);
            if (v + h.cost < cost) {
                cost = v + h.cost;
                vertical = dy == 0 ? V_STAY : dy > 0 ? V_DOWN : V_UP;
                across = h;
            }
            if (dy > 0 && dy <= 4) { // "\r\n" per row: lands in column 0
                Step h0 = best_horizontal(0, x, y);
                if (2 * dy + h0.cost < cost) {
                    cost = 2 * dy + h0.cost;
                    vertical = V_NEWLINES;
                    across = h0;
                }
            }
        }
        switch (vertical) {
        case V_POSITION:
            put("\x1b[", 2);
            if (x != 0 || y != 0) put_number(y + 1);
            if (x != 0) {
                put(';');
                put_number(x + 1);
            }
            put('H');
            break;
        case V_STAY:
            put_horizontal(across, from_x, x, y);
            break;
        case V_DOWN:
            put_control(y - from_y, 'B');
            put_horizontal(across, from_x, x, y);
            break;
        case V_UP:
            put_control(from_y - y, 'A');
            put_horizontal(across, from_x, x, y);
            break;
        default:
            for (int k = from_y; k < y; ++k) put("\r\n", 2);
            put_horizontal(across, 0, x, y);
            break;
        }
        shown.cursor_x = x;
        shown.cursor_y = y;
    }

    void set_colours(uint8_t byte, uint8_t attr) {
        int foreground = attr & 15, background = attr >> 4;
        bool set_foreground = !is_blank(byte) && foreground != shown.foreground;
        bool set_background = background != shown.background;
        if (!set_foreground && !set_background) return;
        put("\x1b[", 2);
        if (set_foreground) put_number(foreground_sgr(foreground));
        if (set_foreground && set_background) put(';');
        if (set_background) put_number(background_sgr(background));
        put('m');
        if (set_foreground) shown.foreground = foreground;
        shown.background = background;
    }
};

bool same_layout(const Layout &a, const Layout &b) {
    return a.columns == b.columns && a.rows == b.rows && a.origin_x == b.origin_x &&
           a.origin_y == b.origin_y && a.first_x == b.first_x && a.first_y == b.first_y &&
           a.width == b.width && a.height == b.height;
}

const char SYNC_BEGIN[] = "\x1b[?2026h";
const char SYNC_END[] = "\x1b[?2026l";
const char CLEAR_SCREEN[] = "\x1b[0m\x1b[2J"; // margins in the terminal's own colours

} // namespace

inline size_t straightforward_encode_frame(const uint8_t *chars, const uint16_t *attrs, const Layout &layout,
                                           ShownScreen *shown, char *out, size_t capacity) {
    constexpr size_t FRAME_FRAME_BYTES = 32; // synchronized output begin and end, screen clear
    constexpr size_t CELL_BYTES_MAX = 27;    // cursor move, colours, glyph
    bool full = !shown->known || !same_layout(shown->layout, layout);
    if (full) {
        forget(shown);
        shown->layout = layout;
    }
    if (capacity < FRAME_FRAME_BYTES) {
        forget(shown);
        return 0;
    }
    Encoder e{chars, attrs, layout, *shown, full, out, 0};
    bool started = full;
    if (full) {
        e.put(SYNC_BEGIN, sizeof SYNC_BEGIN - 1);
        if (layout.width < layout.columns || layout.height < layout.rows)
            e.put(CLEAR_SCREEN, sizeof CLEAR_SCREEN - 1);
    }
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.origin_y + row;
        const int first = layout.first_x + PICTURE_COLUMNS * (layout.first_y + row);
        if (!full &&
            std::memcmp(shown->chars + first, chars + first, static_cast<size_t>(layout.width)) == 0 &&
            std::memcmp(shown->attrs + first, attrs + first, static_cast<size_t>(layout.width) * 2) == 0)
            continue;
        for (int column = 0; column < layout.width; ++column) {
            const int i = first + column;
            const uint8_t byte = chars[i];
            const uint16_t attr = attrs[i];
            if (!full) {
                if (shown->chars[i] == byte && shown->attrs[i] == attr) continue;
                if (looks_same(shown->chars[i], shown->attrs[i], byte, attr)) {
                    shown->chars[i] = byte; // same look: keep the copy exact for the quick row test
                    shown->attrs[i] = attr;
                    continue;
                }
            }
            if (capacity - e.size < CELL_BYTES_MAX + FRAME_FRAME_BYTES) {
                forget(shown);
                return 0;
            }
            if (!started) e.put(SYNC_BEGIN, sizeof SYNC_BEGIN - 1);
            started = true;
            const int x = layout.origin_x + column;
            e.move_to(x, y);
            e.set_colours(byte, static_cast<uint8_t>(attr));
            e.put(SentGlyphs.glyphs[byte]);
            shown->chars[i] = byte;
            shown->attrs[i] = attr;
            shown->cursor_x = x + 1 < layout.columns ? x + 1 : -1; // at the right edge the column is unsure
        }
    }
    if (started) e.put(SYNC_END, sizeof SYNC_END - 1);
    shown->known = true;
    return e.size;
}

} // namespace platform::terminal::straightforward
