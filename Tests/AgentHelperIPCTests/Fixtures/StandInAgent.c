/* A stand-in for the installed agent in the helper's tests. It carries the agent's identity note, makes one
 * call on the helper's socket and prints what came back: "answered" (a reply), "error" (an error reply),
 * "refused" (closed unanswered) or "unreachable".
 *
 *   OrvellaStandInAgent <socket path> <message as hex> [--wait]   connects, sends the message, reads
 *   OrvellaStandInAgent --fd <n>                                  reads the answer on a socket it inherited
 *
 * With --wait it then stays until its standard input closes. */
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static void say(const char* text) {
    ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
    (void)ignored;
}

static void report(int fd) {
    /* [u32 length][u64 call id][u8 kind]: 2 is a reply, 3 an error. */
    unsigned char header[13];
    size_t got = 0;
    while (got < sizeof header) {
        const ssize_t count = read(fd, header + got, sizeof header - got);
        if (count <= 0) {
            break;
        }
        got += (size_t)count;
    }
    say(got < sizeof header ? "refused\n" : header[12] == 2 ? "answered\n" : "error\n");
}

static int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--fd") == 0) {
        report(atoi(argv[2]));
        return 0;
    }
    if (argc < 3) {
        return 2;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
        say("unreachable\n");
        return 3;
    }
    const size_t length = strlen(argv[2]) / 2;
    unsigned char* message = malloc(length + 1);
    for (size_t i = 0; message != NULL && i < length; ++i) {
        const int high = hexValue(argv[2][2 * i]);
        const int low = hexValue(argv[2][2 * i + 1]);
        if (high < 0 || low < 0) {
            return 2;
        }
        message[i] = (unsigned char)(high * 16 + low);
    }
    if (message == NULL || send(fd, message, length, MSG_NOSIGNAL) != (ssize_t)length) {
        say("refused\n");
    } else {
        report(fd);
    }
    free(message);
    if (argc == 4 && strcmp(argv[3], "--wait") == 0) {
        char byte;
        while (read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }
    return 0;
}
