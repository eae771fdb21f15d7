// hovetra-render's output files: checked writes, temporary names renamed when complete, cleanup on exit.
//
// A regular file (or a path that does not exist yet) is written under PATH.partial-PID and renamed over
// PATH only once every write, flush and close has succeeded. Any other existing path (a device, a FIFO)
// is written in place and never replaced. The first failure of an output is kept as a one-line reason.
// Temporary files, the helper process and empty folders made by the run are removed on every exit:
// discard_outputs on an error exit, and a handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT.
#pragma once
#include <cstddef>
#include <sys/types.h>

namespace render_output {

constexpr int OUTPUT_SLOTS = 4; // open at once: recording, index, one per-frame file, the video

// Installs the cleanup handler; SIGPIPE and SIGXFSZ are ignored so they show as failed writes.
void install_cleanup();

// Before rendering: PATH can be written as a file (not a folder, its folder exists and is writable).
bool check_output_file(const char *option, const char *path);
// Before rendering: DIR exists as a writable folder, made here when missing (removed again if left empty).
bool check_output_directory(const char *option, const char *dir);

// Opens PATH for writing; the slot number, or -1 with the reason in output_error.
int open_output(const char *path);
// Like open_output, for a helper process that writes the file itself: see output_write_path.
int reserve_output(const char *path);
// The path the helper writes: the temporary name, or PATH itself when it is written in place.
const char *output_write_path(int slot);
// True when the output goes straight into an existing device or FIFO.
bool output_in_place(int slot);

// Buffered write; false once anything written to this output has failed.
bool write_output(int slot, const void *data, size_t size);
// printf-style write of at most 1 KiB.
bool print_output(int slot, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Flushes, closes and renames into place; on failure removes the temporary and keeps the reason.
bool close_output(int slot);
// A whole file in one call: open, write, close.
bool write_output_file(const char *path, const void *data, size_t size);

// A helper process (ffmpeg) writing an output: stopped and reaped before the temporaries are removed.
void watch_helper(pid_t pid);
void forget_helper(); // after it has been reaped

// Stops the helper, closes every open output, removes every temporary and the folders left empty.
void discard_outputs();

// Flushes and closes standard output; false with the reason in output_error.
bool finish_stdout();

// Why the last failed call failed: "cannot write 'PATH': reason".
const char *output_error();

} // namespace render_output
