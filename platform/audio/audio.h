// Device-independent audio: Ogg Vorbis decoding, spectrum analysis and the state of the playing stream.
// Every backend's FSOUND_* calls are built on these; the backend only brings the sound device.
#pragma once
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

constexpr int FFT_SIZE = 1024;     // frames analysed, ending at the play position
constexpr int SPECTRUM_SIZE = 512; // bins handed out; bin k is centred on k * rate / FFT_SIZE Hz
constexpr int MAX_CHANNELS = 16;
constexpr int MIN_RATE = 1000; // frames per second accepted from a file
constexpr int MAX_RATE = 384000;
constexpr int64_t MAX_SAMPLES = int64_t(1) << 26;   // frames x channels kept in memory (128 MiB)
constexpr size_t MAX_FILE_BYTES = size_t(64) << 20; // larger music files are refused before reading
constexpr int MOST_FRAMES_PER_PACKET = 4096;        // half the largest Vorbis block (8192)

// What a setup header may ask of the decoder. libvorbis's encoder at every quality, rate and channel
// count stays far inside these (see tests/audio/setup_check_test.cpp); they bound the decoder's tables to
// a few megabytes and keep its int arithmetic from wrapping.
constexpr uint32_t MAX_BOOK_ENTRIES = 1u << 17;  // entries of one codebook
constexpr uint64_t MAX_BOOK_VALUES = 1u << 20;   // entries x dimensions of one codebook
constexpr uint64_t MAX_TOTAL_ENTRIES = 1u << 20; // over all codebooks
constexpr uint64_t MAX_TOTAL_VALUES = 1u << 22;  // entries x dimensions over all codebooks
constexpr int MAX_CODEWORD_BITS = 30;            // the decoder shifts 1 by a codeword's length
constexpr int MAX_FLOOR_POSTS = 65;              // as libvorbis: 63 posts plus the two ends

// A whole decoded sound.
struct Sound {
    int rate = 0;                 // frames per second
    int channels = 0;             // 1..MAX_CHANNELS
    int64_t frames = 0;           // length in frames
    std::vector<int16_t> samples; // frames x channels, interleaved
};

// Header checks made before the decoder sees a stream. check_identification reads the channel count
// and rate and refuses what the decoder cannot take; check_setup walks the whole setup header with
// every count bounded by the limits above and every length checked against the packet's size;
// check_audio_packet refuses an audio packet whose type bit or mode number is wrong.
struct SetupFigures {
    int modes = 0;
    int longest_codeword = 0; // bits
    uint64_t most_entries = 0, most_book_values = 0, total_entries = 0, total_book_values = 0;
};
bool check_identification(const uint8_t *packet, size_t size, int *channels, int *rate);
bool check_setup(const uint8_t *packet, size_t size, int channels, SetupFigures *figures);
bool check_audio_packet(const uint8_t *packet, size_t size, int modes);

// Decodes a complete Ogg Vorbis stream held in memory. The container is checked whole (pages back to
// back, checksums, one logical stream, the last page marked), then the headers and every audio
// packet's first bits, before the decoder sees it. Anything else (empty, truncated, foreign, undecodable
// packets, too long) gives false and an empty sound. Every loop is bounded by the input size.
bool decode_ogg_vorbis(const uint8_t *data, size_t size, Sound *sound);
// Reads and decodes a file; false when it cannot be read or does not decode. A file over
// MAX_FILE_BYTES is refused from its size, unread.
bool load_ogg_vorbis(const char *path, Sound *sound);

// Magnitude spectrum of the FFT_SIZE frames before `frame` (frames outside the sound count as silence),
// mixed to mono and Hann-windowed, scaled so that a full-scale sine centred on a bin reads 1 there.
// Writes SPECTRUM_SIZE values clamped to 0..1.
void analyse_spectrum(const Sound &sound, int64_t frame, float *bins);

// The sound device of a backend. start() begins playing the sound from its first frame and says
// whether a device took it; heard_frame() is the frame the listener hears now (device latency
// included); stop() silences the device and returns only when it no longer reads the sound.
struct Output {
    bool (*start)(const Sound &sound);
    int64_t (*heard_frame)();
    void (*stop)();
};

// The stream calls behind FSOUND_*: one stream plays at a time.
Stream *open_stream(const char *path); // decodes the whole file; null when it does not open
// Starts `stream` at clock reading `clock_ms` on `output` (null for none). Without a device the
// position follows the clock from there. False when the stream is null.
bool play_stream(Stream *stream, const Output *output, uint32_t clock_ms);
void stop_playback();              // silences the playing stream, if any
bool close_stream(Stream *stream); // stops it first when it plays; false for null
DspUnit *fft_unit();
void set_analysis_active(bool active);
// Frame the listener hears at clock reading `clock_ms`; -1 when nothing plays.
int64_t play_position(uint32_t clock_ms);
// The spectrum at the play position, analysed at most once per position. All zero when nothing
// plays or the analysis is off. The array stays valid for the whole run.
float *current_spectrum(uint32_t clock_ms);
int analysis_count(); // analyses done so far, to show that repeated calls share one

} // namespace platform::audio

namespace platform {
struct Stream {
    audio::Sound sound;
};
} // namespace platform
