// Program entry: the demo reads no arguments.
#include "shell/shell.h"

int main() {
    return hovetra::run_demo();
}
