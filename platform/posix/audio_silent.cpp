// Silent audio: the stream never opens, the spectrum stays at zero. Stands in until real sound plays.
#include "platform/platform.h"

namespace platform {
namespace {
float Spectrum[512]; // all bins silent
int FftToken = 0;
} // namespace

bool FSOUND_Init(int, int, unsigned) {
    return true;
}
Stream *FSOUND_Stream_Open(const char *, unsigned, int, int) {
    return nullptr;
} // no decoder: always fails
DspUnit *FSOUND_DSP_GetFFTUnit() {
    return reinterpret_cast<DspUnit *>(&FftToken);
}
bool FSOUND_DSP_SetActive(DspUnit *, bool) {
    return true;
}
int FSOUND_Stream_Play(int, Stream *) {
    return -1;
}
float *FSOUND_DSP_GetSpectrum() {
    return Spectrum;
}
bool FSOUND_Stream_Close(Stream *) {
    return true;
}
void FSOUND_Close() {}

} // namespace platform
