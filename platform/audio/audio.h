// Device-independent audio: Ogg Vorbis decoding, spectrum analysis and the state of the playing stream.
// Every backend's FSOUND_* calls are built on these; the backend only brings the sound device.
#pragma once
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

constexpr int FFT_SIZE = 1024;     // frames analysed, ending at the play position
constexpr int SPECTRUM_SIZE = 512; // bins handed out; bin k is centred on k * rate / FFT_SIZE Hz
constexpr int MAX_CHANNELS = 16;
constexpr int MIN_RATE = 1000; // frames per second accepted from a file
constexpr int MAX_RATE = 384000;
// The largest music file read: one of 64 MiB or more is refused from its size, unread.
constexpr size_t MAX_FILE_BYTES = (size_t(64) << 20) - 1;
constexpr int MOST_FRAMES_PER_PACKET = 4096; // half the largest Vorbis block (8192)
constexpr int RING_SAMPLES = 1 << 18; // decoded samples a stream keeps: 131072 stereo frames, 3 s at 44.1 kHz

// What a setup header may ask of the decoder. libvorbis's encoder at every quality, rate and channel
// count stays far inside these (see tests/audio/setup_check_test.cpp); they bound the decoder's tables to
// a few megabytes and keep its int arithmetic from wrapping.
constexpr uint32_t MAX_BOOK_ENTRIES = 1u << 17;  // entries of one codebook
constexpr uint64_t MAX_BOOK_VALUES = 1u << 20;   // entries x dimensions of one codebook
constexpr uint64_t MAX_TOTAL_ENTRIES = 1u << 20; // over all codebooks
constexpr uint64_t MAX_TOTAL_VALUES = 1u << 22;  // entries x dimensions over all codebooks
constexpr int MAX_CODEWORD_BITS = 30;            // the decoder shifts 1 by a codeword's length
constexpr int MAX_FLOOR_POSTS = 65;              // as libvorbis: 63 posts plus the two ends

// A whole decoded sound, for tests and tools; the demo itself streams.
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

// Opens an Ogg Vorbis stream for decoding front to back. The container is checked whole (pages back
// to back, checksums, one logical stream, the last page marked), then the headers and every audio
// packet's first bits, then the first packet is decoded. Anything else (empty, truncated, foreign, a
// file over MAX_FILE_BYTES, which is not read) gives null. Every loop is bounded by the input size.
Stream *open_stream(const char *path);
// Why the last open_stream gave null, in a few words: the system's reason when the file could not be
// looked at or read ("Permission denied"), otherwise what is wrong with it. Empty after one that worked.
const char *open_failure();
Stream *open_stream_memory(const uint8_t *data, size_t size); // copies the bytes
Stream *open_sound_stream(const Sound &sound);                // plays decoded samples (tests, tools)
// Copies `count` frames from frame `first` on into `out` (interleaved). Frames before 0, past the end,
// or past a point where the stream stopped decoding read as silence. Decodes on as far as needed; a
// frame older than the stream still keeps starts decoding again from the beginning, so what is read is
// a function of the file and the frame only. Safe to call from a device's thread and the main thread.
void read_frames(Stream *stream, int64_t first, int count, int16_t *out);
void release_stream(Stream *stream); // frees a stream that no device plays

// Decodes a whole stream into `sound`: false (and an empty sound) unless the decoder reaches the length
// the last page announces. decode_ogg_vorbis opens the bytes with open_stream_memory first.
bool decode_stream(Stream *stream, Sound *sound);
bool decode_ogg_vorbis(const uint8_t *data, size_t size, Sound *sound);
// Reads and decodes a file; false when it cannot be read or does not decode. A file over
// MAX_FILE_BYTES is refused from its size, unread.
bool load_ogg_vorbis(const char *path, Sound *sound);

extern const float SPECTRUM_GAIN; // analysis gain: a sine at 1 / SPECTRUM_GAIN of full scale reads 1

// Magnitude spectrum of FFT_SIZE interleaved frames, mixed to mono and Hann-windowed, scaled so that
// a sine at 1 / SPECTRUM_GAIN of full scale centred on a bin reads 1 there. Writes SPECTRUM_SIZE values
// clamped to 0..1.
void analyse_frames(const int16_t *frames, int channels, float *bins);
// The same for the FFT_SIZE frames of `sound` before `frame` (frames outside it count as silence).
void analyse_spectrum(const Sound &sound, int64_t frame, float *bins);

// The sound device of a backend. start() begins playing the stream from its first frame, reading it
// through read_frames, and says whether a device took it; heard_frame() is the frame the listener
// hears now (device latency included); stop() silences the device and returns only when it no longer
// reads the stream.
struct Output {
    bool (*start)(Stream *stream);
    int64_t (*heard_frame)();
    void (*stop)();
};

// The stream calls behind FSOUND_*: one stream plays at a time.
// Starts `stream` at clock reading `clock_ms` on `output` (null for none). Without a device the
// position follows the clock from there. False when the stream is null.
bool play_stream(Stream *stream, const Output *output, uint32_t clock_ms);
void stop_playback();              // silences the playing stream, if any
bool close_stream(Stream *stream); // stops it first when it plays; false for null
DspUnit *fft_unit();
void set_analysis_active(bool active);
// Frame the listener hears at clock reading `clock_ms`; -1 when nothing plays.
int64_t play_position(uint32_t clock_ms);
// The spectrum of the FFT_SIZE frames before the play position, analysed at most once per position.
// All zero when nothing plays or the analysis is off. The array stays valid for the whole run.
float *current_spectrum(uint32_t clock_ms);
int analysis_count(); // analyses done so far, to show that repeated calls share one
// Decodes the playing stream up to the play position while the analysis is on, so that a spectrum read
// after frames that read none finds the sound decoded instead of decoding all of it at once. Called once
// per presented frame by backends whose device does not read the stream itself.
void keep_decoded(uint32_t clock_ms);

} // namespace platform::audio

struct stb_vorbis;

namespace platform {
// An open music stream: the compressed file kept whole and a decoder working through it, or a decoded
// sound. Others may read its fields; only the audio layer writes them.
struct Stream {
    int rate = 0;       // frames per second
    int channels = 0;   // 1..MAX_CHANNELS
    int64_t frames = 0; // length the last page announces
    std::vector<uint8_t> file;
    audio::Sound sound; // the samples of a stream opened on a decoded sound; file is then empty
    std::mutex lock;    // the device's thread and the main thread share the decoder and the ring
    stb_vorbis *decoder = nullptr;
    std::unique_ptr<char[]> arena; // the decoder's memory, when it is not on the heap
    int arena_bytes = 0;
    int64_t decoded = 0;               // frames decoded so far; the ring holds the newest ring_frames of them
    bool ended = false;                // nothing more comes from the decoder: later frames are silence
    int ring_frames = 0;               // RING_SAMPLES / channels
    int16_t ring[audio::RING_SAMPLES]; // frame f at (f % ring_frames) * channels
};
} // namespace platform
