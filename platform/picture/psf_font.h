// Console bitmap fonts (PSF1 and PSF2) with their Unicode tables, parsed from the uncompressed bytes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::picture {

struct PsfFont {
    int width = 0, height = 0;
    int bytes_per_row = 0;
    std::vector<uint8_t> glyphs;           // glyph_count * height * bytes_per_row
    std::map<uint32_t, int> glyph_of_code; // Unicode code point -> glyph index
    std::string path;                      // file it was read from, when it was read from one
};

// Parses one font; false with a reason when the bytes are not a PSF font with a Unicode table.
bool parse_psf_font(const std::vector<uint8_t> &data, PsfFont *font, std::string *error);

// The neighbouring code point some fonts carry a glyph under (the console's pointers), else the code.
uint32_t alternate_code(uint32_t code);
// Glyph index for a code point or its alternate code; -1 when the font has neither.
int glyph_for_code(const PsfFont &font, uint32_t code);

} // namespace platform::picture
