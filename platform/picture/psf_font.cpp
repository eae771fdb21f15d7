// PSF1 and PSF2 console font parsing with the fonts' Unicode tables.
#include "platform/picture/psf_font.h"

namespace platform::picture {
namespace {

uint32_t le32(const uint8_t *p) {
    // The top byte is widened first so that shifting it by 24 cannot overflow a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes one UTF-8 sequence at p (bounded by end); returns its length, 0 when malformed.
int utf8_decode(const uint8_t *p, const uint8_t *end, uint32_t *code) {
    // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4; any other lead
    // byte gives 0.
    int length = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    if (length == 0 || end - p < length) return 0;
    *code = length == 1 ? *p : *p & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // Every continuation byte must have the form 10xxxxxx.
        if ((p[i] & 0xC0) != 0x80) return 0;
        *code = *code << 6 | (p[i] & 0x3F);
    }
    return length;
}

bool parse_psf1(const std::vector<uint8_t> &d, PsfFont *font, std::string *error) {
    // The PSF1 header is two magic bytes, the mode and the glyph height; each glyph is 8 wide with
    // one byte per row.
    const int mode = d[2], height = d[3];
    // Mode bit 0 means 512 glyphs instead of 256, and bit 1 (checked next) means a Unicode table
    // follows.
    const int count = (mode & 1) ? 512 : 256;
    if (!(mode & 2)) return *error = "no Unicode table", false;
    // Example: 256 glyphs of height 8 end at 4 + 2048 = 2052 bytes, where the Unicode table
    // starts.
    const size_t table = 4 + static_cast<size_t>(count) * height;
    if (height == 0 || d.size() < table) return *error = "truncated", false;
    font->width = 8;
    font->height = height;
    font->bytes_per_row = 1;
    font->glyphs.assign(d.begin() + 4, d.begin() + table);
    size_t p = table;
    // The table holds, for each glyph, 16-bit little-endian codes ended by 0xFFFF; reading stops
    // early when the data runs out.
    for (int g = 0; g < count && p + 1 < d.size(); ++g) {
        bool in_sequence = false;
        for (; p + 1 < d.size(); p += 2) {
            uint32_t u = d[p] | d[p + 1] << 8;
            if (u == 0xFFFF) {
                p += 2;
                break;
            }
            if (u == 0xFFFE) in_sequence = true; // combining sequences follow: not single glyphs
            // emplace keeps the first glyph listed for a code, so a later duplicate does not
            // replace it.
            if (!in_sequence) font->glyph_of_code.emplace(u, g);
        }
    }
    return true;
}

bool parse_psf2(const std::vector<uint8_t> &d, PsfFont *font, std::string *error) {
    if (d.size() < 32) return *error = "truncated", false;
    // Fixed header fields: header size, flags, glyph count, bytes per glyph, height and width.
    const uint32_t header = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]), size = le32(&d[20]);
    const uint32_t height = le32(&d[24]), width = le32(&d[28]);
    if (!(flags & 1)) return *error = "no Unicode table", false;
    // The size must equal the rows rounded up to whole bytes, e.g. width 8 and height 16 give 16;
    // together with the limits this keeps count * size at most 65536 * 512.
    if (width == 0 || width > 64 || height == 0 || height > 64 || count > 65536 ||
        size != height * ((width + 7) / 8))
        return *error = "unusual glyph size", false;
    const size_t table = header + static_cast<size_t>(count) * size;
    // A header size below 32 would overlap the fixed fields just read.
    if (header < 32 || d.size() < table) return *error = "truncated", false;
    font->width = static_cast<int>(width);
    font->height = static_cast<int>(height);
    font->bytes_per_row = static_cast<int>((width + 7) / 8);
    font->glyphs.assign(d.begin() + header, d.begin() + table);
    const uint8_t *p = d.data() + table, *end = d.data() + d.size();
    // For each glyph: UTF-8 codes, 0xFE starting the combining sequences, 0xFF ending the glyph's
    // entry.
    for (uint32_t g = 0; g < count && p < end; ++g) {
        bool in_sequence = false;
        while (p < end && *p != 0xFF) {
            if (*p == 0xFE) {
                in_sequence = true;
                ++p;
                continue;
            }
            uint32_t code;
            int n = utf8_decode(p, end, &code);
            if (n == 0) return *error = "malformed Unicode table", false;
            if (!in_sequence) font->glyph_of_code.emplace(code, static_cast<int>(g));
            p += n;
        }
        // Steps over the 0xFF that ended this glyph's entry.
        ++p;
    }
    return true;
}

} // namespace

bool parse_psf_font(const std::vector<uint8_t> &data, PsfFont *font, std::string *error) {
    *font = PsfFont();
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) return parse_psf1(data, font, error);
    if (data.size() >= 4 && le32(data.data()) == 0x864AB572u) return parse_psf2(data, font, error);
    return *error = "not a PSF font", false;
}

uint32_t alternate_code(uint32_t code) {
    return code == 0x25BA ? 0x25B6 : code == 0x25C4 ? 0x25C0 : code; // right / left pointer to triangle
}

// An exact match comes first; the alternate is tried only when it is missing.
int glyph_for_code(const PsfFont &font, uint32_t code) {
    auto it = font.glyph_of_code.find(code);
    if (it != font.glyph_of_code.end()) return it->second;
    it = font.glyph_of_code.find(alternate_code(code));
    return it != font.glyph_of_code.end() ? it->second : -1;
}

} // namespace platform::picture
