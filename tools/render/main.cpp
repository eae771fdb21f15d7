// hovetra-render: runs the demo's timeline on a virtual clock and writes PNGs, a recording, a video,
// raw dumps or a per-window timing table.
#include "output.h"
#include "platform/audio/audio.h"
#include "platform/offline/offline.h"
#include "platform/platform.h"
#include "platform/version.h"
#include "platform/posix/terminal_encoder.h"
#include "console_font.h"
#include "platform/picture/picture.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO // every file goes through output.h, where each write is checked
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp, so ffmpeg starts with this process's environment.
extern char **environ;

namespace {

using namespace hovetra;
namespace term = platform::terminal;
namespace picture = platform::picture;
namespace out = render_output;

const char *const USAGE = R"(usage: hovetra-render [options]

Runs the demo's timeline from 0 s on a virtual clock (no terminal, no sound) and writes what it shows.

Timing:
  --fps N               frames per second of the virtual clock (default 30)
  --from SECONDS        write frames from this scene time on (earlier frames are computed, not written)
  --to SECONDS          stop after this scene time (default: the end, 212.6)
Spectrum:
  --music FILE          music whose spectrum drives the scenes (default Morv-Quintaleb.ogg)
  --silent              all spectrum bins 0
  --spectrum-const V    every spectrum bin V
Outputs (any combination):
  --png DIR             one PNG per frame, drawn with a console font in the 16 console colours
  --font 8x8|8x16       font of --png and --video: 8x8 square cells (default; PNGs 640x400, video
                        1280x800, each pixel doubled) or the installed 8x16 console font (640x800)
  --png-at T1,T2,...    PNGs only of the first frames at or after these times (into --png DIR or .)
  --cast FILE           asciicast v2 recording (play it with asciinema)
  --video FILE.mp4      H.264 video with the music, made by ffmpeg
  --dump DIR            per frame: frame-NNNNN.cells (4000 chars, 4000 LE uint16 attributes),
                        frame-NNNNN.rgb (81*51*3 LE float32 before conversion); index.tsv
  --bench               per window and sub-scene: compute time per frame (median, min, max), the
                        conversion and terminal encode times (median) and terminal bytes per frame
  --help                this text
  --version             the program's name and version

A file appears under its name only once it is complete; an existing device or FIFO is written in place
(a video as fragmented MP4). Any write error, or an output path that cannot work, ends the run with
one message and exit status 2, and temporary files are removed, also on Ctrl-C and SIGTERM.
)";

// ---- options -------------------------------------------------------------------------------------

struct Options {
    double fps = 30.0;
    double from = 0.0;
    // The same as DEMO_END: by default the run writes up to the timeline's end.
    double to = 212.6;
    std::string music = MUSIC_FILE;
    bool silent = false;
    bool spectrum_const = false;
    // Used only when spectrum_const is set.
    float spectrum_value = 0.0f;
    std::string png_dir;
    bool font_8x16 = false;
    // Kept sorted ascending, so write_frame_outputs walks it with NextPngAt.
    std::vector<double> png_at;
    std::string cast;
    std::string video;
    std::string dump_dir;
    bool bench = false;
};

// Every error exit: temporaries and the video helper go first, then the one-line message.
[[noreturn]] void fail(const std::string &message) {
    out::discard_outputs();
    std::fprintf(stderr, "hovetra-render: %s\n", message.c_str());
    std::exit(2);
}

double parse_number(const std::string &option, const std::string &text, double low, double high) {
    char *end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod of an empty text gives 0 with end already at '\0', so empty is refused on its own;
    // "30fps" fails because end stops at 'f'.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < low || v > high)
        fail("bad value '" + text + "' for " + option);
    return v;
}

constexpr double DEMO_END = 212.6; // seconds: the timeline ends with the first frame at or past it

// A time as typed (up to 6 digits), or with 8, enough to tell a frame's single-precision time from it.
std::string seconds_text(double seconds, int digits = 6) {
    char text[32];
    // Six digits print 212.6 as "212.6"; a single-precision frame time near it needs eight to show
    // how it differs.
    std::snprintf(text, sizeof text, "%.*g", digits, seconds);
    return text;
}

// The virtual clock in milliseconds at a frame of the run.
uint32_t frame_clock_ms(int frame, double fps) {
    // Rounded from the frame number each time: at 30 fps frame 1 is 33 ms and frame 2 is 67 ms.
    return static_cast<uint32_t>(std::round(frame * 1000.0 / fps));
}

// Scene time of a frame, as the timeline reads it off the virtual clock (the run starts it at 0).
float frame_time(int frame, double fps) {
    // Moves the shared virtual clock, which is why main sets it back to 0 after the options are
    // parsed.
    platform::offline::set_time_ms(frame_clock_ms(frame, fps));
    return scene_time_now();
}

// Scene time of the last frame the run writes: the timeline's last, unless --to ends the run before.
// Frames are compared with --to as the scene time is kept, in single precision.
float last_written_time(double fps, double to) {
    float last = 0.0f;
    for (int frame = 0;; ++frame) {
        float t = frame_time(frame, fps);
        // Compared in float, so a --to equal to a frame's float time keeps that frame.
        if (t > static_cast<float>(to)) return last;
        last = t;
        // A frame at or past DEMO_END is the timeline's last one and is still written.
        if (static_cast<double>(t) >= DEMO_END) return last;
    }
}

// A time asked for must have a frame at or after it that the run writes.
void check_time(const char *option, double time, double to, float last) {
    std::string name = std::string(option) + " " + seconds_text(time);
    // Checked from the widest limit inward, so the message names the first one the time breaks.
    if (time > DEMO_END) fail(name + " is past the end of the demo, " + seconds_text(DEMO_END) + " s");
    if (time > to) fail(name + " is past --to " + seconds_text(to));
    if (time > static_cast<double>(last))
        fail(name + " is past the last frame, at " + seconds_text(static_cast<double>(last), 8) + " s");
}

void check_directory(const char *option, const std::string &dir) {
    if (!out::check_output_directory(option, dir.c_str())) fail(out::output_error());
}

void check_file(const char *option, const std::string &path) {
    if (!out::check_output_file(option, path.c_str())) fail(out::output_error());
}

Options parse_options(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as this option's value and moves i past it, failing when there
        // is none.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("missing value for " + a);
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            // finish_stdout reports a failed write of the help text as an error, not as success.
            if (!out::finish_stdout()) fail(out::output_error());
            std::exit(0);
        } else if (a == "--version") {
            std::printf("hovetra-render %s\n", platform::version_text());
            if (!out::finish_stdout()) fail(out::output_error());
            std::exit(0);
        } else if (a == "--fps") {
            o.fps = parse_number(a, value(), 1, 1000);
        } else if (a == "--from") {
            o.from = parse_number(a, value(), 0, 1e6);
        } else if (a == "--to") {
            o.to = parse_number(a, value(), 0, 1e6);
        } else if (a == "--music") {
            o.music = value();
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--spectrum-const") {
            o.spectrum_const = true;
            o.spectrum_value = static_cast<float>(parse_number(a, value(), -1e6, 1e6));
        } else if (a == "--png") {
            o.png_dir = value();
        } else if (a == "--font") {
            std::string font = value();
            if (font != "8x8" && font != "8x16") fail("bad value '" + font + "' for --font (8x8 or 8x16)");
            o.font_8x16 = font == "8x16";
        } else if (a == "--png-at") {
            std::string list = value();
            size_t start = 0;
            // The <= lets a trailing or doubled comma produce an empty piece, which parse_number
            // refuses: "1,2," fails.
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                o.png_at.push_back(parse_number(a, list.substr(start, comma - start), 0, 1e6));
                start = comma + 1;
            }
            std::sort(o.png_at.begin(), o.png_at.end());
        } else if (a == "--cast") {
            o.cast = value();
        } else if (a == "--video") {
            o.video = value();
        } else if (a == "--dump") {
            o.dump_dir = value();
        } else if (a == "--bench") {
            o.bench = true;
        } else {
            fail("unknown option '" + a + "' (see --help)");
        }
    }
    if (o.from > DEMO_END) fail("--from is past the end of the demo, " + seconds_text(DEMO_END) + " s");
    if (o.to < o.from) fail("--to is before --from");
    // last_written_time moves the virtual clock; main resets it to 0 before the run.
    const float last = last_written_time(o.fps, o.to);
    check_time("--from", o.from, o.to, last);
    for (double t : o.png_at) check_time("--png-at", t, o.to, last);
    if (o.silent && o.spectrum_const) fail("--silent and --spectrum-const exclude each other");
    // --png-at alone writes into the current directory.
    if (!o.png_at.empty() && o.png_dir.empty()) o.png_dir = ".";
    if (!o.cast.empty()) check_file("--cast", o.cast);
    if (!o.video.empty()) check_file("--video", o.video);
    // Only equal path strings are caught here.
    if (!o.cast.empty() && o.cast == o.video) fail("--cast and --video name the same file");
    // Checked after the default above, so "." is checked too.
    if (!o.png_dir.empty()) check_directory("--png", o.png_dir);
    if (!o.dump_dir.empty()) check_directory("--dump", o.dump_dir);
    return o;
}

// ---- per-frame files ----------------------------------------------------------------------------

void write_file(const std::string &path, const void *data, size_t size) {
    if (!out::write_output_file(path.c_str(), data, size)) fail(out::output_error());
}

std::string frame_name(const std::string &dir, int frame, const char *extension) {
    char name[32];
    // Frame 42 becomes "/frame-00042.png"; frames past 99999 take more digits and still fit.
    std::snprintf(name, sizeof name, "/frame-%05d.%s", frame, extension);
    return dir + name;
}

// ---- the picture: console font and colours --------------------------------------------------------

picture::CellFont Font = picture::FONT_8X8;
// Must outlive Font, which points into it.
std::vector<uint8_t> ConsoleFontRows; // the installed 8x16 font's glyphs, when it is used

void load_font(bool font_8x16) {
    if (!font_8x16) return;
    int height = 0;
    std::string error;
    if (!load_console_font_rows(&ConsoleFontRows, &height, &error)) fail(error);
    Font = {height, ConsoleFontRows.data()};
}

// Square cells go to video at twice their size, so players that scale smoothly keep them sharp.
int video_scale() {
    // An 8-row font is doubled: 640x400 cells become 1280x800; the 16-row font stays 640x800.
    return Font.height == 8 ? 2 : 1;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

void draw_cells(const uint8_t *chars, const uint16_t *attrs, int scale, Image *image) {
    image->width = picture::picture_width(Font, scale);
    image->height = picture::picture_height(Font, scale);
    image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
    // Three bytes per pixel, rows image->width * 3 bytes apart, as stbi and ffmpeg's rgb24 expect.
    picture::draw_cells(chars, attrs, Font, scale, 3, image->rgb.data(), image->width * 3);
}

void write_png_bytes(void *slot, void *data, int size) {
    // The result is dropped; close_output reports any failed write of the slot.
    out::write_output(*static_cast<int *>(slot), data, static_cast<size_t>(size)); // checked at the close
}

void write_png(const std::string &path, const Image &image) {
    int slot = out::open_output(path.c_str());
    if (slot < 0) fail(out::output_error());
    bool encoded = stbi_write_png_to_func(write_png_bytes, &slot, image.width, image.height, 3,
                                          image.rgb.data(), image.width * 3) != 0;
    if (!encoded) fail("cannot encode '" + path + "' as PNG");
    if (!out::close_output(slot)) fail(out::output_error());
}

// ---- asciicast -----------------------------------------------------------------------------------

int Cast = -1; // output slot of the recording

// Writes DATA as the inside of a JSON string, a chunk at a time.
void write_json_string(int slot, const char *data, size_t size) {
    char chunk[1024];
    size_t used = 0;
    for (size_t i = 0; i < size; ++i) {
        if (used + 6 > sizeof chunk) { // room for the longest escape
            out::write_output(slot, chunk, used);
            used = 0;
        }
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '"' || c == '\\') {
            chunk[used++] = '\\';
            chunk[used++] = static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            const char *hex = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            std::memcpy(chunk + used, escape, sizeof escape);
            used += sizeof escape;
        } else {
            chunk[used++] = static_cast<char>(c);
        }
    }
    out::write_output(slot, chunk, used);
}

void cast_event(double time, const char *data, size_t size) {
    // One asciicast output event: [time, "o", "data"] on its own line.
    out::print_output(Cast, "[%.6f, \"o\", \"", time);
    write_json_string(Cast, data, size);
    if (!out::write_output(Cast, "\"]\n", 3)) fail(out::output_error());
}

// ---- ffmpeg --------------------------------------------------------------------------------------

pid_t Ffmpeg = -1;
int FfmpegInput = -1;
int Video = -1; // output slot of the video, written by ffmpeg

void start_ffmpeg(const Options &o, bool with_music) {
    // ffmpeg writes the file at output_write_path; the slot is closed in finish_ffmpeg once ffmpeg
    // has exited.
    Video = out::reserve_output(o.video.c_str());
    if (Video < 0) fail(out::output_error());
    int pipe_fds[2];
    // Both ends close on exec; dup2 onto descriptor 0 gives ffmpeg only the read end, so closing
    // our write end is the end of its input.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) fail("cannot create a pipe for ffmpeg");
    std::string size = std::to_string(picture::picture_width(Font, video_scale())) + "x" +
                       std::to_string(picture::picture_height(Font, video_scale()));
    std::string rate = std::to_string(o.fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f",     "rawvideo",     "-pix_fmt",  "rgb24", "-s",
                                     size,     "-r",           rate,        "-i",    "pipe:0"};
    if (with_music) {
        // The music is started at --from so the sound lines up with the first written frame;
        // -shortest ends at the shorter stream.
        args.insert(args.end(), {"-ss", std::to_string(o.from), "-i", "file:" + o.music, "-map", "0:v",
                                 "-map", "1:a", "-c:a", "aac", "-b:a", "192k", "-shortest"});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"});
    // A device or FIFO cannot seek back to finish the header: fragments need no going back.
    if (out::output_in_place(Video)) args.insert(args.end(), {"-movflags", "frag_keyframe+empty_moov"});
    // "file:" so that a colon in the name is not read as an ffmpeg protocol.
    args.insert(args.end(), {"-f", "mp4", std::string("file:") + out::output_write_path(Video)});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    int rc = posix_spawnp(&Ffmpeg, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end.
    close(pipe_fds[0]);
    if (rc != 0) {
        close(pipe_fds[1]);
        // A non-zero result means ffmpeg could not be started at all.
        fail("ffmpeg is not installed (Debian package ffmpeg); --video needs it");
    }
    out::watch_helper(Ffmpeg);
    FfmpegInput = pipe_fds[1];
}

void feed_ffmpeg(const Image &image) {
    const uint8_t *p = image.rgb.data();
    size_t left = image.rgb.size();
    while (left > 0) {
        // write may take only part of the frame; the loop goes on until all of it is sent.
        ssize_t n = write(FfmpegInput, p, left);
        if (n < 0 && errno == EINTR) continue;
        // n of 0, or an error other than EINTR, ends the run.
        if (n <= 0) fail("ffmpeg stopped reading (see its message above)");
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void finish_ffmpeg(const Options &o) {
    close(FfmpegInput); // ffmpeg reads the end of its input and finishes the file
    int status = 0;
    pid_t reaped;
    // Retried on EINTR until ffmpeg is reaped.
    while ((reaped = waitpid(Ffmpeg, &status, 0)) < 0 && errno == EINTR) {
    }
    out::forget_helper(); // reaped: its pid may belong to someone else from now on
    // A signal or a non-zero exit status counts as failure.
    if (reaped != Ffmpeg || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("ffmpeg failed to write '" + o.video + "'");
    if (!out::close_output(Video)) fail(out::output_error());
}

// ---- the run -------------------------------------------------------------------------------------

Options Opt;
// Counts every frame computed, also those before --from, so frame file numbers match the timeline.
int Frame = 0;     // index of the frame just presented, from the start of the timeline
bool Done = false; // past --to: the remaining frames are not written
// Next unused entry of the sorted Opt.png_at.
size_t NextPngAt = 0;
Image PngImage, VideoImage;
int Index = -1; // output slot of the dump's index.tsv
// Each screen holds what its own encoder last sent, so each diff runs against its own previous
// frame.
term::ShownScreen CastScreen, BenchScreen;
std::vector<char> TermBytes(term::FRAME_BYTES_MAX);
std::chrono::steady_clock::time_point FrameStart;
std::chrono::steady_clock::time_point ConvertStart; // just before convert_frame
// Frames expected between --from and the end, used only for the progress bar.
int FramesToWrite = 0;
std::chrono::steady_clock::time_point RunStart;

// Parallel vectors with one entry per written frame of a label, at the same index.
struct BenchRow {
    std::vector<double> ms;
    std::vector<float> t;           // scene time of each frame, s
    std::vector<double> convert_us; // convert_frame and the offline console writes
    std::vector<double> encode_us;  // the diffed terminal encode
    std::vector<double> bytes;
};
std::map<std::string, BenchRow> Bench;
// Labels in first-seen order; Bench alone would print them sorted by name.
std::vector<std::string> BenchOrder;

std::string window_label(int window, float t) {
    char label[64];
    hovetra::window_label(window, t, label, sizeof label);
    return label;
}

bool writing(float t) { // the frame past --to is computed but leaves no file
    return !Done && t >= Opt.from && t <= static_cast<float>(Opt.to);
}

// Runs via BeforeConvertHook, while FrameBuffer still holds the finished picture, and marks the
// start of the timed conversion.
void before_convert() {
    ConvertStart = std::chrono::steady_clock::now();
    if (Opt.dump_dir.empty() || !writing(SceneTime)) return;
    // The raw float grid, 81*51*3*4 = 49572 bytes.
    write_file(frame_name(Opt.dump_dir, Frame, "rgb"), FrameBuffer, sizeof FrameBuffer); // little-endian host
}

void show_progress(float t) {
    // Drawn only when standard error is a terminal.
    if (!isatty(2) || FramesToWrite <= 0) return;
    static int shown = -1;
    // With --from 10 at 30 fps, t = 11 gives 30 frames done.
    int done = std::min(FramesToWrite, static_cast<int>((t - Opt.from) * Opt.fps));
    if (done == shown) return;
    shown = done;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - RunStart).count();
    // Frame includes frames computed before --from, so the rate is of all frames computed.
    double rate = elapsed > 0 ? Frame / elapsed : 0;
    double left = rate > 0 ? (FramesToWrite - done) / rate : 0;
    // 150 of 300 frames draws 15 '#'.
    int bar = FramesToWrite ? 30 * done / FramesToWrite : 30;
    std::fprintf(stderr, "\r[%-30s] %d/%d frames  %.1f fps  %.0f s left ", std::string(bar, '#').c_str(),
                 done, FramesToWrite, rate, left);
}

void write_frame_outputs(float t) {
    const uint8_t *chars = CellChars;
    const uint16_t *attrs = CellAttrs;
    // --png alone writes every frame; with --png-at only the frames the loop below picks.
    bool png_now = !Opt.png_dir.empty() && Opt.png_at.empty();
    // Several times falling before the same frame are all used up here and give one PNG.
    while (NextPngAt < Opt.png_at.size() && t >= Opt.png_at[NextPngAt]) {
        png_now = true;
        ++NextPngAt;
    }
    if (png_now) {
        draw_cells(chars, attrs, 1, &PngImage);
        write_png(frame_name(Opt.png_dir, Frame, "png"), PngImage);
    }
    if (!Opt.video.empty()) {
        draw_cells(chars, attrs, video_scale(), &VideoImage);
        feed_ffmpeg(VideoImage);
    }
    if (Cast >= 0) {
        size_t n = term::encode_frame(chars, attrs, CastScreen.layout, &CastScreen, TermBytes.data(),
                                      TermBytes.size());
        // Recording time counts from --from; an empty diff adds no event.
        if (n > 0) cast_event(t - Opt.from, TermBytes.data(), n);
    }
    if (!Opt.dump_dir.empty()) {
        uint8_t cells[CELL_COUNT * 3];
        // The 4000 characters, then each attribute as two bytes, low byte first.
        std::memcpy(cells, chars, CELL_COUNT);
        for (int i = 0; i < CELL_COUNT; ++i) {
            cells[CELL_COUNT + 2 * i] = static_cast<uint8_t>(attrs[i] & 0xFF);
            cells[CELL_COUNT + 2 * i + 1] = static_cast<uint8_t>(attrs[i] >> 8);
        }
        write_file(frame_name(Opt.dump_dir, Frame, "cells"), cells, sizeof cells);
        if (!out::print_output(Index, "%d\t%.6f\t%d\t%d\t%.9g\t%.9g\t%.9g\t%.9g\t%d\n", Frame, t,
                               CurrentWindow, CellMode, FocalLength, LightPosition[0], LightPosition[1],
                               LightPosition[2], OverlayFlag))
            fail(out::output_error());
    }
}

void record_bench(float t, double ms, double convert_us) {
    std::string label = window_label(CurrentWindow, t);
    // try_emplace adds an empty row the first time a label is seen.
    auto [row, fresh] = Bench.try_emplace(label);
    if (fresh) BenchOrder.push_back(label);
    row->second.ms.push_back(ms);
    row->second.t.push_back(t);
    row->second.convert_us.push_back(convert_us);
    auto start = std::chrono::steady_clock::now();
    // Timed with BenchScreen, so the figures are the same whether or not a recording is made.
    size_t n = term::encode_frame(CellChars, CellAttrs, BenchScreen.layout, &BenchScreen, TermBytes.data(),
                                  TermBytes.size());
    auto end = std::chrono::steady_clock::now();
    row->second.encode_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    row->second.bytes.push_back(static_cast<double>(n));
}

// Runs after each frame's console writes: outputs, then the virtual clock moves on.
void on_present() {
    auto converted = std::chrono::steady_clock::now();
    // The music decoded up to this frame, as the page does every frame, so that no frame pays for the
    // seconds of frames before it that read no spectrum.
    if (!Done) platform::audio::keep_decoded(platform::timeGetTime());
    auto now = std::chrono::steady_clock::now();
    // From the end of the previous on_present to now: the frame's scenes, conversion, console
    // writes and decoding, without the previous frame's output writing.
    double ms = std::chrono::duration<double, std::milli>(now - FrameStart).count();
    double convert_us = std::chrono::duration<double, std::micro>(converted - ConvertStart).count();
    float t = SceneTime;
    if (t > static_cast<float>(Opt.to)) Done = true; // as last_written_time compares
    if (writing(t)) {
        if (Opt.bench) record_bench(t, ms, convert_us);
        write_frame_outputs(t);
        show_progress(t);
    }
    ++Frame;
    // Past --to the clock jumps beyond the last window so the timeline ends after one more frame.
    platform::offline::set_time_ms(Done ? 1000000 : frame_clock_ms(Frame, Opt.fps));
    // Taken after the outputs, so writing files is not counted in the next frame's time.
    FrameStart = std::chrono::steady_clock::now();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // An even count averages the middle two: {1, 2, 3, 4} gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One line per window, then the conversion and encode over every frame written, as one sum per frame.
void print_bench() {
    std::printf("%-24s %7s %10s %10s %10s %9s %11s %10s %12s\n", "window", "frames", "median_ms", "min_ms",
                "max_ms", "max_at_s", "convert_us", "encode_us", "bytes_median");
    std::vector<double> both_us;
    for (const std::string &label : BenchOrder) {
        const BenchRow &row = Bench[label];
        // Index of the slowest frame, so its scene time can be printed beside it.
        size_t slowest = static_cast<size_t>(std::max_element(row.ms.begin(), row.ms.end()) - row.ms.begin());
        std::printf("%-24s %7zu %10.3f %10.3f %10.3f %9.3f %11.1f %10.1f %12.0f\n", label.c_str(),
                    row.ms.size(), median(row.ms), *std::min_element(row.ms.begin(), row.ms.end()),
                    row.ms[slowest], static_cast<double>(row.t[slowest]), median(row.convert_us),
                    median(row.encode_us), median(row.bytes));
        // Conversion and encode summed frame by frame, since their medians do not add.
        for (size_t i = 0; i < row.ms.size(); ++i) both_us.push_back(row.convert_us[i] + row.encode_us[i]);
    }
    if (!both_us.empty())
        std::printf("convert + encode per frame: median %.1f us over %zu frames\n", median(both_us),
                    both_us.size());
}

void set_up_spectrum() {
    platform::FSOUND_Init(44100, 16, 0);
    // With --silent or --spectrum-const no music is opened and every bin holds the one value.
    if (Opt.silent) {
        platform::offline::set_spectrum_all(0.0f);
    } else if (Opt.spectrum_const) {
        platform::offline::set_spectrum_all(Opt.spectrum_value);
    } else {
        MusicStream = platform::FSOUND_Stream_Open(Opt.music.c_str(), 0, 0, 0);
        if (!MusicStream)
            fail("cannot open music '" + Opt.music + "': " + platform::audio::open_failure() +
                 " (use --silent to render without it)");
    }
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    platform::FSOUND_Stream_Play(-1, MusicStream);
}

} // namespace

int main(int argc, char **argv) {
    out::install_cleanup(); // also turns a dead ffmpeg or reader into a failed write, reported
    Opt = parse_options(argc, argv);
    init_frame_pipeline();
    // The font is needed only for pictures: PNGs and video.
    if (!Opt.png_dir.empty() || !Opt.video.empty()) load_font(Opt.font_8x16);
    // Back to 0, since checking the options moved the virtual clock.
    platform::offline::set_time_ms(0);
    set_up_spectrum();
    StartTime = 0.0f;
    term::forget_screen(&CastScreen);
    term::forget_screen(&BenchScreen);
    CastScreen.layout = BenchScreen.layout = term::layout_for_terminal(SCREEN_COLUMNS, SCREEN_ROWS);

    if (!Opt.cast.empty()) {
        Cast = out::open_output(Opt.cast.c_str());
        if (Cast < 0) fail(out::output_error());
        // The asciicast v2 header line with the 80x50 screen.
        out::print_output(Cast, "{\"version\": 2, \"width\": %d, \"height\": %d, \"title\": \"hovetra\"}\n",
                          SCREEN_COLUMNS, SCREEN_ROWS);
        // Ten bytes: the cursor-hide and clear-screen sequences.
        cast_event(0.0, "\x1b[?25l\x1b[2J", 10); // hide the cursor, clear
    }
    if (!Opt.dump_dir.empty()) {
        Index = out::open_output((Opt.dump_dir + "/index.tsv").c_str());
        if (Index < 0) fail(out::output_error());
        out::print_output(Index,
                          "frame\tt\twindow\tcell_mode\tfocal_length\tlight_x\tlight_y\tlight_z\toverlay\n");
    }
    // Music goes into the video only when it drives the spectrum.
    if (!Opt.video.empty()) start_ffmpeg(Opt, !Opt.silent && !Opt.spectrum_const);

    // With --from 10 and --to 20 at 30 fps, 300 + 1 = 301 frames.
    FramesToWrite = static_cast<int>((std::min(Opt.to, 212.6) - Opt.from) * Opt.fps) + 1;
    RunStart = std::chrono::steady_clock::now();
    // Both hooks are set just before the timeline and removed right after it.
    BeforeConvertHook = before_convert;
    platform::offline::set_present_hook(on_present);
    FrameStart = std::chrono::steady_clock::now();
    run_timeline();
    platform::offline::set_present_hook(nullptr);
    BeforeConvertHook = nullptr;
    // Ends the progress line so later output starts on a new line.
    if (isatty(2) && FramesToWrite > 0) std::fputc('\n', stderr);

    // ffmpeg finishes first, so the video is complete before the other outputs close.
    if (!Opt.video.empty()) finish_ffmpeg(Opt);
    if (Cast >= 0) {
        // The last event resets attributes and shows the cursor, at the recording's end time.
        cast_event(std::max(0.0, std::min(Opt.to, 212.6) - Opt.from), "\x1b[0m\x1b[?25h", 10);
        if (!out::close_output(Cast)) fail(out::output_error());
    }
    if (Index >= 0 && !out::close_output(Index)) fail(out::output_error());
    if (Opt.bench) {
        print_bench();
        if (!out::finish_stdout()) fail(out::output_error());
    }
    platform::FSOUND_Stream_Close(MusicStream);
    platform::FSOUND_Close();
    return 0;
}
