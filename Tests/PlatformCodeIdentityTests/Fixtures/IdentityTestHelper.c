/* A program with an identity note for the peer checks: it waits until its standard input closes. */
#include <unistd.h>

int main(void) {
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
