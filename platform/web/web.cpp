// Browser backend: console cells into the page's canvas, clock, keys, a note for message boxes, and the
// music through the page's Web Audio context.
#include "platform/audio/audio.h"
#include "platform/platform.h"
#include "platform/web/page_calls.h"
#include "platform/web/page_modes.h"
#include "platform/web/web.h"

#include <emscripten.h>

#include <cstring>

namespace platform {
namespace {

constexpr int CELLS = 4000;
uint8_t Chars[CELLS];
uint16_t Attrs[CELLS];
int ConsoleToken = 0;

constexpr int KEY_QUEUE = 64; // keys typed faster than the frames read them; more are dropped
int Keys[KEY_QUEUE];
int KeyFirst = 0, KeyCount = 0;

float Silence[audio::SPECTRUM_SIZE];
char Title[64]; // the page's title as last set, when it fits
bool TitleKept = false;
int PlayingRate = 0; // frames per second of the stream the page plays

// Offset of a write start in the 80 x 50 grid, and how many cells fit from there.
uint32_t clip_write(Coord start, uint32_t length, uint32_t *offset) {
    *offset = static_cast<uint32_t>(start.Y) * 80u + static_cast<uint32_t>(start.X);
    if (start.X < 0 || start.Y < 0 || *offset >= CELLS) return 0;
    return length < CELLS - *offset ? length : CELLS - *offset;
}

// The page plays the file as the browser decodes it; the stream here only feeds the spectrum.
bool start_page_audio(Stream *stream) {
    if (web::on_virtual_clock() || web::silenced() || stream->frames <= 0) return false;
    PlayingRate = stream->rate;
    return web_audio_start(static_cast<double>(stream->frames), stream->channels, stream->rate) != 0;
}

int64_t heard_frame() {
    double seconds = web_audio_heard_seconds();
    if (!(seconds >= 0.0)) return 0;          // not started yet, or NaN
    if (seconds > 86400.0) seconds = 86400.0; // keeps the product in range
    return static_cast<int64_t>(seconds * PlayingRate);
}

void stop_page_audio() {
    web_audio_stop();
}

const audio::Output PageAudio = {start_page_audio, heard_frame, stop_page_audio};

} // namespace

bool read_backend_options(int, char **) {
    return true; // the page is the only display
}

Handle GetStdHandle(uint32_t) {
    return &ConsoleToken;
}
// The title goes to the page only when it changes: the browser's title update took 5 % of a timing run,
// more than the frames' conversion, and the rate shown mostly stays the same from frame to frame.
bool SetConsoleTitleA(const char *title) {
    size_t length = std::strlen(title);
    bool kept = length < sizeof Title;
    if (kept && TitleKept && std::memcmp(title, Title, length + 1) == 0) return true;
    if (kept) std::memcpy(Title, title, length + 1);
    TitleKept = kept; // one too long to keep is always passed on
    web_set_title(title);
    return true;
}
// The canvas is always 80 x 50 cells of code page 850 with no cursor: these settings have nothing to change.
bool SetConsoleWindowInfo(Handle, bool, const SmallRect *) {
    return true;
}
bool SetConsoleScreenBufferSize(Handle, Coord) {
    return true;
}
bool SetConsoleCursorInfo(Handle, const CursorInfo *) {
    return true;
}
bool SetConsoleOutputCP(unsigned) {
    return true;
}
bool SetConsoleCP(unsigned) {
    return true;
}

bool WriteConsoleOutputCharacterA(Handle, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written) {
    uint32_t offset;
    uint32_t n = clip_write(start, length, &offset);
    std::memcpy(Chars + offset, chars, n);
    if (written) *written = n;
    return true;
}

// The attribute write completes a frame: it goes to the page here.
bool WriteConsoleOutputAttribute(Handle, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written) {
    uint32_t offset;
    uint32_t n = clip_write(start, length, &offset);
    std::memcpy(Attrs + offset, attrs, n * sizeof(uint16_t));
    if (written) *written = n;
    // The page plays the music itself: the stream here is decoded as the frames go, not when a scene
    // reads the spectrum after seconds of none.
    if (!web::silenced() && !web::past_end()) audio::keep_decoded(timeGetTime());
    web::present_cells(Chars, Attrs);
    return true;
}

uint32_t timeGetTime() {
    return web::on_virtual_clock() ? web::virtual_ms() : web_clock_ms();
}

int _kbhit() {
    return KeyCount > 0 ? 1 : 0;
}
int _getch() {
    if (KeyCount == 0) return 0;
    int key = Keys[KeyFirst];
    KeyFirst = (KeyFirst + 1) % KEY_QUEUE;
    --KeyCount;
    return key;
}

int MessageBoxA(void *, const char *text, const char *caption, unsigned) {
    web_message_box(text, caption);
    return 1; // IDOK: the page shows the note and the demo goes on
}

// The audio context is created by the page on the user's gesture. The page decodes the file for playback
// itself, off the main thread; the stream opened here is decoded as the spectrum reads it.
bool FSOUND_Init(int, int, unsigned) {
    return true;
}
Stream *FSOUND_Stream_Open(const char *name, unsigned, int, int) {
    return audio::open_stream(name);
}
DspUnit *FSOUND_DSP_GetFFTUnit() {
    return audio::fft_unit();
}
bool FSOUND_DSP_SetActive(DspUnit *unit, bool active) {
    if (unit != audio::fft_unit()) return false;
    audio::set_analysis_active(active);
    return true;
}
int FSOUND_Stream_Play(int, Stream *stream) {
    web::wait_for_start(stream != nullptr);
    int played = audio::play_stream(stream, &PageAudio, timeGetTime()) ? 1 : -1;
    web::music_started();
    return played;
}
float *FSOUND_DSP_GetSpectrum() {
    return web::silenced() ? Silence : audio::current_spectrum(timeGetTime());
}
bool FSOUND_Stream_Close(Stream *stream) {
    return audio::close_stream(stream);
}
void FSOUND_Close() {
    audio::stop_playback();
}

} // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void web_push_key(int key) {
    using namespace platform;
    if (KeyCount == KEY_QUEUE) return;
    Keys[(KeyFirst + KeyCount) % KEY_QUEUE] = key;
    ++KeyCount;
}
