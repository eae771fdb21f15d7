// The soundtrack's synthesizer: instruments that render straight into the mix buses, and the master.
#pragma once
#include <cstdint>
#include <vector>

namespace hovetra::soundtrack {

constexpr int RATE = 44100;
constexpr double BAR = 1.6546;      // seconds: 145 beats per minute, four beats a bar
constexpr double LENGTH = 212.6;    // seconds of music
constexpr int64_t FRAMES = 9375660; // LENGTH x RATE
constexpr double STEP = BAR / 16.0; // one sixteenth note

// Frame at which a position given in bars (0 = the first downbeat) starts.
int64_t frame_at(double bars);
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double note_hz(double note);

// The frames the buses hold: the whole piece, or an excerpt of it for tests. Notes outside are skipped.
extern int64_t SpanFirst;  // frame of the piece held at index 0
extern int64_t SpanFrames; // frames held
// Makes the next clear_buses() and perform() hold frames first..first+count-1 of the piece only.
void set_span(int64_t first, int64_t count);

// Stereo buses the instruments add into; the master mixes them.
struct Bus {
    std::vector<float> left, right;
};
extern Bus Drums;                // kick, snare, hats: never ducked
extern Bus Pumped;               // bass, chords, arpeggios: ducked by every kick
extern Bus Leads;                // melodies and effects: lightly ducked
extern Bus Room;                 // send to the reverb
extern Bus Echo;                 // send to the dotted-eighth echo
extern std::vector<float> Duck;  // gain applied to Pumped, 1 = untouched
extern std::vector<float> Level; // gain of the whole mix over time: sections louder or softer

// Sets the whole mix's gain from bar `from` on, reached over half a beat.
void level_from(double from, float gain);

void clear_buses();

// Drums. `velocity` is 0..1; all start at frame `at`.
void kick(int64_t at, float velocity);
void snare(int64_t at, float velocity);
void clap(int64_t at, float velocity);
void hat(int64_t at, float velocity, bool open);
void crash(int64_t at, float velocity);
void tom(int64_t at, float velocity, double note);

// Pitched parts. Notes are MIDI numbers; lengths in frames.
void bass(int64_t at, int64_t length, double note, float velocity, float brightness);
void pad(int64_t at, int64_t length, const double *notes, int count, float velocity, float brightness);
void stab(int64_t at, int64_t length, const double *notes, int count, float velocity);
void pluck(int64_t at, double note, float velocity, float pan);
void lead(int64_t at, int64_t length, double note, float velocity, float brightness);
void bell(int64_t at, double note, float velocity, float pan);
// A round low chord of near-pure tones that swells on every beat; its phase follows the frame number, so
// bar after bar of the same note joins without a seam.
void body(int64_t at, int64_t length, const double *notes, int count, float velocity);

// Effects.
void riser(int64_t at, int64_t length, float velocity);
void impact(int64_t at, float velocity);

// The master's gain structure: the mix is driven by MIX_GAIN into a limiter that holds every peak
// between samples (four times oversampled) under LIMIT_CEILING_DB; that lands the whole piece at about
// -10 LUFS with 3-4 dB of limiting in the loudest sections. The Vorbis encoder adds about 1 dB to the
// peaks, so the ceiling sits 1.5 dB under the -1 dBTP the decoded file may reach.
constexpr float MIX_GAIN = 0.8f;
constexpr float LIMIT_CEILING_DB = -2.5f; // true peak, dB relative to full scale
constexpr double LIMIT_LOOKAHEAD = 0.002; // seconds: how early the gain starts to fall before a peak
constexpr double LIMIT_RELEASE = 0.1;     // seconds for the gain to recover by e after a peak

// Runs the reverb and echo, sums the buses, removes the DC below 20 Hz, drives the sum into the true-peak
// limiter and writes `SpanFrames` interleaved stereo frames. `fade_from` starts the closing fade.
void master(std::vector<float> *out, int64_t fade_from);
// The limiter alone: scales `frames` interleaved stereo frames in place so that no true peak exceeds
// `ceiling` (linear), with the gain falling ahead of each peak and recovering after it.
void limit_true_peaks(float *samples, int64_t frames, float ceiling);

} // namespace hovetra::soundtrack
