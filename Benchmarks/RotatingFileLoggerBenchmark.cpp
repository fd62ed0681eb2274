// Events per second of the rotating file logger: one line per event, rotating as the file fills.
#include <Support/TemporaryFolder.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogger.hpp>
#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace orvella;

// Argument: the file limit in bytes. 16 KiB rotates every ~80 events, 5 MiB as the programs do.
void BM_RecordEvent(benchmark::State& state) {
    const test::TemporaryFolder folder;
    {
        RotatingFileLogger logger{RotatingFileLogConfiguration{folder.path() / "Logs", "agent.log", "agent",
                                                               state.range(0), 5, 0700, 0600, std::nullopt}};
        const EventMetadata metadata{
            {"outcome", "accepted"}, {"reason", "temperature_profile"}, {"error_type", "none"}};
        for (auto _ : state) {
            logger.record(ThermalLogLevel::info, "agent.control_update", metadata);
        }
        state.SetItemsProcessed(state.iterations());
    }
}
BENCHMARK(BM_RecordEvent)->Arg(16384)->Arg(5242880);

} // namespace
