// The yardstick of the agent's memory: a program linked with everything the agent links that opens the
// same telemetry database, reads its schema and row count, and waits.
//
//   StoreOpenBaseline DATABASE SECONDS
#include <AgentRuntime/VaskelMain.hpp>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Keeps the agent's whole program in this one, so that the same code and libraries are mapped.
    volatile auto agentEntry = &orvella::VaskelMain::main;
    (void)agentEntry;
    unsigned seconds = 0;
    if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), seconds).ec != std::errc{} ||
        seconds == 0) {
        std::fputs("usage: StoreOpenBaseline DATABASE SECONDS\n", stderr);
        return 2;
    }
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sqlite3_errmsg(database));
        return 1;
    }
    sqlite3_stmt* count = nullptr;
    long long rows = -1;
    if (sqlite3_prepare_v2(database, "SELECT count(*) FROM dashboard_snapshots;", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
    std::printf("%lld rows\n", rows);
    std::fflush(stdout);
    ::sleep(seconds);
    sqlite3_close(database);
    return 0;
}
