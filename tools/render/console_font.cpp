// Installed console fonts: reading them, the search for one that covers the encoder's bytes, its glyph table.
#include "console_font.h"
#include "platform/posix/terminal_encoder.h"
#include "textmode/textmode.h"

#include <zlib.h>

#include <algorithm>
#include <dirent.h>

using namespace platform::picture;

namespace {

// Appends the file's decompressed bytes to data and returns true only when gzread reached the end
// of the file.
bool read_gzip(const std::string &path, std::vector<uint8_t> *data) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
        data->insert(data->end(), buffer, buffer + n);
        // Breaking here leaves n positive, so the result is false: an oversized file is refused,
        // not cut short.
        if (data->size() > (16u << 20)) break; // no console font is anywhere near this
    }
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

} // namespace

bool load_psf_font(const std::string &path, PsfFont *font, std::string *error) {
    std::vector<uint8_t> data;
    // The comma expression sets the reason and then returns false.
    if (!read_gzip(path, &data)) return *error = "cannot read " + path, false;
    if (!parse_psf_font(data, font, error)) return *error += ": " + path, false;
    font->path = path;
    return true;
}

bool find_console_font(const std::vector<std::vector<uint32_t>> &wanted, PsfFont *font, std::string *error) {
    const std::string dir = "/usr/share/consolefonts/";
    std::vector<std::string> names;
    // An unreadable directory leaves names empty, which gives the "no console fonts" message
    // below.
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".psf.gz") == 0) names.push_back(name);
        }
        closedir(d);
    }
    // VGA shapes at 16 rows look like the console the demo was made for; prefer them, then any 16-row font.
    auto rank = [](const std::string &n) {
        // Rank 0 for a VGA16 name starting "Uni", 1 for other VGA16 names, 2 for other "Uni"
        // names, 3 for the rest; equal ranks sort by name, so the search order does not hang on
        // readdir.
        return (n.find("VGA16") != std::string::npos ? 0 : 2) + (n.rfind("Uni", 0) == 0 ? 0 : 1);
    };
    std::sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    for (const std::string &name : names) {
        PsfFont candidate;
        std::string why;
        // A font that does not load is skipped and its reason dropped.
        if (!load_psf_font(dir + name, &candidate, &why)) continue;
        // Each wanted entry lists alternative code points; a font covers it when it has a glyph
        // for any one of them.
        bool covers = std::all_of(wanted.begin(), wanted.end(), [&](const std::vector<uint32_t> &codes) {
            return std::any_of(codes.begin(), codes.end(),
                               [&](uint32_t c) { return candidate.glyph_of_code.count(c) != 0; });
        });
        if (covers) {
            *font = std::move(candidate);
            return true;
        }
    }
    *error = names.empty() ? "no console fonts in " + dir + " (install Debian's console-setup-linux)"
                           : "no console font in " + dir + " has every code page 850 glyph";
    return false;
}

namespace {

// Every byte the encoder can put into a cell, found by encoding each table colour in each mode.
std::vector<bool> bytes_the_encoder_writes() {
    using namespace hovetra;
    std::vector<bool> used(256, false);
    const int probe_cells[] = {0, 2, 160, 162, 10, 800, 810}; // one cell of each block of the tiled modes
    for (int i = 0; i < CELL_TABLE_SIZE; ++i) {
        // The index is split into its three six-bit components, each turned into a colour value.
        float r = ((i >> 12) + 0.5f) / 63.0f, g = (((i >> 6) & 63) + 0.5f) / 63.0f,
              b = ((i & 63) + 0.5f) / 63.0f;
        for (int32_t mode = 0; mode <= 13; ++mode)
            for (int cell : probe_cells) {
                encode_cell(cell, r, g, b, mode);
                used[CellChars[cell]] = true;
            }
    }
    // Clears the probed cells so no probe byte stays in CellChars.
    for (int cell : probe_cells) CellChars[cell] = 0;
    return used;
}

} // namespace

bool load_console_font_rows(std::vector<uint8_t> *rows, int *height, std::string *error) {
    const uint16_t *unicode = platform::terminal::Cp850ToUnicode;
    std::vector<bool> used = bytes_the_encoder_writes();
    std::vector<std::vector<uint32_t>> codes;
    for (int b = 1; b < 256; ++b)
        if (used[b]) codes.push_back({unicode[b], alternate_code(unicode[b])});
    PsfFont font;
    if (!find_console_font(codes, &font, error)) return false;
    // Each glyph row is one byte, so only 8-pixel-wide fonts fit.
    if (font.width != 8) return *error = font.path + " is not 8 pixels wide", false;
    *height = font.height;
    // 256 glyphs of height rows, zeroed, so a byte without a glyph draws blank.
    rows->assign(256 * static_cast<size_t>(font.height), 0);
    for (int b = 1; b < 256; ++b) { // byte 0 stays blank
        int g = glyph_for_code(font, unicode[b]);
        if (g < 0) continue;
        // Glyph b starts at row b * height.
        for (int y = 0; y < font.height; ++y) (*rows)[b * font.height + y] = font.glyphs[g * font.height + y];
    }
    return true;
}
