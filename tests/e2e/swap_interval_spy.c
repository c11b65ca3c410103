/* Preloaded into a program to record each swap-interval request it makes of
 * SDL in the file named by SWAP_SPY_LOG, then pass the request on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

int SDL_GL_SetSwapInterval(int interval) {
    const char* path = getenv("SWAP_SPY_LOG");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (f) {
        fprintf(f, "SetSwapInterval %d\n", interval);
        fclose(f);
    }
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "SDL_GL_SetSwapInterval");
    return next ? next(interval) : -1;
}
