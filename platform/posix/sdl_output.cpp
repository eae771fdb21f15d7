// SDL2 audio output: the stream is decoded as the device asks for it, on SDL's callback thread.
#include "platform/posix/sdl_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::sdl {
namespace {

bool AudioReady = false;
SDL_AudioDeviceID Device = 0;
Stream *Playing = nullptr;
bool MixToMono = false; // the device cannot take the sound's channel count: every channel mixed
int DeviceChannels = 0;
int64_t BufferFrames = 0; // frames per callback; two buffers sit between a callback and the ear
// Written by the callback, read under SDL_LockAudioDevice.
int64_t Delivered = 0;     // frames handed to the device so far
int64_t DeliveredAtMs = 0; // steady clock in ms when the last callback ran
int64_t LastHeard = 0;     // heard positions never go back
int16_t Mixed[audio::MOST_FRAMES_PER_PACKET * audio::MAX_CHANNELS]; // the stream's frames before a mix-down

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Audio drivers that find no sound card print to stderr, over the demo's picture: silenced.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0) return;
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
};

void SDLCALL fill(void *, Uint8 *stream, int bytes) {
    auto *out = reinterpret_cast<int16_t *>(stream);
    const int frames = bytes / (2 * DeviceChannels);
    const int channels = Playing->channels;
    for (int done = 0; done < frames;) {
        const int piece = std::min(frames - done, audio::MOST_FRAMES_PER_PACKET);
        int16_t *o = out + done * DeviceChannels;
        if (!MixToMono) { // the device takes the stream's own layout
            audio::read_frames(Playing, Delivered + done, piece, o);
            done += piece;
            continue;
        }
        audio::read_frames(Playing, Delivered + done, piece, Mixed);
        for (int i = 0; i < piece; ++i) {
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c) sum += Mixed[i * channels + c];
            auto mono = static_cast<int16_t>(sum / channels);
            for (int c = 0; c < DeviceChannels; ++c) o[i * DeviceChannels + c] = mono;
        }
        done += piece;
    }
    Delivered += frames;
    DeliveredAtMs = steady_ms();
}

bool start(Stream *sound) {
    if (!AudioReady || Device != 0) return false;
    int channels = sound->channels;
    MixToMono = !(channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 8);
    SDL_AudioSpec want = {}, have = {};
    want.freq = sound->rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(MixToMono ? 2 : channels);
    want.samples = 1024;
    want.callback = fill;
    Playing = sound;
    Delivered = 0;
    DeliveredAtMs = 0;
    LastHeard = 0;
    {
        QuietStderr quiet;
        Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // SDL converts to what the card takes
    }
    if (Device == 0) {
        Playing = nullptr;
        return false;
    }
    DeviceChannels = have.channels;
    BufferFrames = have.samples;
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

int64_t heard_frame() {
    SDL_LockAudioDevice(Device);
    int64_t delivered = Delivered, at_ms = DeliveredAtMs;
    SDL_UnlockAudioDevice(Device);
    if (delivered == 0) return 0; // nothing has reached the device yet
    int64_t since = std::max<int64_t>(0, steady_ms() - at_ms);
    int64_t heard = delivered - 2 * BufferFrames + since * Playing->rate / 1000;
    heard = std::clamp(heard, LastHeard, std::max(LastHeard, delivered - BufferFrames));
    LastHeard = heard;
    return heard;
}

void stop() {
    if (Device != 0) SDL_CloseAudioDevice(Device); // returns once the callback is no longer running
    Device = 0;
    Playing = nullptr;
}

const audio::Output Output = {start, heard_frame, stop};

} // namespace

bool init_audio() {
    if (AudioReady) return true;
    QuietStderr quiet;
    AudioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return AudioReady;
}

const audio::Output *output() {
    return &Output;
}

void quit_audio() {
    stop();
    if (AudioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioReady = false;
}

} // namespace platform::sdl
