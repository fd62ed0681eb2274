/* A library the helper's tests try to bring into the stand-in agent with LD_PRELOAD: loaded, it says so. */
#include <unistd.h>

__attribute__((constructor)) static void announce(void) {
    ssize_t ignored = write(STDOUT_FILENO, "injected\n", 9);
    (void)ignored;
}
