// waveOut playback of a stream: a few blocks kept queued by a feeder thread, the heard frame from the device.
#include "platform/win32/audio_waveout.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

namespace platform::win32 {
namespace {

constexpr int BLOCKS = 8;          // queued blocks: 8 x 4096 frames, 0.74 s at 44.1 kHz
constexpr int BLOCK_FRAMES = 4096; // frames per block
constexpr DWORD FEED_WAIT_MS = 20; // the feeder also looks without a signal, in case one is missed

HWAVEOUT Device = nullptr;  // open while a stream plays
HANDLE BlockDone = nullptr; // signalled by the device when it has played a block
HANDLE Feeder = nullptr;    // the thread that refills played blocks
volatile LONG Stopping = 0; // set to end the feeder
WAVEHDR Blocks[BLOCKS];
int16_t Samples[BLOCKS][BLOCK_FRAMES * 2]; // each block's frames, mono or stereo
Stream *Playing = nullptr;
int64_t Queued = 0;    // frames handed to the device so far
int Rate = 0;          // frames per second of the playing stream
int FrameBytes = 0;    // bytes per frame of the playing stream
int64_t LastHeard = 0; // kept for a position query that fails

// Reads the next block's frames from the stream and queues it; false when the device refuses it.
bool queue_block(WAVEHDR *block) {
    audio::read_frames(Playing, Queued, BLOCK_FRAMES, reinterpret_cast<int16_t *>(block->lpData));
    Queued += BLOCK_FRAMES;
    block->dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    return waveOutWrite(Device, block, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

// Refills every block the device has played until told to stop. Past the stream's end the blocks
// carry silence, so the device's position keeps counting.
DWORD WINAPI feed(LPVOID) {
    while (!InterlockedCompareExchange(&Stopping, 0, 0)) {
        WaitForSingleObject(BlockDone, FEED_WAIT_MS);
        for (WAVEHDR &block : Blocks)
            if (!InterlockedCompareExchange(&Stopping, 0, 0) && (block.dwFlags & WHDR_DONE))
                queue_block(&block);
    }
    return 0;
}

// Ends the feeder, stops the device, takes the blocks back and closes it. waveOutReset returns only
// once the device has let go of every block.
void release_device() {
    if (Feeder) {
        InterlockedExchange(&Stopping, 1);
        SetEvent(BlockDone);
        WaitForSingleObject(Feeder, INFINITE);
        CloseHandle(Feeder);
        Feeder = nullptr;
    }
    if (Device) {
        waveOutReset(Device);
        for (WAVEHDR &block : Blocks)
            if (block.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(Device, &block, sizeof(WAVEHDR));
        waveOutClose(Device);
        Device = nullptr;
    }
    if (BlockDone) CloseHandle(BlockDone);
    BlockDone = nullptr;
    Playing = nullptr;
}

bool start(Stream *stream) {
    release_device();
    if (stream->frames <= 0 || stream->channels < 1 || stream->channels > 2) return false; // plain PCM only
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(stream->channels);
    format.nSamplesPerSec = static_cast<DWORD>(stream->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(stream->channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    BlockDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!BlockDone) return false;
    if (waveOutOpen(&Device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(BlockDone), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        Device = nullptr; // no sound device: the demo runs silent on the clock
        release_device();
        return false;
    }
    Playing = stream;
    Rate = stream->rate;
    FrameBytes = format.nBlockAlign;
    Queued = 0;
    LastHeard = 0;

    // The first blocks are queued while paused, so that the sound starts from its first frame when the
    // caller takes its clock reading, not block by block.
    waveOutPause(Device);
    for (int b = 0; b < BLOCKS; ++b) {
        Blocks[b] = WAVEHDR{};
        Blocks[b].lpData = reinterpret_cast<char *>(Samples[b]);
        Blocks[b].dwBufferLength = static_cast<DWORD>(BLOCK_FRAMES * FrameBytes);
        if (waveOutPrepareHeader(Device, &Blocks[b], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            !queue_block(&Blocks[b])) {
            release_device();
            return false;
        }
    }
    InterlockedExchange(&Stopping, 0);
    Feeder = CreateThread(nullptr, 0, feed, nullptr, 0, nullptr);
    if (!Feeder || waveOutRestart(Device) != MMSYSERR_NOERROR) {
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
    if (Playing && frame > Playing->frames) frame = Playing->frames;
    if (frame < LastHeard) frame = LastHeard; // a 32-bit position that wrapped, or a device that jittered
    LastHeard = frame;
    return frame;
}

void stop() {
    release_device();
}

} // namespace

const audio::Output WaveOut = {start, heard_frame, stop};

} // namespace platform::win32
