// Program entry: the demo reads no arguments; the platform may take its own (which display to use).
#include "platform/platform.h"
#include "shell/shell.h"

int main(int argc, char **argv) {
    if (!platform::read_backend_options(argc, argv)) return 2;
    return hovetra::run_demo();
}
