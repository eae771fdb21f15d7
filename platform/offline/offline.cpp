// Offline backend: virtual clock, settable spectrum, recorded console output, silent music.
#include "platform/offline/offline.h"
#include "platform/audio/audio.h"
#include "platform/platform.h"

#include <cstring>
#include <deque>
#include <string>

namespace platform {
namespace {

constexpr int SPECTRUM_SIZE = 512;

// Virtual milliseconds; only set_time_ms and reset change it, for instance from a present hook.
uint32_t Clock = 0;
float Spectrum[SPECTRUM_SIZE];
bool SpectrumSet = false;  // a test or tool set Spectrum: it wins over the music's
std::deque<int> Keys;
// Runs after each attribute write, once the frame's attributes are in Attrs.
void (*PresentHook)() = nullptr;
int Presents = 0;
// Chars and Attrs mirror the 80 x 50 grid, 4000 cells, indexed x + 80 * y.
char Chars[4000];
uint16_t Attrs[4000];
std::string Title;
int MessageBoxes = 0;
std::string MessageText, MessageCaption;
// Its address is the one console handle; every console call here ignores the handle it is given.
int ConsoleToken = 0;

} // namespace

namespace offline {

void set_time_ms(uint32_t ms) { Clock = ms; }
uint32_t time_ms() { return Clock; }
void set_spectrum(const float *bins, int count) {
    // Bins past count read 0, bins past SPECTRUM_SIZE are ignored, and a count of 0 or less gives
    // all zeros.
    for (int k = 0; k < SPECTRUM_SIZE; ++k) Spectrum[k] = k < count ? bins[k] : 0.0f;
    SpectrumSet = true;
}
void set_spectrum_all(float value) {
    for (float &bin : Spectrum) bin = value;
    SpectrumSet = true;
}
void clear_spectrum() {
    for (float &bin : Spectrum) bin = 0.0f;
    SpectrumSet = false;
}
void push_key(int key) { Keys.push_back(key); }
void set_present_hook(void (*hook)()) { PresentHook = hook; }
int present_count() { return Presents; }
const char *presented_chars() { return Chars; }
const uint16_t *presented_attrs() { return Attrs; }
const char *title() { return Title.c_str(); }
int message_box_count() { return MessageBoxes; }
const char *last_message_text() { return MessageText.c_str(); }
const char *last_message_caption() { return MessageCaption.c_str(); }

void reset() {
    Clock = 0;
    clear_spectrum();
    // Stops the music too, so once the override is cleared the spectrum is not taken from a stream
    // that is still playing.
    audio::stop_playback();
    Keys.clear();
    PresentHook = nullptr;
    Presents = 0;
    std::memset(Chars, 0, sizeof Chars);
    std::memset(Attrs, 0, sizeof Attrs);
    Title.clear();
    MessageBoxes = 0;
    MessageText.clear();
    MessageCaption.clear();
}

} // namespace offline

// Every request gets the same token, whatever which.
Handle GetStdHandle(uint32_t) { return &ConsoleToken; }
bool SetConsoleTitleA(const char *title) {
    Title = title;
    return true;
}
// Window, buffer, cursor and code page calls change nothing offline and report success, so the
// demo's set-up goes through.
bool SetConsoleWindowInfo(Handle, bool, const SmallRect *) { return true; }
bool SetConsoleScreenBufferSize(Handle, Coord) { return true; }
bool SetConsoleCursorInfo(Handle, const CursorInfo *) { return true; }
bool SetConsoleOutputCP(unsigned) { return true; }
bool SetConsoleCP(unsigned) { return true; }

namespace {
// Offset of a write start in the 80 x 50 grid, and how many cells fit from there.
uint32_t clip_write(Coord start, uint32_t length, uint32_t *offset) {
    *offset = static_cast<uint32_t>(start.Y) * 80u + static_cast<uint32_t>(start.X);
    // Example: start (79, 49) gives offset 49 * 80 + 79 = 3999, so one cell fits; a negative
    // coordinate or an offset of 4000 or more writes nothing.
    if (start.X < 0 || start.Y < 0 || *offset >= 4000u) return 0;
    // The length is clamped to the cells left, so a write never runs past the 4000-cell grid.
    return length < 4000u - *offset ? length : 4000u - *offset;
}
} // namespace

bool WriteConsoleOutputCharacterA(Handle, const char *chars, uint32_t length, Coord start, uint32_t *written) {
    uint32_t offset;
    uint32_t n = clip_write(start, length, &offset);
    std::memcpy(Chars + offset, chars, n);
    if (written) *written = n;
    return true;
}

bool WriteConsoleOutputAttribute(Handle, const uint16_t *attrs, uint32_t length, Coord start, uint32_t *written) {
    uint32_t offset;
    uint32_t n = clip_write(start, length, &offset);
    std::memcpy(Attrs + offset, attrs, n * sizeof(uint16_t));
    if (written) *written = n;
    // The frame counts as presented at the attribute write, and the hook runs after both grids
    // hold what has been written so far.
    ++Presents;
    if (PresentHook) PresentHook();
    return true;
}

uint32_t timeGetTime() { return Clock; }

int _kbhit() { return Keys.empty() ? 0 : 1; }
int _getch() {
    // Returns 0 at once on an empty queue instead of waiting, as _kbhit will have reported no key.
    if (Keys.empty()) return 0;
    int key = Keys.front();
    Keys.pop_front();
    return key;
}

bool read_backend_options(int, char **) {
    return true; // no display to choose
}

int MessageBoxA(void *, const char *text, const char *caption, unsigned) {
    ++MessageBoxes;
    MessageText = text;
    MessageCaption = caption;
    return 1;  // IDOK
}

// No sound device: the file is decoded and "plays" on the virtual clock, so its spectrum is a pure
// function of the file and the clock. A spectrum set by a test or tool overrides it.
bool FSOUND_Init(int, int, unsigned) { return true; }
Stream *FSOUND_Stream_Open(const char *name, unsigned, int, int) { return audio::open_stream(name); }
DspUnit *FSOUND_DSP_GetFFTUnit() { return audio::fft_unit(); }
bool FSOUND_DSP_SetActive(DspUnit *unit, bool active) {
    // Only the audio module's FFT unit can be switched; any other unit is refused.
    if (unit != audio::fft_unit()) return false;
    audio::set_analysis_active(active);
    return true;
}
// Playback is tied to the current virtual clock; -1 when audio::play_stream refuses the stream.
int FSOUND_Stream_Play(int, Stream *stream) { return audio::play_stream(stream, nullptr, Clock) ? 1 : -1; }
// A spectrum set by a test or tool wins; otherwise the music's spectrum at the current clock is
// returned.
float *FSOUND_DSP_GetSpectrum() { return SpectrumSet ? Spectrum : audio::current_spectrum(Clock); }
bool FSOUND_Stream_Close(Stream *stream) { return audio::close_stream(stream); }
void FSOUND_Close() { audio::stop_playback(); }

} // namespace platform
