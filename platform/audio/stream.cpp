// The playing stream: open, play, position (device or clock), spectrum cache and close.
#include "platform/audio/audio.h"

#include <cstring>

namespace platform::audio {
namespace {

float Spectrum[SPECTRUM_SIZE];           // handed to every caller; zero when nothing plays
int16_t Window[FFT_SIZE * MAX_CHANNELS]; // the frames before the play position, interleaved
Stream *Playing = nullptr;               // the stream being played, if any
const Output *Device = nullptr; // set while a device plays it; otherwise the clock drives the position
uint32_t PlayClock = 0;         // clock reading in ms when playback started
bool AnalysisActive = false;
const Stream *AnalysedStream = nullptr; // what Spectrum holds: this stream at AnalysedFrame
int64_t AnalysedFrame = -1;
int Analyses = 0;
int FftToken = 0;

void clear_spectrum() {
    if (AnalysedStream == nullptr && AnalysedFrame == -1) return;
    std::memset(Spectrum, 0, sizeof Spectrum);
    AnalysedStream = nullptr;
    AnalysedFrame = -1;
}

} // namespace

bool play_stream(Stream *stream, const Output *output, uint32_t clock_ms) {
    stop_playback();
    if (!stream) return false;
    Playing = stream;
    PlayClock = clock_ms;
    Device = output && output->start(stream) ? output : nullptr;
    return true;
}

void stop_playback() {
    if (Device) Device->stop();
    Device = nullptr;
    Playing = nullptr;
    clear_spectrum();
}

bool close_stream(Stream *stream) {
    if (!stream) return false;
    if (stream == Playing) stop_playback();
    if (stream == AnalysedStream) clear_spectrum();
    release_stream(stream);
    return true;
}

DspUnit *fft_unit() {
    return reinterpret_cast<DspUnit *>(&FftToken);
}

void set_analysis_active(bool active) {
    AnalysisActive = active;
    if (!active) clear_spectrum();
}

int64_t play_position(uint32_t clock_ms) {
    if (!Playing) return -1;
    if (Device) return Device->heard_frame();
    uint32_t elapsed = clock_ms - PlayClock; // wraps with the clock
    return static_cast<int64_t>(elapsed) * Playing->rate / 1000;
}

float *current_spectrum(uint32_t clock_ms) {
    if (!Playing || !AnalysisActive) {
        clear_spectrum();
        return Spectrum;
    }
    int64_t frame = play_position(clock_ms);
    if (Playing != AnalysedStream || frame != AnalysedFrame) {
        read_frames(Playing, frame - FFT_SIZE, FFT_SIZE, Window);
        analyse_frames(Window, Playing->channels, Spectrum);
        AnalysedStream = Playing;
        AnalysedFrame = frame;
        ++Analyses;
    }
    return Spectrum;
}

void keep_decoded(uint32_t clock_ms) {
    if (!Playing || !AnalysisActive) return;
    int16_t last[MAX_CHANNELS];
    read_frames(Playing, play_position(clock_ms) - 1, 1, last);
}

int analysis_count() {
    return Analyses;
}

} // namespace platform::audio
