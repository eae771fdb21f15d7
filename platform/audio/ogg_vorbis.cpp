// Ogg Vorbis decoding into memory: the container and headers are checked, then stb_vorbis decodes it.
#include "platform/audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HOVETRA_DECODER_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOVETRA_DECODER_ON_HEAP 1
#endif
#endif

namespace platform::audio {
namespace {

constexpr size_t PAGE_HEADER = 27; // bytes before the segment table
constexpr uint8_t FLAG_CONTINUED = 1;
constexpr uint8_t FLAG_FIRST = 2;
constexpr uint8_t FLAG_LAST = 4;

uint32_t CrcTable[256];

void build_crc_table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
        CrcTable[i] = r;
    }
}

uint32_t read_le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Page checksum with its own crc field taken as zero.
uint32_t page_crc(const uint8_t *page, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ CrcTable[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

// What the container walk learns: the three header packets, and the stream's shape.
struct Layout {
    std::vector<uint8_t> header[3]; // identification, comment, setup
    int headers = 0;                // complete header packets
    int channels = 0, rate = 0;
    SetupFigures setup;
    int64_t audio_packets = 0;
    int64_t last_granule = 0; // the final page's position: the stream's length in frames
};

// Every length inside the comment header stays inside it: the decoder trusts those lengths when it
// allocates.
bool comment_header(const std::vector<uint8_t> &comment) {
    if (comment.size() < 7 || comment[0] != 3 || std::memcmp(comment.data() + 1, "vorbis", 6) != 0)
        return false;
    size_t at = 7;
    auto take_length = [&](size_t *length) {
        if (comment.size() - at < 4) return false;
        *length = read_le32(comment.data() + at);
        at += 4;
        return true;
    };
    size_t length = 0, count = 0;
    if (!take_length(&length) || comment.size() - at < length) return false; // vendor string
    at += length;
    if (!take_length(&count) || count > (comment.size() - at) / 4) return false;
    for (size_t c = 0; c < count; ++c) { // each pass moves on by at least four bytes
        if (!take_length(&length) || comment.size() - at < length) return false;
        at += length;
    }
    return true;
}

// Called when header packet `index` is complete; the setup header needs the identification's channels.
bool header_ok(Layout *layout, int index) {
    const std::vector<uint8_t> &p = layout->header[index];
    if (index == 0) return check_identification(p.data(), p.size(), &layout->channels, &layout->rate);
    if (index == 1) return comment_header(p);
    return check_setup(p.data(), p.size(), layout->channels, &layout->setup);
}

// True when the bytes are one complete logical Vorbis stream: pages back to back from the first byte
// to the last, each with a good checksum, one serial number, consecutive sequence numbers, continuation
// flags that match the packets, the first page marked first and only the final page marked last; good
// headers; and every audio packet's first bits right for the setup.
bool walk_stream(const uint8_t *data, size_t size, Layout *layout) {
    if (CrcTable[1] == 0) build_crc_table();
    size_t at = 0;
    uint32_t serial = 0, sequence = 0;
    bool ended = false;
    bool in_packet = false; // the last segment seen was 255 bytes: the packet goes on
    while (at < size) {     // each pass moves on by at least one page header
        if (ended || size - at < PAGE_HEADER) return false;
        const uint8_t *page = data + at;
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return false;
        const uint8_t flags = page[5];
        const size_t segments = page[26];
        if (size - at - PAGE_HEADER < segments) return false;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += page[PAGE_HEADER + s];
        const size_t length = PAGE_HEADER + segments + body;
        if (size - at < length) return false;
        if (page_crc(page, length) != read_le32(page + 22)) return false;
        const bool first = at == 0;
        if (((flags & FLAG_FIRST) != 0) != first) return false;
        if (first)
            serial = read_le32(page + 14);
        else if (read_le32(page + 14) != serial || read_le32(page + 18) != sequence + 1)
            return false;
        if (((flags & FLAG_CONTINUED) != 0) != in_packet) return false;
        sequence = read_le32(page + 18);
        ended = (flags & FLAG_LAST) != 0;
        const uint8_t *bytes = page + PAGE_HEADER + segments;
        for (size_t s = 0; s < segments; ++s) {
            const size_t lace = page[PAGE_HEADER + s];
            if (layout->headers < 3) {
                std::vector<uint8_t> &packet = layout->header[layout->headers];
                packet.insert(packet.end(), bytes, bytes + lace);
                if (lace < 255 && !header_ok(layout, layout->headers++)) return false;
            } else if (!in_packet) { // the first segment of an audio packet holds its first bits
                if (!check_audio_packet(bytes, lace, layout->setup.modes)) return false;
                ++layout->audio_packets;
            }
            in_packet = lace == 255; // a lacing value under 255 ends a packet
            bytes += lace;
        }
        uint64_t granule = 0;
        for (int b = 7; b >= 0; --b) granule = granule << 8 | page[6 + b];
        layout->last_granule = static_cast<int64_t>(granule); // -1 (all ones) on pages where no packet ends
        at += length;
    }
    // A stream cannot hold more frames than its packets can give.
    return ended && !in_packet && layout->headers == 3 && layout->last_granule > 0 &&
           layout->last_granule <= layout->audio_packets * MOST_FRAMES_PER_PACKET;
}

// A decoded float as a 16-bit sample: clipped, and a damaged stream's NaN or infinity made safe.
int16_t to_sample(float x) {
    if (!(x > -1.0f)) return x < 0.0f ? -32768 : 0; // also NaN
    if (x >= 1.0f) return 32767;
    return static_cast<int16_t>(std::min(32767L, std::lround(x * 32768.0f)));
}

bool decode_checked(const uint8_t *data, size_t size, const Layout &layout, Sound *sound) {
    // Sanitizer builds leave stb_vorbis's tables on the heap, one block each, so that AddressSanitizer
    // sees a read past any of them. Other builds give it an arena: its error paths then leak nothing,
    // and a file cannot ask for more than the largest one. Most streams fit the first.
    stb_vorbis *vorbis = nullptr;
    int error = 0;
#ifdef HOVETRA_DECODER_ON_HEAP
    vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
#else
    std::unique_ptr<char[]> arena;
    for (int bytes : {1 << 19, 1 << 22, 1 << 25}) {
        arena.reset(new (std::nothrow) char[static_cast<size_t>(bytes)]); // untouched pages cost nothing
        if (!arena) return false;
        stb_vorbis_alloc alloc = {arena.get(), bytes};
        vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, &alloc);
        if (vorbis || error != VORBIS_outofmem) break;
    }
#endif
    if (!vorbis) return false;
    const int64_t total = layout.last_granule;
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    bool ok = info.channels == layout.channels && static_cast<int>(info.sample_rate) == layout.rate &&
              total <= MAX_SAMPLES / info.channels;
    if (ok) {
        sound->rate = static_cast<int>(info.sample_rate);
        sound->channels = info.channels;
        const int64_t capacity =
            total + MOST_FRAMES_PER_PACKET; // the last packet is decoded whole, then trimmed
        // Reserved, not touched: a file that claims more than it holds costs only address space, and
        // the samples are never copied to a bigger buffer.
        sound->samples.reserve(static_cast<size_t>(capacity * info.channels));
        int64_t frames = 0;
        // A packet takes at least one byte of the input, so `size` calls are enough for any stream.
        for (size_t calls = 0; calls <= size && frames < capacity; ++calls) {
            float **output = nullptr;
            int n = stb_vorbis_get_frame_float(vorbis, nullptr, &output);
            if (n <= 0) break;
            n = static_cast<int>(std::min<int64_t>(n, capacity - frames));
            sound->samples.resize(static_cast<size_t>((frames + n) * info.channels));
            int16_t *out = sound->samples.data() + frames * info.channels;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < info.channels; ++c) *out++ = to_sample(output[c][i]);
            frames += n;
        }
        int status = stb_vorbis_get_error(vorbis);
        // The decoder must reach the length the last page announces, no more and no less.
        ok = frames == total && (status == VORBIS__no_error || status == VORBIS_unexpected_eof);
        sound->frames = frames;
    }
    stb_vorbis_close(vorbis);
    return ok;
}

} // namespace

bool decode_ogg_vorbis(const uint8_t *data, size_t size, Sound *sound) {
    *sound = Sound{};
    if (!data || size == 0 || size > MAX_FILE_BYTES) return false;
    Layout layout;
    if (!walk_stream(data, size, &layout)) return false;
    if (decode_checked(data, size, layout, sound)) return true;
    *sound = Sound{};
    return false;
}

bool load_ogg_vorbis(const char *path, Sound *sound) {
    *sound = Sound{};
    if (!path) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false; // a pipe or device could block
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > MAX_FILE_BYTES) return false; // refused before reading
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bool whole = got == bytes.size() && std::fgetc(file) == EOF && !std::ferror(file); // not grown meanwhile
    std::fclose(file);
    return whole && decode_ogg_vorbis(bytes.data(), bytes.size(), sound);
}

} // namespace platform::audio
