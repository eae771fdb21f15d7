// Ogg Vorbis decoding into memory: the container is checked page by page, then stb_vorbis decodes it.
#include "platform/audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform::audio {
namespace {

constexpr size_t PAGE_HEADER = 27; // bytes before the segment table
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

// The three Vorbis header packets (identification, comment, setup), as the pages carry them.
struct Headers {
    std::vector<uint8_t> packet[3];
    int complete = 0;
};

// True when the bytes are one complete logical stream: pages back to back from the first byte to the
// last, each with a good checksum, one serial number, consecutive sequence numbers, the first page
// marked first and only the final page marked last. `last_granule` gets the final page's position.
bool whole_ogg_stream(const uint8_t *data, size_t size, int64_t *last_granule, Headers *headers) {
    if (CrcTable[1] == 0) build_crc_table();
    size_t at = 0;
    uint32_t serial = 0, sequence = 0;
    bool ended = false;
    while (at < size) { // each pass moves on by at least one page header
        if (ended || size - at < PAGE_HEADER) return false;
        const uint8_t *page = data + at;
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return false;
        uint8_t flags = page[5];
        size_t segments = page[26];
        if (size - at - PAGE_HEADER < segments) return false;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += page[PAGE_HEADER + s];
        size_t length = PAGE_HEADER + segments + body;
        if (size - at < length) return false;
        if (page_crc(page, length) != read_le32(page + 22)) return false;
        bool first = at == 0;
        if (((flags & FLAG_FIRST) != 0) != first) return false;
        if (first)
            serial = read_le32(page + 14);
        else if (read_le32(page + 14) != serial || read_le32(page + 18) != sequence + 1)
            return false;
        sequence = read_le32(page + 18);
        ended = (flags & FLAG_LAST) != 0;
        const uint8_t *bytes = page + PAGE_HEADER + segments;
        for (size_t s = 0; s < segments && headers->complete < 3; ++s) {
            std::vector<uint8_t> &packet = headers->packet[headers->complete];
            packet.insert(packet.end(), bytes, bytes + page[PAGE_HEADER + s]);
            bytes += page[PAGE_HEADER + s];
            if (page[PAGE_HEADER + s] < 255) ++headers->complete; // a lacing value under 255 ends a packet
        }
        uint64_t granule = 0;
        for (int b = 7; b >= 0; --b) granule = granule << 8 | page[6 + b];
        *last_granule = static_cast<int64_t>(granule); // -1 (all ones) on pages where no packet ends
        at += length;
    }
    return ended;
}

// A decoded float as a 16-bit sample: clipped, and a damaged stream's NaN or infinity made safe.
int16_t to_sample(float x) {
    if (!(x > -1.0f)) return x < 0.0f ? -32768 : 0; // also NaN
    if (x >= 1.0f) return 32767;
    return static_cast<int16_t>(std::min(32767L, std::lround(x * 32768.0f)));
}

// The header packets are Vorbis's, and every length inside the comment header stays inside it: the
// decoder trusts those lengths when it allocates.
bool vorbis_headers(const Headers &headers) {
    if (headers.complete < 3) return false;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> &p = headers.packet[i];
        if (p.size() < 7 || p[0] != 2 * i + 1 || std::memcmp(p.data() + 1, "vorbis", 6) != 0) return false;
    }
    const std::vector<uint8_t> &comment = headers.packet[1];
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

bool decode_checked(const uint8_t *data, size_t size, int64_t total, Sound *sound) {
    // stb_vorbis works in memory we give it: its error paths then leak nothing, and a file cannot ask
    // for more than the largest arena. Most streams fit the first.
    std::vector<char> arena;
    stb_vorbis *vorbis = nullptr;
    for (int bytes : {1 << 19, 1 << 22, 1 << 25}) {
        arena.resize(static_cast<size_t>(bytes));
        stb_vorbis_alloc alloc = {arena.data(), bytes};
        int error = 0;
        vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, &alloc);
        if (vorbis || error != VORBIS_outofmem) break;
    }
    if (!vorbis) return false;
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    bool ok = info.channels >= 1 && info.channels <= MAX_CHANNELS && info.sample_rate >= MIN_RATE &&
              info.sample_rate <= MAX_RATE && total <= MAX_SAMPLES / info.channels;
    if (ok) {
        sound->rate = static_cast<int>(info.sample_rate);
        sound->channels = info.channels;
        constexpr int64_t MOST_PER_PACKET = 4096;         // frames one Vorbis packet can give
        const int64_t capacity = total + MOST_PER_PACKET; // the last packet is decoded whole, then trimmed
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
    int64_t total = 0;
    if (!data || size == 0 || size > MAX_FILE_BYTES) return false;
    Headers headers;
    if (!whole_ogg_stream(data, size, &total, &headers) || total <= 0 || !vorbis_headers(headers))
        return false;
    if (decode_checked(data, size, total, sound)) return true;
    *sound = Sound{};
    return false;
}

bool load_ogg_vorbis(const char *path, Sound *sound) {
    *sound = Sound{};
    if (!path) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false; // a pipe or device could block
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) { // ends at the file's end or MAX_FILE_BYTES
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > MAX_FILE_BYTES) break;
    }
    bool read_ok = !std::ferror(file);
    std::fclose(file);
    return read_ok && decode_ogg_vorbis(bytes.data(), bytes.size(), sound);
}

} // namespace platform::audio
