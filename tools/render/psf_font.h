// Console bitmap fonts (PSF1 and PSF2, gzip-compressed as Debian ships them) with their Unicode tables.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PsfFont {
    int width = 0, height = 0;
    int bytes_per_row = 0;
    std::vector<uint8_t> glyphs;           // glyph_count * height * bytes_per_row
    std::map<uint32_t, int> glyph_of_code; // Unicode code point -> glyph index
    std::string path;

    // True when pixel (x, y) of glyph g is ink.
    bool ink(int g, int x, int y) const {
        const uint8_t *row = glyphs.data() + (static_cast<size_t>(g) * height + y) * bytes_per_row;
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
};

// Loads one font file; false with a reason when it is not a readable PSF font with a Unicode table.
bool load_psf_font(const std::string &path, PsfFont *font, std::string *error);

// The first installed console font that has, for every entry, a glyph for one of its code points;
// false when none does.
bool find_console_font(const std::vector<std::vector<uint32_t>> &wanted, PsfFont *font, std::string *error);
