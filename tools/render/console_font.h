// The installed console fonts (gzip-compressed PSF, as Debian ships them) for the 8x16 pictures.
#pragma once
#include "platform/picture/psf_font.h"

#include <cstdint>
#include <string>
#include <vector>

// Loads one font file; false with a reason when it is not a readable PSF font with a Unicode table.
bool load_psf_font(const std::string &path, platform::picture::PsfFont *font, std::string *error);

// The first installed console font that has, for every entry, a glyph for one of its code points;
// false when none does.
bool find_console_font(const std::vector<std::vector<uint32_t>> &wanted, platform::picture::PsfFont *font,
                       std::string *error);

// The first installed console font (VGA 16-row shapes first) with a glyph for every byte the cell
// encoder writes, as rows of the 256 code page 850 glyphs (blank where the font has none); false with
// a reason when no font covers them.
bool load_console_font_rows(std::vector<uint8_t> *rows, int *height, std::string *error);
