// The terminal backend's music: streamed from the file, played through SDL2, or on the clock without a
// device.
#include "platform/audio/audio.h"
#include "platform/music_path.h"
#include "platform/platform.h"
#include "platform/posix/sdl_output.h"
#include "platform/serve/serve.h"

namespace platform {

// A server plays no sound: its showings follow the music on the clock for the spectrum.
bool FSOUND_Init(int, int, unsigned) {
    return serve::serving() || sdl::init_audio();
}
Stream *FSOUND_Stream_Open(const char *name, unsigned, int, int) {
    const char *path = find_music_file(name);
    return serve::serving() ? serve_backend::FSOUND_Stream_Open(path) : audio::open_stream(path);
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
    return audio::play_stream(stream, serve::serving() ? nullptr : sdl::output(), timeGetTime()) ? 1 : -1;
}
float *FSOUND_DSP_GetSpectrum() {
    return audio::current_spectrum(timeGetTime());
}
bool FSOUND_Stream_Close(Stream *stream) {
    return audio::close_stream(stream);
}
void FSOUND_Close() {
    audio::stop_playback();
    if (!serve::serving()) sdl::quit_audio();
}

} // namespace platform
