// The server backend: hovetra --serve shows the demo to terminal viewers over TCP (telnet or raw).
// A listener accepts viewers and keeps them on a waiting screen; every showing runs the whole demo in
// a process of its own, forked with the viewers that were waiting, each paced by its own terminal.
#pragma once
#include "platform/platform.h"

namespace platform::serve {

constexpr int SHOWING_INTERVAL_S = 10; // a new showing starts at most this often
constexpr double DEFAULT_FPS = 60.0;   // frames per second of a showing, at most

// The server's options, rows of the demo's option table: each takes its value, false when refused.
bool take_serve(const char *value);           // [HOST:]PORT, HOST an IPv4 address (default 127.0.0.1)
bool take_serve_fps(const char *value);       // 1 to 60
bool take_max_viewers(const char *value);     // 1 to 1024
bool take_max_per_address(const char *value); // 1 to 1024
// After all options: false, with a message, when a server option came without --serve.
bool check_options();
bool serving();

// Binds the listening socket (one line and exit 1 when it cannot), runs prepare once (the frame
// pipeline, shared by every showing), then serves until SIGINT or SIGTERM, which end it with 0.
// In each showing's process it returns what showing returns; scene_time is the time of the frame
// being presented, for the log.
int run_server(void (*prepare)(), int (*showing)(), const char *music_file, const float *scene_time);

} // namespace platform::serve

// The platform calls inside a showing; backend_choice.cpp and music.cpp send them here when serving.
namespace platform::serve_backend {

Handle GetStdHandle(uint32_t which);
bool SetConsoleTitleA(const char *title);
bool WriteConsoleOutputCharacterA(Handle console, const char *chars, uint32_t length, Coord start,
                                  uint32_t *written);
bool WriteConsoleOutputAttribute(Handle console, const uint16_t *attrs, uint32_t length, Coord start,
                                 uint32_t *written); // sends the frame to every viewer that is ready
int _kbhit(); // 1 (Escape, which ends the showing) once no viewer is left or the server stops
int _getch();
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned type); // logged
Stream *FSOUND_Stream_Open(const char *name); // the stream the listener opened, when it is this file

} // namespace platform::serve_backend
