// The terminal backend's music: streamed from the file, played through SDL2, or on the clock without a
// device.
#include "platform/audio/audio.h"
#include "platform/music_path.h"
#include "platform/platform.h"
#include "platform/posix/sdl_output.h"

namespace platform {

bool FSOUND_Init(int, int, unsigned) {
    return sdl::init_audio();
}
Stream *FSOUND_Stream_Open(const char *name, unsigned, int, int) {
    return audio::open_stream(find_music_file(name));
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
    return audio::play_stream(stream, sdl::output(), timeGetTime()) ? 1 : -1;
}
float *FSOUND_DSP_GetSpectrum() {
    return audio::current_spectrum(timeGetTime());
}
bool FSOUND_Stream_Close(Stream *stream) {
    return audio::close_stream(stream);
}
void FSOUND_Close() {
    audio::stop_playback();
    sdl::quit_audio();
}

} // namespace platform
