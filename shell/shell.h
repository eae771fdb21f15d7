// Demo shell: entry routine, frame presentation, frame-rate title, music, timeline, picture scroller.
#pragma once
#include <cstdint>
#include "platform/platform.h"

namespace hovetra {

extern platform::Handle ConsoleOut; // console output handle, taken once at start-up
extern char FpsTitle[9];  // "FPS=" + four digits + zero byte; bytes 4-8 zero before the first update
extern float FpsLastTime; // clock in ms at the end of the previous title update; 0 before
extern float StartTime;   // clock in ms right after playback started
extern float SceneTime;   // seconds since playback start, set at the start of every frame
extern platform::Stream *MusicStream; // null when the music did not open

constexpr const char *STARTUP_TITLE = " by Quellbranox !  fullscreen = Alt + Entrer";
constexpr const char *MUSIC_FILE = "Morv-Quintaleb.ogg";

// The entry routine: console set-up, pipeline, music, the timeline, music stop; returns 0.
int run_demo();
// The entry routine without init_frame_pipeline, for a server that initialised it once before its
// showings: console set-up, music, the timeline, music stop; returns 0.
int run_showing();
// Console set-up steps: handle, start-up title, 80x50 window and buffer, hidden cursor, code page 850.
void set_up_console();
// Music start: init, open (message box on failure), spectrum on, play; then StartTime is taken.
void start_music();
// Music stop: spectrum off, close the stream, close the audio component.
void stop_music();

// Writes CellGrid to the console, ends the process on Escape, updates the title.
void present_frame();
// Shows the last frame period's rate as "FPS=" and four digits.
void update_fps_title();

// The chain of twenty time windows from 0 to 212.6 s.
void run_timeline();
// Scene time of a frame: (clock - StartTime) / 1000.
float scene_time_now();
// Last t shown, carried between windows for their entry tests.
extern float LastShownTime;
// Number 1..20 of the window running the current frame.
extern int32_t CurrentWindow;
// Called with the finished picture just before each conversion; null in the demo, set by tools.
extern void (*BeforeConvertHook)();

// A scene routine and the cell mode its frames are converted with.
struct SceneChoice {
    void (*scene)(float t);
    int32_t mode;
};
// Window 4's sub-scene by t: sphere cloud, computer, sphere chain or banner drum.
SceneChoice choose_window4_scene(float t);
// Window 13's greeting sub-scene by t.
SceneChoice choose_greeting(float t);
// Window 10 switches from the swirl and pulse cube to the picture scroller at 87.98 s.
bool shows_picture_scroller(float t);
// Window 15 switches from the striped torus to the lattice and logo after 166.09 s.
bool shows_group_logo(float t);
// What a window shows at t, for timing tables: "4 banner drum", "10 picture scroller", or just "7".
void window_label(int32_t window, float t, char *label, int size);

// The stored 55 x 127 picture: blue, green and red planes of 6992 floats (6985 values 0..255, 7 zeros).
constexpr int SCROLL_PICTURE_COLUMNS = 55;
constexpr int SCROLL_PICTURE_ROWS = 127;
constexpr int SCROLL_PLANE_SIZE = 6992;
extern const float ScrollPicture[3 * SCROLL_PLANE_SIZE];
// Draws 50 rows of the picture at columns 12..66, sliding with cos(4t), at depth 1000.
void draw_picture_scroller(float t);

} // namespace hovetra
