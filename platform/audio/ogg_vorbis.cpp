// Ogg Vorbis decoding into memory: the container is checked page by page, then stb_vorbis decodes it.
#include "platform/audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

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

// True when the bytes are one complete logical stream: pages back to back from the first byte to the
// last, each with a good checksum, one serial number, consecutive sequence numbers, the first page
// marked first and only the final page marked last. `last_granule` gets the final page's position.
bool whole_ogg_stream(const uint8_t *data, size_t size, int64_t *last_granule) {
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
        uint64_t granule = 0;
        for (int b = 7; b >= 0; --b) granule = granule << 8 | page[6 + b];
        *last_granule = static_cast<int64_t>(granule); // -1 (all ones) on pages where no packet ends
        at += length;
    }
    return ended;
}

bool decode_checked(const uint8_t *data, size_t size, int64_t total, Sound *sound) {
    int error = 0;
    stb_vorbis *vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (!vorbis) return false;
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    bool ok = info.channels >= 1 && info.channels <= MAX_CHANNELS && info.sample_rate >= MIN_RATE &&
              info.sample_rate <= MAX_RATE && total <= MAX_SAMPLES / info.channels;
    if (ok) {
        sound->rate = static_cast<int>(info.sample_rate);
        sound->channels = info.channels;
        int64_t capacity = total + 4096; // the last packet is decoded whole before trimming
        sound->samples.resize(static_cast<size_t>(capacity * info.channels));
        int64_t frames = 0;
        // A packet takes at least one byte of the input, so `size` calls are enough for any stream.
        for (size_t calls = 0; calls <= size; ++calls) {
            int room = static_cast<int>(capacity - frames) * info.channels;
            if (room > 4096 * info.channels) room = 4096 * info.channels;
            int n = stb_vorbis_get_frame_short_interleaved(
                vorbis, info.channels, sound->samples.data() + frames * info.channels, room);
            if (n <= 0) break;
            frames += n;
            if (frames >= capacity) break;
        }
        int status = stb_vorbis_get_error(vorbis);
        // The decoder must reach the length the last page announces, no more and no less.
        ok = frames == total && (status == VORBIS__no_error || status == VORBIS_unexpected_eof);
        sound->frames = frames;
        sound->samples.resize(static_cast<size_t>(frames * info.channels));
        sound->samples.shrink_to_fit();
    }
    stb_vorbis_close(vorbis);
    return ok;
}

} // namespace

bool decode_ogg_vorbis(const uint8_t *data, size_t size, Sound *sound) {
    *sound = Sound{};
    int64_t total = 0;
    if (!data || size == 0 || size > MAX_FILE_BYTES) return false;
    if (!whole_ogg_stream(data, size, &total) || total <= 0) return false;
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
