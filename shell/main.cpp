// Program entry: the demo reads no arguments; the platform may take its own (which display to use, or
// a server for terminal viewers).
#include "platform/platform.h"
#include "shell/shell.h"
#include "textmode/textmode.h"
#ifdef HOVETRA_SERVE
#include "platform/music_path.h"
#include "platform/serve/serve.h"
#endif

int main(int argc, char **argv) {
    if (!platform::read_backend_options(argc, argv)) return 2;
#ifdef HOVETRA_SERVE
    if (platform::serve::serving())
        return platform::serve::run_server(hovetra::init_frame_pipeline, hovetra::run_showing,
                                           platform::find_music_file(hovetra::MUSIC_FILE),
                                           &hovetra::SceneTime);
#endif
    return hovetra::run_demo();
}
