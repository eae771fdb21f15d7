// libFuzzer target for the music opener: any bytes must decode whole or be refused, never crash or hang.
#include "platform/audio/audio.h"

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

void open_and_check(const uint8_t *data, size_t size) {
    platform::audio::Sound sound;
    bool opened = platform::audio::decode_ogg_vorbis(data, size, &sound);
    if (!opened) {
        if (sound.frames != 0 || !sound.samples.empty()) std::abort(); // a refused file leaves nothing behind
        return;
    }
    if (sound.frames <= 0 || sound.channels < 1 || sound.channels > platform::audio::MAX_CHANNELS ||
        sound.samples.size() != static_cast<size_t>(sound.frames * sound.channels))
        std::abort();
    float bins[platform::audio::SPECTRUM_SIZE]; // what the demo does next with an opened file
    platform::audio::analyse_spectrum(sound, sound.frames / 2, bins);
    for (float b : bins)
        if (!(b >= 0.0f && b <= 1.0f)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    open_and_check(data, size);
    std::vector<uint8_t> bytes = resealed(data, size);
    open_and_check(bytes.data(), bytes.size());
    return 0;
}
