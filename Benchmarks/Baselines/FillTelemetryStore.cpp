// Fills a telemetry store with a day of passes (one every 2 s, the newest now), as the agent would have
// stored them, for measuring an agent that opens a full store.
//
//   FillTelemetryStore DATABASE [ROWS]   (default 43,200 rows)
#include "StoredSnapshots.hpp"

#include <TelemetryStore/TelemetryStore.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    std::uint64_t rows = 43'200;
    if (argc < 2 || argc > 3 ||
        (argc == 3 && std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), rows).ec != std::errc{})) {
        std::fputs("usage: FillTelemetryStore DATABASE [ROWS]\n", stderr);
        return 2;
    }
    try {
        orvella::TelemetryStore store{argv[1], 86'400, "filled-day"};
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        for (std::uint64_t pass = 0; pass < rows; ++pass) {
            store.append(orvella::test::storedSnapshotAt(pass, now - 2.0 * static_cast<double>(rows - pass)));
            if ((pass + 1) % 4'320 == 0) {
                std::printf("%llu of %llu rows\n", static_cast<unsigned long long>(pass + 1),
                            static_cast<unsigned long long>(rows));
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FillTelemetryStore: %s\n", error.what());
        return 1;
    }
    return 0;
}
