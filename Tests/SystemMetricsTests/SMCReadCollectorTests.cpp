// Generations, labels, plausibility ranges, fan records and the fan topology; then the device model.
#include <Support/SystemBridgeTest.hpp>
#include <SystemMetrics/SMCReadCollector.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvella::test::smc_read_collector_tests {
namespace {

// Starts from a value-initialised reading, so unused bytes of key and data type stay zero, then
// copies at most four characters of each; a longer string is cut to its first four and no
// terminator is written.
OVSMCNumericReading reading(const char* key, double value, const char* type = "flt ") {
    OVSMCNumericReading result{};
    std::memcpy(result.key, key, std::min<std::size_t>(std::strlen(key), 4));
    std::memcpy(result.data_type, type, std::min<std::size_t>(std::strlen(type), 4));
    result.value = value;
    return result;
}

// Every identity shares one model identifier and zero memory; only the architecture and processor
// name vary, and the optional wrapper lets a case stand for no hardware at all.
std::optional<HardwareIdentity> machine(CPUArchitecture architecture, std::optional<std::string> processor) {
    return HardwareIdentity{.modelIdentifier = "Mac16,5",
                            .architecture = architecture,
                            .processorName = std::move(processor),
                            .physicalMemoryBytes = 0};
}

// The table pins generationFor: no hardware gives 0, an x86_64 machine gives -1 even with a
// generation in its name, an unknown architecture still reads the name, the match ignores case
// (the all-capitals name gives 5), and a name without a generation, or no name, gives 0.
TEST(SMCReadCollection, GenerationFromTheProcessorName) {
    const struct {
        std::optional<HardwareIdentity> hardware;
        std::int32_t generation;
    } cases[] = {
        {std::nullopt, 0},
        {machine(CPUArchitecture::x86_64, "Apple M4 Max"), -1},
        {machine(CPUArchitecture::arm64, "Apple M3 Max"), 3},
        {machine(CPUArchitecture::arm64, "Apple M10"), 1}, // "m1" is found first
        {machine(CPUArchitecture::arm64, "APPLE M5 PRO"), 5},
        {machine(CPUArchitecture::arm64, "Apple Silicon"), 0},
        {machine(CPUArchitecture::arm64, std::nullopt), 0},
        {machine(CPUArchitecture::unknown, "Apple M2"), 2},
    };
    for (const auto& entry : cases) {
        // The failure message names the processor, "-" when the name is absent, or "none" when
        // there is no hardware, so a failing row can be found.
        EXPECT_EQ(SMCReadCollector::generationFor(entry.hardware), entry.generation)
            << (entry.hardware ? entry.hardware->processorName.value_or("-") : "none");
    }
    // The instance accessor applies the same rule to the identity passed at construction.
    EXPECT_EQ(SMCReadCollector(machine(CPUArchitecture::arm64, "Apple M4 Max")).generation(), 4);
}

// Each label is a zone name followed by the key. The zone depends on case and on more than a
// two-letter prefix: Tg and TG both name GPU zones, and Tf14 and Tf24 are GPU while Tf04 is CPU.
TEST(SMCReadCollection, LabelsAndFanNumbersByKey) {
    const struct {
        const char* key;
        const char* label;
    } labels[] = {
        {"TB0T", "Battery thermal zone TB0T"}, {"Tm0p", "Memory thermal zone Tm0p"},
        {"Tg0G", "GPU thermal zone Tg0G"},     {"TG0D", "GPU thermal zone TG0D"},
        {"Tf14", "GPU thermal zone Tf14"},     {"Tf24", "GPU thermal zone Tf24"},
        {"Tf04", "CPU thermal zone Tf04"},     {"TC0P", "CPU thermal zone TC0P"},
        {"Te05", "CPU thermal zone Te05"},     {"Tp01", "CPU thermal zone Tp01"},
        {"TaLP", "Airflow thermal zone TaLP"}, {"Ts0P", "Enclosure thermal zone Ts0P"},
        {"TH0x", "Storage thermal zone TH0x"}, {"TW0P", "System thermal zone TW0P"},
    };
    for (const auto& entry : labels) {
        EXPECT_EQ(SMCReadCollector::label(entry.key), entry.label);
    }
    // fanID takes the digit after F; a non-digit there, the three-character F1A, or a key that
    // does not start with F gives no number.
    EXPECT_EQ(SMCReadCollector::fanID("F3Ac"), std::optional<std::int64_t>{3});
    EXPECT_EQ(SMCReadCollector::fanID("FxAc"), std::nullopt);
    EXPECT_EQ(SMCReadCollector::fanID("F1A"), std::nullopt);
    EXPECT_EQ(SMCReadCollector::fanID("T1Ac"), std::nullopt);
}

// The values sit on the range edges: battery 80 is kept and 85 dropped, Tp at 125 kept and 4
// dropped, the default family at -10 kept and -10.5 dropped. An empty key and a NaN are dropped
// too, and survivors keep their input order.
TEST(SMCReadCollection, TemperaturesOutsideTheirZoneRangeAreDropped) {
    const std::vector<OVSMCNumericReading> readings{
        reading("TB0T", 85),  reading("TB1T", 80),  reading("Tp01", 4),
        reading("Tp05", 125), reading("TaLP", -10), reading("Ts0P", -10.5),
        reading("Tg0G", 60),  reading("", 50),      reading("Te05", std::numeric_limits<double>::quiet_NaN()),
    };
    const auto temperatures = SMCReadCollector::temperatureReadings(readings);
    std::vector<std::string> kept;
    for (const auto& temperature : temperatures) {
        kept.push_back(temperature.id);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"TB1T", "Tp05", "TaLP", "Tg0G"}));
    // A kept reading keeps its value but is marked estimated rather than good, with the SMC source
    // and the undocumented-signal note.
    EXPECT_EQ(temperatures[2],
              (TemperatureReading{.id = "TaLP",
                                  .label = "Airflow thermal zone TaLP",
                                  .celsius = Measurement<double>(
                                      -10.0, MeasurementQuality::estimated, MeasurementSource::appleSMC,
                                      "Undocumented SMC signal; display and analytics only")}));
}

// Records follow the actual-speed list, one per entry. A fan with an implausible or missing value
// keeps its record with that value unavailable: the 31000 rpm actual, F2's minimum (only a zeroed
// entry sits at its position), Fx's -1 minimum and its infinite maximum. Plausible values are
// marked good.
TEST(SMCReadCollection, FanRecordsAndUnavailableSpeeds) {
    const std::vector<OVSMCNumericReading> actual{reading("F0Ac", 31000), reading("F2Ac", 1800),
                                                  reading("FxAc", 1500)};
    const std::vector<OVSMCNumericReading> minimum{reading("F0Mn", 1350), OVSMCNumericReading{},
                                                   reading("FxMn", -1)};
    const std::vector<OVSMCNumericReading> maximum{reading("F0Mx", 5777), reading("F2Mx", 5777),
                                                   reading("FxMx", std::numeric_limits<double>::infinity())};
    const auto fans = SMCReadCollector::fanReadings(actual, minimum, maximum);
    ASSERT_EQ(fans.size(), 3u);
    const auto unavailable = Measurement<double>::unavailable(MeasurementSource::appleSMC);
    const auto good = [](double value) {
        return Measurement<double>::good(value, MeasurementSource::appleSMC);
    };
    EXPECT_EQ(
        fans[0],
        (FanReading{.id = 0, .actualRPM = unavailable, .minimumRPM = good(1350), .maximumRPM = good(5777)}));
    EXPECT_EQ(
        fans[1],
        (FanReading{.id = 2, .actualRPM = good(1800), .minimumRPM = unavailable, .maximumRPM = good(5777)}));
    // A key without a fan number takes its position.
    EXPECT_EQ(
        fans[2],
        (FanReading{.id = 2, .actualRPM = good(1500), .minimumRPM = unavailable, .maximumRPM = unavailable}));
}

// A report that agrees with the count seen gives active, and disagreement gives ambiguous. With no
// usable report (none, negative or NaN), a positive count is trusted, but zero fans then stay
// ambiguous; only a reported 0 with 0 seen confirms fanless. 2.5 is taken as 2, and 10 is accepted
// where 11 is not.
TEST(SMCReadCollection, FanTopologyFromReportAndObservation) {
    using Observation = FanTopologyObservation;
    const struct {
        std::optional<double> reported;
        std::int64_t observed;
        Observation expected;
    } cases[] = {
        {2.0, 2, Observation::active(2)},
        {2.0, 1, Observation::ambiguous()},
        {std::nullopt, 2, Observation::active(2)},
        {2.5, 2, Observation::active(2)},
        {0.0, 0, Observation::fanlessConfirmed()},
        {0.0, 1, Observation::ambiguous()},
        {11.0, 11, Observation::ambiguous()},
        {-1.0, 3, Observation::active(3)},
        {std::numeric_limits<double>::quiet_NaN(), 1, Observation::active(1)},
        {std::nullopt, 0, Observation::ambiguous()},
        {10.0, 10, Observation::active(10)},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SMCReadCollector::classifyFanTopology(entry.reported, entry.observed), entry.expected)
            << entry.reported.value_or(-99) << " / " << entry.observed;
    }
}

class SMCReadCollectionOnDevice : public BridgeTest {};

// Before startDevice every collection is empty, and an empty fan list classifies as ambiguous.
// After it, the device yields 33 temperatures, all estimated with the shared note, and two fans
// whose topology is active(2).
TEST_F(SMCReadCollectionOnDevice, TheM4CellAndNoController) {
    const SMCReadCollector collector(machine(CPUArchitecture::arm64, "Apple M4 Max"));
    EXPECT_TRUE(collector.collectTemperatures().empty());
    EXPECT_TRUE(collector.collectFans().empty());
    EXPECT_EQ(collector.collectFanTopology({}), FanTopologyObservation::ambiguous());

    startDevice();
    const auto temperatures = collector.collectTemperatures();
    EXPECT_EQ(temperatures.size(), 33u);
    for (const auto& temperature : temperatures) {
        EXPECT_EQ(temperature.celsius.quality(), MeasurementQuality::estimated);
        EXPECT_EQ(temperature.celsius.note(), std::string{SMCReadCollector::temperatureNote});
    }
    const auto fans = collector.collectFans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[1].id, 1);
    EXPECT_EQ(fans[0].minimumRPM, Measurement<double>::good(1350, MeasurementSource::appleSMC));
    EXPECT_EQ(collector.collectFanTopology(fans), FanTopologyObservation::active(2));
}

} // namespace
} // namespace orvella::test::smc_read_collector_tests
