// Ogg Vorbis streams: the container and headers checked at open, then stb_vorbis decoding front to back
// into a ring of recent frames, on demand.
#include "platform/audio/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// A decoded float as a 16-bit sample, rounded half away from zero: clipped, and a damaged stream's NaN
// or infinity made safe. The scaled value has at most 24 significant bits under 2^15, so adding the half
// in double is exact and truncating the sum rounds as lround would, without the library call.
int16_t to_sample(float x) {
    if (!(x > -1.0f)) return x < 0.0f ? -32768 : 0; // also NaN
    if (x >= 1.0f) return 32767;
    const float scaled = x * 32768.0f; // inside (-32768, 32768)
    const int rounded = static_cast<int>(static_cast<double>(scaled) + (scaled < 0.0f ? -0.5 : 0.5));
    return static_cast<int16_t>(rounded < 32767 ? rounded : 32767);
}

// Starts stb_vorbis on the stream's bytes. Sanitizer builds leave its tables on the heap, one block
// each, so that AddressSanitizer sees a read past any of them. Other builds give it an arena: its error
// paths then leak nothing, and a file cannot ask for more than the largest one. Most streams fit the
// first.
bool start_decoder(Stream *s) {
    const int size = static_cast<int>(s->file.size()); // at most MAX_FILE_BYTES, under 64 MiB
    int error = 0;
#ifdef HOVETRA_DECODER_ON_HEAP
    s->decoder = stb_vorbis_open_memory(s->file.data(), size, &error, nullptr);
#else
    for (int bytes : {1 << 19, 1 << 22, 1 << 25}) {
        if (s->arena_bytes < bytes) {
            s->arena.reset(
                new (std::nothrow) char[static_cast<size_t>(bytes)]); // untouched pages cost nothing
            s->arena_bytes = s->arena ? bytes : 0;
            if (!s->arena) return false;
        }
        stb_vorbis_alloc alloc = {s->arena.get(), s->arena_bytes};
        s->decoder = stb_vorbis_open_memory(s->file.data(), size, &error, &alloc);
        if (s->decoder || error != VORBIS_outofmem) break;
    }
#endif
    if (!s->decoder) return false;
    stb_vorbis_info info = stb_vorbis_get_info(s->decoder);
    s->decoded = 0;
    s->ended = false;
    return info.channels == s->channels && static_cast<int>(info.sample_rate) == s->rate;
}

void stop_decoder(Stream *s) {
    if (s->decoder) stb_vorbis_close(s->decoder);
    s->decoder = nullptr;
}

#if defined(__SSE2__)
// Four decoded floats as 32-bit integers in sample range, lane for lane what to_sample gives.
__m128i to_samples4(const float *in) {
    __m128 y = _mm_mul_ps(_mm_loadu_ps(in), _mm_set1_ps(32768.0f));
    y = _mm_and_ps(y, _mm_cmpord_ps(y, y)); // NaN to 0
    y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    const __m128d sign = _mm_set1_pd(-0.0), half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
    const __m128d low = _mm_cvtps_pd(y), high = _mm_cvtps_pd(_mm_movehl_ps(y, y));
    const __m128d low_half = _mm_xor_pd(half, _mm_and_pd(_mm_cmplt_pd(low, zero), sign));
    const __m128d high_half = _mm_xor_pd(half, _mm_and_pd(_mm_cmplt_pd(high, zero), sign));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(low, low_half)),
                              _mm_cvttpd_epi32(_mm_add_pd(high, high_half)));
}
#endif

// Converts `count` decoded frames into the ring after the newest, in runs that do not wrap.
void store_frames(Stream *s, float *const *output, int count) {
    const int channels = s->channels;
    int at = static_cast<int>(s->decoded % s->ring_frames);
    for (int done = 0; done < count;) {
        const int run = std::min(count - done, s->ring_frames - at);
        int16_t *out = s->ring + static_cast<size_t>(at) * channels;
        int first = 0; // frames done four at a time
#if defined(__SSE2__)
        if (channels == 2) { // the soundtrack's shape: four frames, left and right interleaved, per store
            const float *left = output[0] + done, *right = output[1] + done;
            for (; first + 4 <= run; first += 4) {
                const __m128i l = to_samples4(left + first), r = to_samples4(right + first);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * first),
                                 _mm_unpacklo_epi16(_mm_packs_epi32(l, l), _mm_packs_epi32(r, r)));
            }
        }
#endif
        for (int c = 0; c < channels; ++c) {
            const float *in = output[c] + done;
            for (int i = first; i < run; ++i) out[i * channels + c] = to_sample(in[i]);
        }
        done += run;
        at = 0;
    }
}

// Decodes packets until frame `until` is in the ring or the decoder has nothing more.
void decode_until(Stream *s, int64_t until) {
    until = std::min(until, s->frames);
    while (!s->ended && s->decoded < until) { // each call takes at least one packet of the input
        float **output = nullptr;
        int n = stb_vorbis_get_frame_float(s->decoder, nullptr, &output);
        if (n <= 0 || n > MOST_FRAMES_PER_PACKET) {
            s->ended = true;
            break;
        }
        n = static_cast<int>(
            std::min<int64_t>(n, s->frames - s->decoded)); // the last page trims the last packet
        store_frames(s, output, n);
        s->decoded += n;
        if (s->decoded >= s->frames) s->ended = true;
    }
}

// Copies frames [first, first + count), count <= MOST_FRAMES_PER_PACKET, of a decoded stream.
void read_decoded(Stream *s, int64_t first, int count, int16_t *out) {
    const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(s->channels);
    std::memset(out, 0, frame_bytes * static_cast<size_t>(count));
    const int64_t from = std::max<int64_t>(first, 0), to = std::min(first + count, s->frames);
    if (from >= to) return;
    if (from < s->decoded - s->ring_frames) { // gone from the ring: decode again from the start
        stop_decoder(s);
        s->decoded = 0;
        s->ended = !start_decoder(s);
    }
    decode_until(s, to);
    const int64_t end = std::min(to, s->decoded);
    for (int64_t f = from; f < end;) { // at most two runs: the ring may wrap once inside the piece
        const int64_t at = f % s->ring_frames;
        const int64_t run = std::min(end - f, s->ring_frames - at);
        std::memcpy(out + (f - first) * s->channels, s->ring + at * s->channels,
                    frame_bytes * static_cast<size_t>(run));
        f += run;
    }
}

char OpenFailure[128]; // why the last open_stream gave null; empty after one that worked

Stream *refuse(const char *reason) {
    std::snprintf(OpenFailure, sizeof OpenFailure, "%s", reason);
    return nullptr;
}

Stream *open_bytes(std::vector<uint8_t> &&bytes) {
    if (bytes.empty() || bytes.size() > MAX_FILE_BYTES) return nullptr;
    Layout layout;
    if (!walk_stream(bytes.data(), bytes.size(), &layout)) return nullptr;
    Stream *s = new (std::nothrow) Stream;
    if (!s) return nullptr;
    s->file = std::move(bytes);
    s->rate = layout.rate;
    s->channels = layout.channels;
    s->frames = layout.last_granule;
    s->ring_frames = RING_SAMPLES / s->channels;
    if (start_decoder(s)) {
        decode_until(s, 1); // the first packets must decode
        if (s->decoded > 0) return s;
    }
    stop_decoder(s);
    delete s;
    return nullptr;
}

} // namespace

Stream *open_stream_memory(const uint8_t *data, size_t size) {
    if (!data || size == 0 || size > MAX_FILE_BYTES) return nullptr;
    return open_bytes(std::vector<uint8_t>(data, data + size));
}

Stream *open_stream(const char *path) {
    OpenFailure[0] = 0;
    if (!path) return refuse("no file named");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return refuse(error.message().c_str());
    if (status.type() != std::filesystem::file_type::regular)
        return refuse("not a regular file"); // may block
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return refuse(error.message().c_str());
    if (size == 0) return refuse("empty");
    if (size > MAX_FILE_BYTES) return refuse("64 MiB or larger"); // refused before reading
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return refuse(std::strerror(errno));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bool whole = got == bytes.size() && std::fgetc(file) == EOF && !std::ferror(file); // not grown meanwhile
    const int read_error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (read_error) return refuse(std::strerror(read_error));
    if (!whole) return refuse("changed while it was read");
    Stream *stream = open_bytes(std::move(bytes));
    return stream ? stream : refuse("not an Ogg Vorbis stream it can play");
}

const char *open_failure() {
    return OpenFailure;
}

Stream *open_sound_stream(const Sound &sound) {
    if (sound.channels < 1 || sound.channels > MAX_CHANNELS || sound.rate < MIN_RATE ||
        sound.rate > MAX_RATE || sound.samples.size() != static_cast<size_t>(sound.frames * sound.channels))
        return nullptr;
    Stream *s = new (std::nothrow) Stream;
    if (!s) return nullptr;
    s->rate = sound.rate;
    s->channels = sound.channels;
    s->frames = sound.frames;
    s->sound = sound;
    return s;
}

void read_frames(Stream *s, int64_t first, int count, int16_t *out) {
    std::lock_guard<std::mutex> hold(s->lock);
    const size_t channels = static_cast<size_t>(s->channels);
    if (s->file.empty()) { // a decoded sound
        for (int i = 0; i < count; ++i) {
            int64_t f = first + i;
            if (f >= 0 && f < s->frames)
                std::memcpy(out + i * channels, s->sound.samples.data() + f * s->channels, 2 * channels);
            else
                std::memset(out + i * channels, 0, 2 * channels);
        }
        return;
    }
    for (int done = 0; done < count;) { // in pieces no larger than a packet, so the ring always holds one
        int piece = std::min(count - done, MOST_FRAMES_PER_PACKET);
        read_decoded(s, first + done, piece, out + done * channels);
        done += piece;
    }
}

void release_stream(Stream *s) {
    stop_decoder(s);
    delete s;
}

bool decode_stream(Stream *s, Sound *sound) {
    *sound = Sound{};
    sound->rate = s->rate;
    sound->channels = s->channels;
    std::vector<int16_t> piece(static_cast<size_t>(MOST_FRAMES_PER_PACKET * s->channels));
    for (int64_t at = 0; at < s->frames && !(s->ended && at >= s->decoded); at += MOST_FRAMES_PER_PACKET) {
        int n = static_cast<int>(std::min<int64_t>(MOST_FRAMES_PER_PACKET, s->frames - at));
        read_frames(s, at, n, piece.data());
        sound->samples.insert(sound->samples.end(), piece.begin(), piece.begin() + n * s->channels);
    }
    if (s->decoded == s->frames) { // the decoder reached the announced length
        sound->frames = s->frames;
        return true;
    }
    *sound = Sound{};
    return false;
}

bool decode_ogg_vorbis(const uint8_t *data, size_t size, Sound *sound) {
    *sound = Sound{};
    Stream *s = open_stream_memory(data, size);
    if (!s) return false;
    const bool whole = decode_stream(s, sound);
    release_stream(s);
    return whole;
}

bool load_ogg_vorbis(const char *path, Sound *sound) {
    *sound = Sound{};
    Stream *s = open_stream(path);
    if (!s) return false;
    std::vector<uint8_t> bytes = std::move(s->file);
    release_stream(s);
    return decode_ogg_vorbis(bytes.data(), bytes.size(), sound);
}

} // namespace platform::audio
