// waveOut playback of a decoded sound: the whole sound queued in blocks, the heard frame from the device.
#include "platform/win32/audio_waveout.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

namespace platform::win32 {
namespace {

constexpr int MAX_BLOCKS = 256; // headers queued at start; a block is at least one second

HWAVEOUT Device = nullptr;  // open while a sound plays
WAVEHDR Blocks[MAX_BLOCKS]; // point into the sound's samples, which outlive playback
int BlockCount = 0;
int Rate = 0;       // frames per second of the playing sound
int FrameBytes = 0; // bytes per frame of the playing sound
int64_t SoundFrames = 0;
int64_t LastHeard = 0; // kept for a position query that fails

// Stops the device, takes the blocks back and closes it. waveOutReset returns only once the device
// has let go of every block, so the samples may be freed afterwards.
void release_device() {
    if (!Device) return;
    waveOutReset(Device);
    for (int i = 0; i < BlockCount; ++i) waveOutUnprepareHeader(Device, &Blocks[i], sizeof(WAVEHDR));
    waveOutClose(Device);
    Device = nullptr;
    BlockCount = 0;
}

bool start(const audio::Sound &sound) {
    release_device();
    if (sound.frames <= 0 || sound.channels < 1 || sound.channels > 2) return false; // plain PCM only
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(sound.channels);
    format.nSamplesPerSec = static_cast<DWORD>(sound.rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(sound.channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (waveOutOpen(&Device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        Device = nullptr; // no sound device: the demo runs silent on the clock
        return false;
    }
    Rate = sound.rate;
    FrameBytes = format.nBlockAlign;
    SoundFrames = sound.frames;
    LastHeard = 0;

    // Everything is queued while paused, so that the sound starts from its first frame when the
    // caller takes its clock reading, not block by block.
    waveOutPause(Device);
    int64_t block_frames = (sound.frames + MAX_BLOCKS - 1) / MAX_BLOCKS;
    if (block_frames < sound.rate) block_frames = sound.rate;
    char *data = reinterpret_cast<char *>(const_cast<int16_t *>(sound.samples.data()));
    for (int64_t first = 0; first < sound.frames; first += block_frames) {
        int64_t frames = sound.frames - first < block_frames ? sound.frames - first : block_frames;
        WAVEHDR &block = Blocks[BlockCount];
        block = WAVEHDR{};
        block.lpData = data + first * FrameBytes;
        block.dwBufferLength = static_cast<DWORD>(frames * FrameBytes);
        if (waveOutPrepareHeader(Device, &block, sizeof block) != MMSYSERR_NOERROR) {
            release_device();
            return false;
        }
        ++BlockCount; // prepared: released with the others from here on
        if (waveOutWrite(Device, &block, sizeof block) != MMSYSERR_NOERROR) {
            release_device();
            return false;
        }
    }
    if (waveOutRestart(Device) != MMSYSERR_NOERROR) {
        release_device();
        return false;
    }
    return true;
}

// The device's own position is the frame at its output, so the sound still in its buffers is not
// counted as heard.
int64_t heard_frame() {
    if (!Device) return LastHeard;
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(Device, &time, sizeof time) != MMSYSERR_NOERROR) return LastHeard;
    int64_t frame = LastHeard;
    if (time.wType == TIME_SAMPLES)
        frame = time.u.sample;
    else if (time.wType == TIME_BYTES)
        frame = time.u.cb / FrameBytes;
    else if (time.wType == TIME_MS)
        frame = static_cast<int64_t>(time.u.ms) * Rate / 1000;
    if (frame > SoundFrames) frame = SoundFrames;
    LastHeard = frame;
    return frame;
}

void stop() {
    release_device();
}

} // namespace

const audio::Output WaveOut = {start, heard_frame, stop};

} // namespace platform::win32
