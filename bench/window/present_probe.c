// Preloaded into the game by window_figures.py: counts the frames the game
// hands the screen (SDL_RenderPresent, SDL_UpdateWindowSurface and
// SDL_UpdateWindowSurfaceRects) into a small shared file named by
// PRESENT_LOG: the count, then the monotonic time of the first, in ns.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile int64_t* slots;

static void note(void) {
  if (!slots) {
    const char* file = getenv("PRESENT_LOG");
    if (!file) return;
    int fd = open(file, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, 4096) != 0) {
      close(fd);
      return;
    }
    void* page = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (page == MAP_FAILED) return;
    slots = page;
  }
  if (slots[0] == 0) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    slots[1] = (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
  }
  slots[0]++;
}

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  note();
  real(renderer);
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  note();
  return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static int (*real)(void*, const void*, int);
  if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  note();
  return real(window, rects, count);
}
