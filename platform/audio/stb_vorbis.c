/* The Ogg Vorbis decoder from Debian's libstb-dev, compiled here so that sanitizers and the fuzzer see it. */
#include <stb_vorbis.h>
