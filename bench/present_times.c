// Preloaded into hovetra --window by bench/window_pacing.sh: the time of every SDL_RenderPresent return, in
// nanoseconds on the monotonic clock, one a line into the file PRESENT_LOG names; the renderer on the first.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE *Log;
static void (*Real)(SDL_Renderer *);

void SDL_RenderPresent(SDL_Renderer *renderer) {
    if (!Real) {
        Real = (void (*)(SDL_Renderer *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
        const char *path = getenv("PRESENT_LOG");
        Log = path ? fopen(path, "w") : NULL;
        SDL_RendererInfo info;
        if (Log && SDL_GetRendererInfo(renderer, &info) == 0)
            fprintf(Log, "# renderer %s flags %#x\n", info.name, info.flags);
    }
    Real(renderer);
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (Log) {
        fprintf(Log, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
        fflush(Log);
    }
}
