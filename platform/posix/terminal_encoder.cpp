// Frame encoder for VT terminals: code page 850 glyphs, ANSI colours, layout and the per-frame diff.
#include "platform/posix/terminal_encoder.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::terminal {

constexpr uint16_t Cp850ToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043,
    0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B,
    0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073,
    0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E,
    0x2302,                                                         // ⌂
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // ÿ Ö Ü ø £ Ø × ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // á í ó ú ñ Ñ ª º
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // ¿ ® ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // ░ ▒ ▓ │ ┤ Á Â À
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // © ╣ ║ ╗ ╝ ¢ ¥ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // └ ┴ ┬ ├ ─ ┼ ã Ã
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // ð Ð Ê Ë È ı Í Î
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // Ï ┘ ┌ █ ▄ ¦ Ì ▀
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // Ó ß Ô Ò õ Õ µ þ
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // Þ Ú Û Ù ý Ý ¯ ´
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // soft hyphen ± ‗ ¾ ¶ § ÷ ¸
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // ° ¨ · ¹ ³ ² ■ no-break space
};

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

constexpr bool is_blank_byte(uint8_t byte) {
    return byte == 0x00 || byte == 0x20 || byte == 0xFF;
}

struct ByteFlags {
    bool of[256];
};
constexpr ByteFlags make_blanks() {
    ByteFlags blanks{};
    for (int b = 0; b < 256; ++b) blanks.of[b] = is_blank_byte(static_cast<uint8_t>(b));
    return blanks;
}
constexpr ByteFlags BLANKS = make_blanks();

// Blank bytes show no glyph: space, 0 and the no-break space; a table, since every changed cell asks.
inline bool is_blank(uint8_t byte) {
    return BLANKS.of[byte];
}

// What the encoder sends for each byte: blanks all go out as one space.
constexpr GlyphTable make_sent_glyphs() {
    GlyphTable table{};
    for (int b = 0; b < 256; ++b)
        table.glyphs[b] = utf8_of(is_blank_byte(static_cast<uint8_t>(b)) ? 0x20 : Cp850ToUnicode[b]);
    return table;
}
constexpr GlyphTable SentGlyphs = make_sent_glyphs();

// SGR parameters of the 16 console colours as foreground and as background.
constexpr int ANSI_OF_CONSOLE[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int foreground_sgr(int console_colour) {
    int ansi = ANSI_OF_CONSOLE[console_colour];
    return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}
constexpr int background_sgr(int console_colour) {
    return foreground_sgr(console_colour) + 10;
}

// Every colour change as one whole SGR sequence, by attribute (colours in the low 8 bits) and which of
// its colours change (bit 8 the foreground, bit 9 the background): a cell then writes its change without
// branching on it. Entries are padded to 16 bytes and copied whole.
constexpr int FOREGROUND_CHANGES = 1 << 8, BACKGROUND_CHANGES = 1 << 9;
struct ColourChange {
    char text[15]; // at most ESC [ 9 7 ; 1 0 7 m
    uint8_t length;
};
struct ColourChanges {
    ColourChange of[1024];
};
constexpr void append_number(ColourChange *c, int n) {
    if (n >= 100) c->text[c->length++] = static_cast<char>('0' + n / 100);
    c->text[c->length++] = static_cast<char>('0' + n / 10 % 10);
    c->text[c->length++] = static_cast<char>('0' + n % 10);
}
constexpr ColourChanges make_colour_changes() {
    ColourChanges t{};
    for (int code = 0; code < 1024; ++code) {
        const bool foreground = code & FOREGROUND_CHANGES, background = code & BACKGROUND_CHANGES;
        if (!foreground && !background) continue;
        ColourChange &c = t.of[code];
        c.text[c.length++] = '\x1b';
        c.text[c.length++] = '[';
        if (foreground) append_number(&c, foreground_sgr(code & 15));
        if (foreground && background) c.text[c.length++] = ';';
        if (background) append_number(&c, background_sgr(code >> 4 & 15));
        c.text[c.length++] = 'm';
    }
    return t;
}
constexpr ColourChanges COLOUR_CHANGES = make_colour_changes();

int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : n < 100000 ? 5 : 5 + digits(n / 100000);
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

// Writes a glyph at out + size; returns the new size. Its word is copied whole: the spare bytes land in
// room reserved for the cell and are overwritten.
size_t put_glyph_at(char *out, size_t size, const Glyph &glyph) {
    std::memcpy(out + size, glyph.bytes, 4);
    return size + static_cast<size_t>(glyph.length);
}

// Writes n in decimal at out + size; returns the new size.
size_t put_number_at(char *out, size_t size, int n) {
    if (n >= 0 && n < 100) { // nearly every parameter
        if (n >= 10) out[size++] = static_cast<char>('0' + n / 10);
        out[size++] = static_cast<char>('0' + n % 10);
        return size;
    }
    char text[12];
    int count = 0;
    do {
        text[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out[size++] = text[--count];
    return size;
}

// Writes CSI, the parameter unless it is the default 1, and the final byte at out + size; returns the
// new size.
size_t put_control_at(char *out, size_t size, int parameter, char final) {
    out[size++] = '\x1b';
    out[size++] = '[';
    if (parameter != 1) size = put_number_at(out, size, parameter);
    out[size++] = final;
    return size;
}

struct Encoder {
    const uint8_t *chars;
    const uint16_t *attrs;
    const Layout &layout;
    ShownScreen &shown;
    bool full;
    char *out;
    size_t size;
    // The terminal's cursor and colours while encoding, as in ShownScreen; kept here rather than behind
    // a pointer that every byte written could alias, and stored back by finish.
    int cursor_x, cursor_y;
    int foreground, background;

    void finish() {
        shown.cursor_x = cursor_x;
        shown.cursor_y = cursor_y;
        shown.foreground = foreground;
        shown.background = background;
    }

    // Writes are unchecked: encode_frame makes room for a whole cell before each one.
    void put(const char *bytes, size_t count) {
        std::memcpy(out + size, bytes, count);
        size += count;
    }
    void put(char byte) { out[size++] = byte; }
    void put(const Glyph &g) { size = put_glyph_at(out, size, g); }
    void put_number(int n) { size = put_number_at(out, size, n); }
    // CSI with an optional parameter (left out when it equals the default 1) and a final byte.
    void put_control(int parameter, char final) { size = put_control_at(out, size, parameter, final); }

    int picture_index(int column, int row) const {
        return layout.first_x + column - layout.origin_x +
               PICTURE_COLUMNS * (layout.first_y + row - layout.origin_y);
    }

    // Bytes to move right by rewriting terminal columns from..to-1 of row as they are shown, or -1
    // when one of them is off the picture, not known, needs other colours, or the cost reaches limit.
    // Every cell takes a byte at least, so a span of limit cells never fits; a shorter one is weighed
    // whole, without a branch per cell, since whether its colours match follows no pattern.
    int rewrite_cost(int from, int to, int row, int limit) const {
        return rewrite_cost(from, to, row, limit, foreground, background);
    }
    // The same with the terminal's colours given.
    int rewrite_cost(int from, int to, int row, int limit, int foreground, int background) const {
        if (full || from < layout.origin_x || to > layout.origin_x + layout.width || to - from >= limit)
            return -1;
        const uint8_t *chars = shown.chars + picture_index(from, row);
        const uint16_t *attrs = shown.attrs + picture_index(from, row);
        bool same_colours = true;
        int cost = 0;
        for (int k = 0; k < to - from; ++k) {
            const int attr = attrs[k] & 0xFF;
            same_colours &= ((attr >> 4) == background) & (is_blank(chars[k]) | ((attr & 15) == foreground));
            cost += SentGlyphs.glyphs[chars[k]].length;
        }
        return same_colours && cost < limit ? cost : -1;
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

    // Rewrites terminal columns from..to-1 of row as they are shown, at out + at; returns the new size.
    size_t rewrite_at(int from, int to, int row, size_t at) const {
        for (int column = from; column < to; ++column)
            at = put_glyph_at(out, at, SentGlyphs.glyphs[shown.chars[picture_index(column, row)]]);
        return at;
    }
    void put_rewrite(int from, int to, int row) { size = rewrite_at(from, to, row, size); }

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
        int from_x = cursor_x, from_y = cursor_y;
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
        cursor_x = x;
        cursor_y = y;
    }
};

// What drawing a cell changes, held in registers between cursor moves: the encoder's own fields sit
// in memory, where every cell would wait on the last one's store. The terminal's colours are one word
// laid out as an attribute, foreground in bits 0-3 and background in bits 4-7, with bit 8 set while the
// foreground is not known and bit 9 while the background is not.
constexpr int UNKNOWN_FOREGROUND = 1 << 8, UNKNOWN_BACKGROUND = 1 << 9;
struct Pen {
    size_t size;
    int cursor_x, cursor_y;
    int colours;
};
Pen pen_of(const Encoder &e) {
    const int foreground = e.foreground < 0 ? UNKNOWN_FOREGROUND : e.foreground;
    const int background = e.background < 0 ? UNKNOWN_BACKGROUND : e.background << 4;
    return {e.size, e.cursor_x, e.cursor_y, foreground | background};
}
int pen_foreground(const Pen &pen) { // -1 when not known, as in the encoder
    return pen.colours & UNKNOWN_FOREGROUND ? -1 : pen.colours & 15;
}
int pen_background(const Pen &pen) {
    return pen.colours & UNKNOWN_BACKGROUND ? -1 : pen.colours >> 4 & 15;
}
void store_pen(const Pen &pen, Encoder *e) {
    e->size = pen.size;
    e->cursor_x = pen.cursor_x;
    e->cursor_y = pen.cursor_y;
    e->foreground = pen_foreground(pen);
    e->background = pen_background(pen);
}

// Which colours a cell changes, by the bits in which its attribute differs from the terminal's colours
// (bits 0-9, laid out as in Pen) and whether its glyph is blank (bit 10), which shows no foreground:
// FOREGROUND_CHANGES and BACKGROUND_CHANGES, looked up rather than worked out for every cell.
struct ChangeBits {
    uint16_t of[2048];
};
constexpr ChangeBits make_change_bits() {
    ChangeBits t{};
    for (int k = 0; k < 2048; ++k) {
        const bool blank = k & 1024;
        t.of[k] = static_cast<uint16_t>((!blank && (k & (UNKNOWN_FOREGROUND | 15)) ? FOREGROUND_CHANGES : 0) |
                                        ((k & (UNKNOWN_BACKGROUND | 0xF0)) ? BACKGROUND_CHANGES : 0));
    }
    return t;
}
constexpr ChangeBits CHANGE_BITS = make_change_bits();

// Writes a cell's colour change and glyph at the cursor. A blank keeps the terminal's foreground. The
// table entry and glyph are copied whole, their spare bytes landing in room reserved for the cell.
inline void draw_cell(uint8_t byte, uint8_t attr, char *out, Pen *pen) {
    const int blank = BLANKS.of[byte];
    const int differ = pen->colours ^ attr;
    const ColourChange &change = COLOUR_CHANGES.of[CHANGE_BITS.of[differ | blank << 10] | attr];
    std::memcpy(out + pen->size, change.text, 16);
    pen->size += change.length;
    pen->colours = attr ^ (differ & (-blank & (UNKNOWN_FOREGROUND | 15))); // a blank keeps the foreground
    const Glyph &glyph = SentGlyphs.glyphs[byte];
    std::memcpy(out + pen->size, glyph.bytes, 4);
    pen->size += static_cast<size_t>(glyph.length);
}

// Whether a column's look changes: two cells look the same with the same glyph and colours; a blank
// shows no foreground. Worked without branching on the cells, whose changes follow no pattern a branch
// predictor could learn.
uint64_t column_changes(const uint8_t *shown_chars, const uint16_t *shown_attrs, const uint8_t *chars,
                        const uint16_t *attrs, int column) {
    const uint8_t a = shown_chars[column], b = chars[column];
    const unsigned differ = static_cast<unsigned>(shown_attrs[column] ^ attrs[column]);
    const bool blanks = (a == 0x00 || a == 0x20 || a == 0xFF) & (b == 0x00 || b == 0x20 || b == 0xFF);
    const bool same = (blanks & ((differ & 0xF0) == 0)) | (!blanks & (a == b) & ((differ & 0xFF) == 0));
    return !same;
}

#if defined(__SSE2__)
// The same test for 16 columns at once, one bit per column from bit 0.
uint64_t sixteen_column_changes(const uint8_t *shown_chars, const uint16_t *shown_attrs, const uint8_t *chars,
                                const uint16_t *attrs) {
    auto load = [](const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); };
    auto blank = [](__m128i v) {
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x20))),
            _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
    };
    const __m128i a = load(shown_chars), b = load(chars), low_byte = _mm_set1_epi16(0xFF);
    const __m128i differ = _mm_packus_epi16( // the changed bits of each low attribute byte
        _mm_and_si128(_mm_xor_si128(load(shown_attrs), load(attrs)), low_byte),
        _mm_and_si128(_mm_xor_si128(load(shown_attrs + 8), load(attrs + 8)), low_byte));
    const __m128i zero = _mm_setzero_si128();
    const __m128i blanks = _mm_and_si128(blank(a), blank(b));
    const __m128i same_background =
        _mm_cmpeq_epi8(_mm_and_si128(differ, _mm_set1_epi8(static_cast<char>(0xF0))), zero);
    const __m128i same_cell = _mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(differ, zero));
    const __m128i same =
        _mm_or_si128(_mm_and_si128(blanks, same_background), _mm_andnot_si128(blanks, same_cell));
    return static_cast<uint64_t>(~_mm_movemask_epi8(same) & 0xFFFF);
}
#endif

// Columns 0..79 of a row, one bit each.
struct ColumnMask {
    uint64_t bits[2];
};

// The columns whose look changes, or all of them on a full redraw.
ColumnMask columns_to_draw(const uint8_t *shown_chars, const uint16_t *shown_attrs, const uint8_t *chars,
                           const uint16_t *attrs, int width, bool full) {
    ColumnMask mask = {{0, 0}};
    int column = 0;
    if (full) {
        column = width;
        mask.bits[0] = width >= 64 ? ~0ull : (1ull << width) - 1;
        mask.bits[1] = width <= 64 ? 0 : (1ull << (width - 64)) - 1;
    }
#if defined(__SSE2__)
    for (; column + 16 <= width; column += 16)
        mask.bits[column / 64] |=
            sixteen_column_changes(shown_chars + column, shown_attrs + column, chars + column, attrs + column)
            << (column % 64);
#endif
    for (; column < width; ++column)
        mask.bits[column / 64] |= column_changes(shown_chars, shown_attrs, chars, attrs, column)
                                  << (column % 64);
    return mask;
}

// Cells first..first+count-1 of the shown copy take the frame's bytes and attributes.
void copy_cells(ShownScreen *shown, const uint8_t *chars, const uint16_t *attrs, int first, int count) {
    std::memcpy(shown->chars + first, chars + first, static_cast<size_t>(count));
    std::memcpy(shown->attrs + first, attrs + first, static_cast<size_t>(count) * 2);
}

bool same_layout(const Layout &a, const Layout &b) {
    return a.columns == b.columns && a.rows == b.rows && a.origin_x == b.origin_x &&
           a.origin_y == b.origin_y && a.first_x == b.first_x && a.first_y == b.first_y &&
           a.width == b.width && a.height == b.height;
}

const char SYNC_BEGIN[] = "\x1b[?2026h";
const char SYNC_END[] = "\x1b[?2026l";
const char CLEAR_SCREEN[] = "\x1b[0m\x1b[2J"; // margins in the terminal's own colours

} // namespace

int glyph_utf8(uint8_t byte, char *out) {
    Glyph g = utf8_of(Cp850ToUnicode[byte]);
    std::memcpy(out, g.bytes, static_cast<size_t>(g.length));
    return g.length;
}

int cp850_from_unicode(uint32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
    for (int b = 0x80; b < 0x100; ++b)
        if (Cp850ToUnicode[b] == code_point) return b;
    return -1;
}

int ansi_colour(int console_colour) {
    return ANSI_OF_CONSOLE[console_colour & 15];
}

uint32_t clip_write(int x, int y, uint32_t length, uint32_t *offset) {
    if (x < 0 || y < 0 || x >= PICTURE_COLUMNS) return 0;
    *offset = static_cast<uint32_t>(y) * PICTURE_COLUMNS + static_cast<uint32_t>(x);
    if (*offset >= static_cast<uint32_t>(PICTURE_CELLS)) return 0;
    const uint32_t room = PICTURE_CELLS - *offset;
    return length < room ? length : room;
}

Layout layout_for_terminal(int columns, int rows) {
    Layout l{};
    l.columns = columns > 0 ? columns : 0;
    l.rows = rows > 0 ? rows : 0;
    if (l.columns >= PICTURE_COLUMNS) {
        l.origin_x = (l.columns - PICTURE_COLUMNS) / 2;
        l.width = PICTURE_COLUMNS;
    } else {
        l.first_x = (PICTURE_COLUMNS - l.columns) / 2;
        l.width = l.columns;
    }
    if (l.rows >= PICTURE_ROWS) {
        l.origin_y = (l.rows - PICTURE_ROWS) / 2;
        l.height = PICTURE_ROWS;
    } else {
        l.first_y = (PICTURE_ROWS - l.rows) / 2;
        l.height = l.rows;
    }
    return l;
}

void forget_screen(ShownScreen *shown) {
    shown->known = false;
    shown->cursor_x = shown->cursor_y = -1;
    shown->foreground = shown->background = -1;
}

constexpr size_t FRAME_FRAME_BYTES = 32; // synchronized output begin and end, screen clear
constexpr size_t CELL_BYTES_MAX = 27;    // cursor move (14), colours (9) and glyph (3) of a cell

// Cursor steps right (CUF) and moves to a column (CHA), by parameter, written whole: CSI, the parameter
// unless it is the default 1, and the final byte, padded to 8 bytes and copied as one word.
constexpr int CONTROLS_MAX = 256;
struct Control {
    char text[7];
    uint8_t length;
};
struct Controls {
    Control right[CONTROLS_MAX], column[CONTROLS_MAX];
};
constexpr Control make_control(int parameter, char final) {
    Control c{};
    c.text[c.length++] = '\x1b';
    c.text[c.length++] = '[';
    if (parameter >= 100) c.text[c.length++] = static_cast<char>('0' + parameter / 100);
    if (parameter >= 10) c.text[c.length++] = static_cast<char>('0' + parameter / 10 % 10);
    if (parameter != 1) c.text[c.length++] = static_cast<char>('0' + parameter % 10);
    c.text[c.length++] = final;
    return c;
}
constexpr Controls make_controls() {
    Controls t{};
    for (int n = 1; n < CONTROLS_MAX; ++n) {
        t.right[n] = make_control(n, 'C');
        t.column[n] = make_control(n, 'G');
    }
    return t;
}
constexpr Controls CONTROLS = make_controls();

// Moves the cursor right along its row, from a known column to terminal column x, the commonest move
// of a frame diff: a cursor step, a column, or a rewrite of the cells between (not drawn in this frame,
// so they show what they showed), whichever is shortest, earliest on a tie. Nothing else move_to weighs
// could win: a gap inside the picture takes at most 5 bytes this way, a cursor position at least 6, and
// a return first costs more than the step or rewrite it would repeat from column 0.
void step_right(const Encoder &e, int x, int y, char *out, Pen *p) {
    const int from = p->cursor_x, gap = x - from; // gap < 80, inside the picture
    const bool column_in_table = x + 1 < CONTROLS_MAX;
    const Control &right = CONTROLS.right[gap], &column = CONTROLS.column[column_in_table ? x + 1 : 0];
    const int column_bytes = column_in_table ? column.length : column_cost(x);
    const bool step = right.length < column_bytes;
    const Control &control = step ? right : column;
    if (e.rewrite_cost(from, x, y, step ? right.length : column_bytes, pen_foreground(*p),
                       pen_background(*p)) >= 0) {
        p->size = e.rewrite_at(from, x, y, p->size);
    } else if (step || column_in_table) {
        std::memcpy(out + p->size, control.text, 8);
        p->size += control.length;
    } else {
        p->size = put_control_at(out, p->size, x + 1, 'G');
    }
    p->cursor_x = x;
}

// Moves the cursor to terminal cell (x, y) with the fewest bytes.
inline void move_pen(int x, int y, char *out, Pen *p, Encoder *e) {
    if (p->cursor_y == y && p->cursor_x >= 0 && x > p->cursor_x) {
        step_right(*e, x, y, out, p);
        return;
    }
    // The start of the next row: "\r\n", 2 bytes, where any other way takes 3 or more.
    if (x == 0 && p->cursor_y >= 0 && y == p->cursor_y + 1) {
        std::memcpy(out + p->size, "\r\n", 2);
        p->size += 2;
        p->cursor_x = 0;
        p->cursor_y = y;
        return;
    }
    store_pen(*p, e);
    e->move_to(x, y);
    *p = pen_of(*e);
}

// Draws one cell at terminal cell (x, y): a cursor move when needed, then its colours and glyph.
inline void draw_cell_at(uint8_t byte, uint16_t attr, int x, int y, int columns, char *out, Pen *pen,
                         Encoder *e) {
    if (pen->cursor_x != x || pen->cursor_y != y) move_pen(x, y, out, pen, e);
    draw_cell(byte, static_cast<uint8_t>(attr), out, pen);
    pen->cursor_x = x + 1 < columns ? x + 1 : -1; // at the right edge the column is unsure
}

// The first column from `from` on whose bit is set (want = true) or clear (want = false); 128 when none.
int next_column(const ColumnMask &mask, int from, bool want) {
    for (int word = from / 64; word < 2; ++word) {
        uint64_t bits = want ? mask.bits[word] : ~mask.bits[word];
        if (word == from / 64) bits &= ~0ull << (from % 64);
        if (bits != 0) return word * 64 + __builtin_ctzll(bits);
    }
    return 128;
}

// Draws the changed cells of a row that has room for all of them, run by run: the cursor is moved to
// the first cell of each run of changed columns and steps on by itself, and the cursor and colours are
// held in registers throughout.
void draw_row(const uint8_t *row_chars, const uint16_t *row_attrs, const ColumnMask &draw, int origin_x,
              int y, int columns, char *out, Pen *pen, Encoder *e) {
    Pen p = *pen;
    for (int start = next_column(draw, 0, true); start < 128;) {
        const int end = next_column(draw, start, false);
        const int x = origin_x + start;
        if (p.cursor_x != x || p.cursor_y != y) move_pen(x, y, out, &p, e);
        for (int column = start; column < end; ++column)
            draw_cell(row_chars[column], static_cast<uint8_t>(row_attrs[column]), out, &p);
        const int after = origin_x + end;
        p.cursor_x = after < columns ? after : -1; // at the right edge the column is unsure
        start = next_column(draw, end, true);
    }
    *pen = p;
}

// Cells a row draws.
int cell_count(const ColumnMask &draw) {
    return __builtin_popcountll(draw.bits[0]) + __builtin_popcountll(draw.bits[1]);
}

size_t encode_frame(const uint8_t *chars, const uint16_t *attrs, const Layout &layout, ShownScreen *shown,
                    char *out, size_t capacity) {
    bool full = !shown->known || !same_layout(shown->layout, layout);
    if (full) {
        forget_screen(shown);
        shown->layout = layout;
    }
    if (capacity < FRAME_FRAME_BYTES) {
        forget_screen(shown);
        return 0;
    }
    Encoder e{chars,
              attrs,
              layout,
              *shown,
              full,
              out,
              0,
              shown->cursor_x,
              shown->cursor_y,
              shown->foreground,
              shown->background};
    bool started = full;
    if (full) {
        e.put(SYNC_BEGIN, sizeof SYNC_BEGIN - 1);
        if (layout.width < layout.columns || layout.height < layout.rows)
            e.put(CLEAR_SCREEN, sizeof CLEAR_SCREEN - 1);
    }
    Pen pen = pen_of(e);
    uint8_t *const shown_chars = shown->chars;
    uint16_t *const shown_attrs = shown->attrs;
    const int width = layout.width, columns = layout.columns;
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.origin_y + row;
        const int first = layout.first_x + PICTURE_COLUMNS * (layout.first_y + row);
        if (!full && std::memcmp(shown_chars + first, chars + first, static_cast<size_t>(width)) == 0 &&
            std::memcmp(shown_attrs + first, attrs + first, static_cast<size_t>(width) * 2) == 0)
            continue;
        const ColumnMask draw = columns_to_draw(shown_chars + first, shown_attrs + first, chars + first,
                                                attrs + first, width, full);
        const int cells = cell_count(draw);
        if (cells > 0 && !started) {
            std::memcpy(out + pen.size, SYNC_BEGIN, sizeof SYNC_BEGIN - 1);
            pen.size += sizeof SYNC_BEGIN - 1;
            started = true;
        }
        if (capacity - pen.size >= static_cast<size_t>(cells) * CELL_BYTES_MAX + FRAME_FRAME_BYTES) {
            draw_row(chars + first, attrs + first, draw, layout.origin_x, y, columns, out, &pen, &e);
        } else { // too little room for the whole row: as far as it goes, cell by cell
            for (int word = 0; word < 2; ++word)
                for (uint64_t bits = draw.bits[word]; bits != 0; bits &= bits - 1) {
                    const int column = word * 64 + __builtin_ctzll(bits);
                    if (capacity - pen.size < CELL_BYTES_MAX + FRAME_FRAME_BYTES) {
                        copy_cells(shown, chars, attrs, first, column); // as far as the row got
                        forget_screen(shown);
                        return 0;
                    }
                    draw_cell_at(chars[first + column], attrs[first + column], layout.origin_x + column, y,
                                 columns, out, &pen, &e);
                }
        }
        // The shown copy takes the row only now: a rewrite only ever crosses cells not drawn yet in this
        // frame, and cells that look the same take the new bytes too, so that the quick row test stays
        // exact.
        copy_cells(shown, chars, attrs, first, width);
    }
    store_pen(pen, &e);
    if (started) e.put(SYNC_END, sizeof SYNC_END - 1);
    e.finish();
    shown->known = true;
    return e.size;
}

} // namespace platform::terminal
