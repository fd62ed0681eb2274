/* A program with an identity note for the peer checks: it waits until its standard input closes. Given a
 * folder, it first makes it its root (chroot), as a program run in a chroot. */
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1 && (chroot(argv[1]) != 0 || chdir("/") != 0)) {
        return 3;
    }
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
