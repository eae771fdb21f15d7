// Vorbis header checks made before the decoder sees a file: identification fields, and the whole setup
// header (codebooks, floors, residues, mappings, modes) walked bit by bit with every size bounded.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {
namespace {

// Reads the packet's bits least significant first, as Vorbis packs them. Reading past the end sets
// `over` and gives zeros, so a caller checks once after a group of reads.
struct BitReader {
    const uint8_t *data;
    uint64_t bits; // packet size in bits
    uint64_t at = 0;
    bool over = false;

    BitReader(const uint8_t *packet, size_t size) : data(packet), bits(uint64_t(size) * 8) {}
    uint32_t read(int count) { // count 0..32
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (at >= bits) {
                over = true;
                return 0;
            }
            value |= uint32_t((data[at >> 3] >> (at & 7)) & 1) << i;
        }
        return value;
    }
    uint64_t left() const { return at < bits ? bits - at : 0; }
    bool skip(uint64_t count) { // false, and nothing moved, when fewer bits are left
        if (count > left()) return over = true, false;
        at += count;
        return true;
    }
};

uint32_t read_le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int ilog(uint32_t x) { // bits needed for x: ilog(0) = 0, ilog(1) = 1, ilog(7) = 3
    int n = 0;
    for (; x; x >>= 1) ++n;
    return n;
}

// x^n in 64 bits, saturated just above `cap`.
uint64_t power_capped(uint64_t x, uint32_t n, uint64_t cap) {
    uint64_t p = 1;
    for (uint32_t i = 0; i < n; ++i) {
        if (p > cap / x) return cap + 1;
        p *= x;
    }
    return p;
}

struct Codebook {
    uint32_t entries, dimensions;
    int lookup; // 0 none, 1 lattice, 2 tessellated
};

bool read_codebook(BitReader &bits, Codebook *book, SetupFigures *figures) {
    if (bits.read(24) != 0x564342) return false; // "BCV"
    book->dimensions = bits.read(16);
    book->entries = bits.read(24);
    if (bits.over || book->dimensions == 0 || book->entries == 0) return false;
    const uint64_t values = uint64_t(book->entries) * book->dimensions;
    if (book->entries > MAX_BOOK_ENTRIES || values > MAX_BOOK_VALUES) return false;
    figures->most_entries = std::max<uint64_t>(figures->most_entries, book->entries);
    figures->most_book_values = std::max(figures->most_book_values, values);
    figures->total_entries += book->entries;
    figures->total_book_values += values;
    if (figures->total_entries > MAX_TOTAL_ENTRIES || figures->total_book_values > MAX_TOTAL_VALUES)
        return false;

    // The codeword lengths must describe a prefix code: each length-n word takes 2^-n of the code
    // space (counted in units of 2^-32), and together they cannot take more than all of it.
    int longest = 0;
    uint64_t space = 0;
    if (bits.read(1)) { // ordered: runs of entries with lengths 1, 2, 3... from a start length
        uint32_t entry = 0;
        int length = static_cast<int>(bits.read(5)) + 1;
        while (entry < book->entries) { // each pass uses at least one bit or ends the book
            uint32_t run = bits.read(ilog(book->entries - entry));
            if (bits.over || run > book->entries - entry) return false;
            if (run > 0) {
                if (length > MAX_CODEWORD_BITS) return false;
                longest = length;
                space += uint64_t(run) << (32 - length);
            }
            entry += run;
            if (++length > MAX_CODEWORD_BITS + 1 && entry < book->entries) return false;
        }
    } else {
        const bool sparse = bits.read(1) != 0;
        if (book->entries > bits.left()) return false; // every entry takes at least one bit
        for (uint32_t e = 0; e < book->entries; ++e) {
            if (sparse && !bits.read(1)) continue;
            const int length = static_cast<int>(bits.read(5)) + 1;
            if (length > MAX_CODEWORD_BITS) return false;
            longest = std::max(longest, length);
            space += uint64_t(1) << (32 - length);
        }
    }
    if (bits.over || space > (uint64_t(1) << 32)) return false;
    figures->longest_codeword = std::max(figures->longest_codeword, longest);

    book->lookup = static_cast<int>(bits.read(4));
    if (book->lookup > 2) return false;
    if (book->lookup == 0) return !bits.over;
    bits.read(32); // minimum value
    bits.read(32); // delta
    const uint32_t value_bits = bits.read(4) + 1;
    bits.read(1); // sequence flag
    uint64_t lookup_values = values;
    if (book->lookup == 1) {
        // The lattice side r is the largest with r^dimensions <= entries. The decoder computes
        // (r + 1)^dimensions as an int, so that must fit one too.
        uint64_t r = 1;
        while (power_capped(r + 1, book->dimensions, book->entries) <= book->entries) ++r;
        if (power_capped(r + 1, book->dimensions, INT32_MAX) > INT32_MAX) return false;
        lookup_values = r;
    }
    if (bits.over || !bits.skip(lookup_values * value_bits)) return false; // 64-bit product, no wrap
    return true;
}

bool read_floor(BitReader &bits, int books) {
    if (bits.read(16) != 1) return false; // floor 0 is not decoded: refused
    const uint32_t partitions = bits.read(5);
    uint32_t partition_class[31];
    int classes = 0;
    for (uint32_t p = 0; p < partitions; ++p) {
        partition_class[p] = bits.read(4);
        classes = std::max(classes, static_cast<int>(partition_class[p]) + 1);
    }
    uint32_t class_dimensions[16];
    for (int c = 0; c < classes; ++c) {
        class_dimensions[c] = bits.read(3) + 1;
        const uint32_t subclasses = bits.read(2);
        if (subclasses && bits.read(8) >= static_cast<uint32_t>(books)) return false; // master book
        for (uint32_t s = 0; s < (1u << subclasses); ++s) {
            int sub = static_cast<int>(bits.read(8)) - 1; // -1: no book
            if (sub >= books) return false;
        }
    }
    bits.read(2); // multiplier
    const uint32_t range_bits = bits.read(4);
    uint32_t x[2 + 31 * 8] = {0, 1u << range_bits};
    int posts = 2;
    for (uint32_t p = 0; p < partitions; ++p)
        for (uint32_t d = 0; d < class_dimensions[partition_class[p]]; ++d)
            x[posts++] = bits.read(range_bits);
    if (bits.over || posts > MAX_FLOOR_POSTS) return false;
    std::sort(x, x + posts);
    if (std::adjacent_find(x, x + posts) != x + posts) return false; // every post at its own place
    return true;
}

bool read_residue(BitReader &bits, int books, const Codebook *book) {
    if (bits.read(16) > 2) return false;
    const uint32_t begin = bits.read(24), end = bits.read(24);
    bits.read(24); // partition size - 1
    const uint32_t classifications = bits.read(6) + 1;
    const uint32_t class_book = bits.read(8);
    if (bits.over || end < begin || class_book >= static_cast<uint32_t>(books)) return false;
    // The class book's entries must be able to name every class of each partition it codes.
    if (power_capped(classifications, book[class_book].dimensions, book[class_book].entries) >
        book[class_book].entries)
        return false;
    uint32_t cascade[64];
    for (uint32_t c = 0; c < classifications; ++c) {
        uint32_t low = bits.read(3);
        cascade[c] = (bits.read(1) ? bits.read(5) << 3 : 0) | low;
    }
    for (uint32_t c = 0; c < classifications; ++c)
        for (int pass = 0; pass < 8; ++pass) {
            if (!(cascade[c] & (1u << pass))) continue;
            uint32_t b = bits.read(8);
            if (b >= static_cast<uint32_t>(books) || book[b].lookup == 0)
                return false; // values need a lookup
        }
    return !bits.over;
}

bool read_mapping(BitReader &bits, int channels, int floors, int residues) {
    if (bits.read(16) != 0) return false;
    const uint32_t submaps = bits.read(1) ? bits.read(4) + 1 : 1;
    if (bits.read(1)) {
        const uint32_t steps = bits.read(8) + 1;
        if (steps > static_cast<uint32_t>(channels)) return false;
        const int width = ilog(static_cast<uint32_t>(channels - 1));
        for (uint32_t s = 0; s < steps; ++s) {
            uint32_t magnitude = bits.read(width), angle = bits.read(width);
            if (magnitude >= static_cast<uint32_t>(channels) || angle >= static_cast<uint32_t>(channels) ||
                magnitude == angle)
                return false;
        }
    }
    if (bits.read(2) != 0) return false; // reserved
    if (submaps > 1)
        for (int c = 0; c < channels; ++c)
            if (bits.read(4) >= submaps) return false;
    for (uint32_t s = 0; s < submaps; ++s) {
        bits.read(8); // unused time slot
        if (bits.read(8) >= static_cast<uint32_t>(floors) || bits.read(8) >= static_cast<uint32_t>(residues))
            return false;
    }
    return !bits.over;
}

} // namespace

bool check_identification(const uint8_t *packet, size_t size, int *channels, int *rate) {
    // type, "vorbis", version, channels, rate, three bitrates, block sizes, framing bit: 30 bytes
    if (size < 30 || packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
    const uint32_t version = read_le32(packet + 7);
    *channels = packet[11];
    *rate = static_cast<int>(std::min<uint32_t>(read_le32(packet + 12), INT32_MAX));
    const int short_block = packet[28] & 15, long_block = packet[28] >> 4;
    return version == 0 && *channels >= 1 && *channels <= MAX_CHANNELS && *rate >= MIN_RATE &&
           *rate <= MAX_RATE && short_block >= 6 && long_block <= 13 && short_block <= long_block &&
           (packet[29] & 1) == 1;
}

bool check_setup(const uint8_t *packet, size_t size, int channels, SetupFigures *figures) {
    *figures = SetupFigures{};
    if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
    BitReader bits(packet + 7, size - 7);
    const int books = static_cast<int>(bits.read(8)) + 1;
    Codebook book[256];
    for (int b = 0; b < books; ++b)
        if (!read_codebook(bits, &book[b], figures)) return false;
    const uint32_t times = bits.read(6) + 1;
    for (uint32_t t = 0; t < times; ++t)
        if (bits.read(16) != 0) return false;
    const int floors = static_cast<int>(bits.read(6)) + 1;
    for (int f = 0; f < floors; ++f)
        if (!read_floor(bits, books)) return false;
    const int residues = static_cast<int>(bits.read(6)) + 1;
    for (int r = 0; r < residues; ++r)
        if (!read_residue(bits, books, book)) return false;
    const int mappings = static_cast<int>(bits.read(6)) + 1;
    for (int m = 0; m < mappings; ++m)
        if (!read_mapping(bits, channels, floors, residues)) return false;
    figures->modes = static_cast<int>(bits.read(6)) + 1;
    for (int m = 0; m < figures->modes; ++m) {
        bits.read(1); // block flag
        if (bits.read(16) != 0 || bits.read(16) != 0 || bits.read(8) >= static_cast<uint32_t>(mappings))
            return false;
    }
    return bits.read(1) == 1 && !bits.over; // framing bit
}

bool check_audio_packet(const uint8_t *packet, size_t size, int modes) {
    if (size == 0) return true; // an empty packet is skipped by the decoder
    BitReader bits(packet, size);
    if (bits.read(1) != 0) return false; // audio packets are type 0
    return bits.read(ilog(static_cast<uint32_t>(modes - 1))) < static_cast<uint32_t>(modes) && !bits.over;
}

} // namespace platform::audio
