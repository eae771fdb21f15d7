// A small VT terminal model for tests: applies the controls the frame encoder may send and records
// any other byte, a wrap or a scroll as an error, so a test can compare the screen with the cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test_terminal {

// The model keeps each cell's code point, foreground and background, plus the cursor, current
// colours and synchronized-output state; feed parses a byte string and stops at the first error.
struct VtScreen {
    int columns, rows;
    std::vector<uint32_t> glyphs; // code point per cell
    // Colours are ANSI numbers: 0..7 normal, 8..15 bright, -1 the default.
    std::vector<int> foregrounds; // ANSI colour 0..15, -1 = the terminal's default
    std::vector<int> backgrounds;
    // Cursor position, counted from 0.
    int x = 0, y = 0;
    // A glyph in the last column leaves the cursor there with this flag set; another glyph before
    // a cursor move counts as a wrap error.
    bool wrap_pending = false; // a glyph went into the last column
    int foreground = -1, background = -1;
    bool synchronized = false; // inside CSI ? 2026 h ... l
    std::string error;         // first thing the encoder should not have sent

    // Tests fill with '?' so cells the encoder never writes cannot pass as blanks.
    VtScreen(int columns_, int rows_, uint32_t fill)
        : columns(columns_), rows(rows_), glyphs(columns_ * rows_, fill), foregrounds(columns_ * rows_, -1),
          backgrounds(columns_ * rows_, -1) {}

    int at(int cx, int cy) const { return cx + columns * cy; }

    void fail(const std::string &what) {
        // Only the first error is kept, because feed stops once one is recorded.
        if (error.empty()) error = what;
    }

    void move(int cx, int cy) {
        // Moves clamp to the screen edges the way a terminal does, and each move cancels a pending
        // wrap.
        x = cx < 0 ? 0 : cx >= columns ? columns - 1 : cx;
        y = cy < 0 ? 0 : cy >= rows ? rows - 1 : cy;
        wrap_pending = false;
    }

    void put(uint32_t code_point) {
        // C0 and C1 control code points can never be drawn as glyphs.
        if (code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) return fail("control as glyph");
        if (wrap_pending) return fail("glyph past the last column");
        glyphs[at(x, y)] = code_point;
        foregrounds[at(x, y)] = foreground;
        backgrounds[at(x, y)] = background;
        if (x == columns - 1)
            wrap_pending = true;
        else
            ++x;
    }

    void sgr(const std::vector<int> &params) {
        if (params.empty()) return fail("empty SGR");
        for (int p : params) {
            if (p == 0)
                foreground = background = -1;
            else if (p >= 30 && p <= 37)
                foreground = p - 30;
            else if (p >= 90 && p <= 97)
                foreground = p - 90 + 8;
            else if (p >= 40 && p <= 47)
                background = p - 40;
            else if (p >= 100 && p <= 107)
                background = p - 100 + 8;
            else
                fail("SGR " + std::to_string(p));
        }
    }

    void csi(bool is_private, const std::vector<int> &params, char final) {
        // A missing or zero first parameter counts as 1, as in VT cursor controls.
        int n = params.empty() || params[0] == 0 ? 1 : params[0];
        if (is_private) {
            // The only private mode accepted is 2026, synchronized output, set with h and reset
            // with l.
            if (params.size() == 1 && params[0] == 2026 && (final == 'h' || final == 'l'))
                synchronized = final == 'h';
            else
                fail("private mode");
            return;
        }
        switch (final) {
        case 'H':
            // Parameters are row then column, counted from 1: "\x1b[6;80H" moves to x 79, y 5.
            move((params.size() > 1 ? params[1] : 1) - 1, n - 1);
            break;
        case 'A':
            move(x, y - n);
            break;
        case 'B':
            move(x, y + n);
            break;
        case 'C':
            move(x + n, y);
            break;
        case 'D':
            move(x - n, y);
            break;
        case 'G':
            move(n - 1, y);
            break;
        case 'd':
            move(x, n - 1);
            break;
        case 'm':
            // A bare "\x1b[m" is treated as a reset, like 0.
            sgr(params.empty() ? std::vector<int>{0} : params);
            break;
        case 'J':
            // Only a full clear is allowed; it paints every cell with the current colours, so
            // after a reset the whole screen has the default background.
            if (params.size() != 1 || params[0] != 2) return fail("erase other than 2J");
            for (size_t k = 0; k < glyphs.size(); ++k) {
                glyphs[k] = ' ';
                foregrounds[k] = foreground;
                backgrounds[k] = background;
            }
            break;
        default:
            fail(std::string("CSI final ") + final);
        }
    }

    void feed(const std::string &bytes) {
        size_t i = 0;
        while (i < bytes.size() && error.empty()) {
            uint8_t b = static_cast<uint8_t>(bytes[i]);
            if (b == 0x1B) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return fail("escape other than CSI");
                i += 2;
                bool is_private = i < bytes.size() && bytes[i] == '?';
                if (is_private) ++i;
                std::vector<int> params;
                std::string number;
                // Empty fields count as 0: "\x1b[;5H" yields {0, 5}, which goes to row 1, column
                // 5.
                while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
                    if (bytes[i] == ';') {
                        params.push_back(number.empty() ? 0 : std::stoi(number));
                        number.clear();
                    } else {
                        number += bytes[i];
                    }
                    ++i;
                }
                // A sequence with no digits and no separators keeps an empty parameter list.
                if (!number.empty() || !params.empty())
                    params.push_back(number.empty() ? 0 : std::stoi(number));
                if (i >= bytes.size()) return fail("cut CSI");
                csi(is_private, params, bytes[i++]);
            } else if (b == '\r') {
                move(0, y);
                ++i;
            } else if (b == '\n') {
                // A line feed on the bottom row would scroll the picture, so it is an error rather
                // than a move.
                if (y == rows - 1) return fail("scroll");
                move(x, y + 1);
                ++i;
            } else if (b < 0x80) {
                put(b);
                ++i;
            } else {
                // The lead byte gives the length and its payload bits; for E2 96 88, 0xE2 & 0x0F =
                // 2, then (2 << 6 | 0x16) << 6 | 0x08 = 0x2588.
                int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
                if (length == 0 || i + length > bytes.size()) return fail("bad UTF-8");
                uint32_t cp = b & (0x7F >> length);
                for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
                put(cp);
                i += length;
            }
        }
    }
};

} // namespace test_terminal
