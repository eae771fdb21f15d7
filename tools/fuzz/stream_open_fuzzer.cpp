// libFuzzer target for the music opener: any bytes must open and decode, or be refused, never crash or hang.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Gives every whole page in the input a correct checksum. Random changes almost always break one,
// and the opener then stops at the container; resealed, the changes reach the Vorbis decoder.
std::vector<uint8_t> resealed(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    size_t at = 0;
    while (at + 27 <= size) {
        size_t segments = bytes[at + 26], length = 27 + segments;
        if (at + length > size) break;
        for (size_t s = 0; s < segments; ++s) length += bytes[at + 27 + s];
        if (at + length > size) break;
        for (int i = 22; i < 26; ++i) bytes[at + i] = 0;
        uint32_t crc = 0;
        for (size_t i = 0; i < length; ++i) {
            crc ^= static_cast<uint32_t>(bytes[at + i]) << 24;
            for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += length;
    }
    return bytes;
}

int16_t Piece[platform::audio::MOST_FRAMES_PER_PACKET * platform::audio::MAX_CHANNELS];

// Opens the bytes as the demo does, then decodes them to the end and analyses as the demo would.
void open_and_check(const uint8_t *data, size_t size) {
    using namespace platform::audio;
    platform::Stream *stream = open_stream_memory(data, size);
    if (!stream) return;
    if (stream->frames <= 0 || stream->channels < 1 || stream->channels > MAX_CHANNELS ||
        stream->decoded <= 0)
        std::abort();
    // The first 32768 frames (eight of the longest packets): every kind of packet a small input holds, at a
    // rate that lets a run reach millions of inputs.
    constexpr int64_t DECODED_FRAMES = 8 * MOST_FRAMES_PER_PACKET;
    for (int64_t at = 0;
         at < std::min(stream->frames, DECODED_FRAMES) && !(stream->ended && at >= stream->decoded);
         at += MOST_FRAMES_PER_PACKET)
        read_frames(stream, at, MOST_FRAMES_PER_PACKET, Piece);
    float bins[SPECTRUM_SIZE];
    read_frames(stream, stream->decoded / 2 - FFT_SIZE, FFT_SIZE, Piece); // behind the ring: decodes again
    analyse_frames(Piece, stream->channels, bins);
    for (float b : bins)
        if (!(b >= 0.0f && b <= 1.0f)) std::abort();
    release_stream(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    open_and_check(data, size);
    std::vector<uint8_t> bytes = resealed(data, size);
    if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), data)) // already sealed: done
        open_and_check(bytes.data(), bytes.size());
    return 0;
}
