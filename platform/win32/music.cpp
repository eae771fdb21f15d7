// The Windows backend's music: streamed from the file, played through waveOut, or on the clock without a
// device.
#include "platform/audio/audio.h"
#include "platform/music_path.h"
#include "platform/platform.h"
#include "platform/win32/audio_waveout.h"

namespace platform {

bool FSOUND_Init(int, int, unsigned) {
    return true; // waveOut needs no set-up: the device opens when the stream plays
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
    return audio::play_stream(stream, &win32::WaveOut, timeGetTime()) ? 1 : -1;
}
float *FSOUND_DSP_GetSpectrum() {
    return audio::current_spectrum(timeGetTime());
}
bool FSOUND_Stream_Close(Stream *stream) {
    return audio::close_stream(stream);
}
void FSOUND_Close() {
    audio::stop_playback();
}

} // namespace platform
