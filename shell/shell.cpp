// Entry routine, console set-up, frame presentation, frame-rate title and music start/stop.
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdlib>

namespace hovetra {

platform::Handle ConsoleOut = nullptr;
// update_fps_title writes the four rate digits into bytes 4..7; byte 8 stays zero as the
// terminator.
char FpsTitle[9] = {'F', 'P', 'S', '=', 0, 0, 0, 0, 0};
float FpsLastTime = 0.0f;
float StartTime = 0.0f;
float SceneTime = 0.0f;
platform::Stream *MusicStream = nullptr;

namespace {
constexpr int KEY_ESCAPE = 27;
constexpr platform::SmallRect CONSOLE_WINDOW = {1, 1, 80, 50};
constexpr platform::Coord CONSOLE_SIZE = {80, 50};
constexpr platform::CursorInfo HIDDEN_CURSOR = {10, false};
constexpr unsigned CODE_PAGE = 850;
} // namespace

void set_up_console() {
    // Taken first: every later console call here and in present_frame writes through this handle.
    ConsoleOut = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    platform::SetConsoleTitleA(STARTUP_TITLE);
    platform::SetConsoleWindowInfo(ConsoleOut, true, &CONSOLE_WINDOW);
    platform::SetConsoleScreenBufferSize(ConsoleOut, CONSOLE_SIZE);
    platform::SetConsoleCursorInfo(ConsoleOut, &HIDDEN_CURSOR);
    platform::SetConsoleOutputCP(CODE_PAGE);
    platform::SetConsoleCP(CODE_PAGE);
}

void start_music() {
    // FMOD is initialised at 44100 Hz before the stream is opened.
    platform::FSOUND_Init(44100, 16, 0);
    MusicStream = platform::FSOUND_Stream_Open(MUSIC_FILE, 0, 0, 0);
    if (!MusicStream)
        platform::MessageBoxA(nullptr, "Impossible d'ouvrir la musique", "Incorrect fmod.DLL",
                              platform::MB_OK);
    // Turns on FMOD's FFT unit, which the scenes read each frame through FSOUND_DSP_GetSpectrum.
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    platform::FSOUND_Stream_Play(-1, MusicStream);
}

void stop_music() {
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    platform::FSOUND_Stream_Close(MusicStream);
    platform::FSOUND_Close();
}

namespace {

// The music and the timeline, timed from the start of playback.
void play_timeline() {
    start_music();
    // Taken after playback starts, so scene time 0 matches the start of the music.
    StartTime = static_cast<float>(platform::timeGetTime());
    run_timeline();
    stop_music();
}

} // namespace

int run_demo() {
    set_up_console();
    init_frame_pipeline();
    play_timeline();
    return 0;
}

int run_showing() {
    set_up_console();
    play_timeline();
    return 0;
}

void present_frame() {
    uint32_t written = 0;
    platform::WriteConsoleOutputCharacterA(ConsoleOut, reinterpret_cast<const char *>(CellChars), CELL_COUNT,
                                           {0, 0}, &written);
    platform::WriteConsoleOutputAttribute(ConsoleOut, CellAttrs, CELL_COUNT, {0, 0}, &written);
    // Reads at most one key per frame; only Escape ends the process, and any other key is consumed
    // and ignored.
    if (platform::_kbhit() == 1 && platform::_getch() == KEY_ESCAPE) std::exit(0);
    update_fps_title();
}

void update_fps_title() {
    uint32_t now = platform::timeGetTime();
    // Taken in double so that whole periods give whole rates (1 ms shows 1000, not 999).
    double dt = (static_cast<double>(now) - static_cast<double>(FpsLastTime)) / 1000.0;
    // Example: a 16 ms period gives 1/0.016 = 62.5, floored to 62, shown as FPS=0062.
    float rate = static_cast<float>(std::floor(1.0 / dt));
    if (!(rate >= 0.0f)) rate = 0.0f;   // a clock that ran backwards (or NaN) shows 0000
    if (rate > 9999.0f) rate = 9999.0f; // same millisecond, or too fast for four digits
    // Writes thousands, hundreds, tens and units into bytes 4..7 by dividing by 10^k and keeping
    // the remainder; 62 gives 0, 0, 6, 2.
    for (int k = 3; k >= 0; --k) {
        float p = static_cast<float>(std::pow(10.0, k));
        int d = static_cast<int>(rate / p);
        FpsTitle[7 - k] = static_cast<char>('0' + d);
        rate = rate - static_cast<float>(d) * p;
    }
    platform::SetConsoleTitleA(FpsTitle);
    // Read after the title is set, so the next period excludes this update's console call.
    FpsLastTime = static_cast<float>(platform::timeGetTime());
}

float scene_time_now() {
    // Subtracted in double so the millisecond clock keeps its precision before the result is
    // narrowed to float.
    return static_cast<float>((static_cast<double>(platform::timeGetTime()) - StartTime) / 1000.0);
}

} // namespace hovetra
