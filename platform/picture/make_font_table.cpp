// Build step: turns an uncompressed 8x8 PSF console font into the C++ table of the 256 code page 850
// glyphs (Font8x8Rows), drawing the few glyphs the font lacks.
#include "platform/picture/psf_font.h"
#include "platform/posix/terminal_encoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::picture::PsfFont;

// A code point and its eight glyph rows, bit 7 leftmost, in the same layout as Font8x8Rows.
struct OwnGlyph {
    uint32_t code;
    uint8_t rows[8];
};
// Drawn here in the font's manner where the font has no glyph.
const OwnGlyph OWN_GLYPHS[] = {
    {0x2017, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00, 0xFE}}, // double low line: two strokes at the foot
};

// Null when the code is not drawn here.
const OwnGlyph *own_glyph(uint32_t code) {
    for (const OwnGlyph &g : OWN_GLYPHS)
        if (g.code == code) return &g;
    return nullptr;
}

int fail(const std::string &message) {
    std::fprintf(stderr, "make_font_table: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) return fail("usage: make_font_table FONT.psf FONT-NAME OUTPUT.cpp");
    std::ifstream in(argv[1], std::ios::binary);
    // Reads the whole file; a missing file yields empty data, which is reported just below as
    // unreadable.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PsfFont font;
    std::string error;
    if (data.empty()) return fail(std::string("cannot read ") + argv[1]);
    if (!parse_psf_font(data, &font, &error)) return fail(std::string(argv[1]) + ": " + error);
    // Each output row is one byte and each glyph has eight of them, so only 8x8 fonts fit the
    // table.
    if (font.width != 8 || font.height != 8) return fail(std::string(argv[1]) + " is not an 8x8 font");

    std::string text = "// Generated at build time by platform/picture/make_font_table.cpp from " +
                       std::string(argv[2]) +
                       ".\n#include \"platform/picture/picture.h\"\n\nnamespace platform::picture {\n\n"
                       "const uint8_t Font8x8Rows[256 * 8] = {\n";
    for (int b = 0; b < 256; ++b) {
        // Byte b goes through code page 850 to a code point, then through the font's Unicode table
        // to a glyph; an own glyph is used only when the font has none.
        const uint32_t code = platform::terminal::Cp850ToUnicode[b];
        const int g = glyph_for_code(font, code);
        const OwnGlyph *own = g < 0 ? own_glyph(code) : nullptr;
        // A byte with neither a font glyph nor an own glyph stops the build rather than emitting a
        // blank cell.
        if (g < 0 && !own) {
            char what[64];
            std::snprintf(what, sizeof what, "no glyph for byte 0x%02X (U+%04X)", b, code);
            return fail(std::string(argv[2]) + " has " + what);
        }
        char line[128];
        // The line holds three spaces, eight " 0xNN," entries of six characters and a trailing
        // comment of at most about 30, well under 128.
        int n = std::snprintf(line, sizeof line, "   ");
        for (int y = 0; y < 8; ++y)
            n += std::snprintf(line + n, sizeof line - n, " 0x%02X,",
                               own ? own->rows[y] : font.glyphs[g * 8 + y]);
        std::snprintf(line + n, sizeof line - n, " // 0x%02X U+%04X%s\n", b, code, own ? " (our own)" : "");
        text += line;
    }
    text += "};\n\n} // namespace platform::picture\n";

    // The table is written to a .partial file and then renamed, so a failed run never leaves a
    // half-written file under the output name.
    std::string temp = std::string(argv[3]) + ".partial";
    FILE *out = std::fopen(temp.c_str(), "wb");
    bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The fclose result counts because buffered data can fail to flush there.
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), argv[3]) != 0) {
        std::remove(temp.c_str());
        return fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
