// The adaptive model's normalisation, its stored form and its stores.
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalCore/AdaptiveThermalForecaster.hpp>
#include <ThermalCore/EphemeralAdaptiveThermalModelStore.hpp>
#include <ThermalCore/UserDefaultsAdaptiveThermalModelStore.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvella::adaptive_thermal_model_store_tests {
namespace {

using Snapshot = AdaptiveThermalModelSnapshot;

// These two non-finite values are the inputs that the snapshot constructor replaces and the
// decoder rejects, so several tests below reuse them.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// The store derives its key from this context. Dropping the comma and the bar gives "Mac16515",
// which is the suffix of key on the next line.
constexpr std::string_view context = "Mac16,5|15";
constexpr std::string_view key = "adaptive-thermal-model.v1.Mac16515";

std::vector<double> repeated(double value, std::size_t count) {
    return std::vector<double>(count, value);
}

// Renders the values as a JSON array through std::to_string, which writes six decimals. For
// example, {2, 2} becomes "[2.000000,2.000000]". The empty-text check puts commas only between
// elements.
std::string joined(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
        text += (text.empty() ? "" : ",") + std::to_string(value);
    }
    return "[" + text + "]";
}

// A stored model with the given fields, each a JSON fragment; an empty fragment leaves the key out.
std::string storedModel(std::string coefficients = "[0.9,0.1,0.1,-0.1,0.05]",
                        std::string covariance = joined(repeated(2, 25)), std::string count = "42",
                        std::string error = "1.25", std::string interval = "2.5", std::string version = "1") {
    std::string json;
    const auto add = [&](const char* name, const std::string& fragment) {
        if (!fragment.empty()) {
            json += (json.empty() ? "" : ",") + std::string("\"") + name + "\":" + fragment;
        }
    };
    add("version", version);
    add("coefficients", coefficients);
    add("covariance", covariance);
    add("observationCount", count);
    add("meanAbsoluteErrorCelsius", error);
    add("sampleIntervalSeconds", interval);
    return "{" + json + "}";
}

// Copies the text byte for byte, so invalid UTF-8 such as the "not JSON" case reaches the store
// unchanged.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Each call uses a fresh in-memory defaults with raw bytes under the key, so no case sees
// another's data. It returns an empty optional whenever the store refuses the bytes.
std::optional<Snapshot> loaded(const std::string& stored) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setData(key, bytes(stored));
    return UserDefaultsAdaptiveThermalModelStore(defaults, context).load();
}

TEST(AdaptiveThermalModelSnapshotTests, NormalisesEveryFieldAsItIsMade) {
    // The fresh model has the default coefficients, 50 on the covariance diagonal and 0 elsewhere,
    // no observations and a 2-second interval.
    const Snapshot fresh = Snapshot::fresh();
    EXPECT_EQ(fresh.version(), 1);
    EXPECT_EQ(fresh.coefficients(), (Snapshot::Coefficients{0.98, 0.04, 0.02, -0.04, 0}));
    EXPECT_EQ(fresh.covariance()[0], 50);
    EXPECT_EQ(fresh.covariance()[1], 0);
    EXPECT_EQ(fresh.covariance()[24], 50);
    EXPECT_EQ(fresh.observationCount(), 0);
    EXPECT_EQ(fresh.meanAbsoluteErrorCelsius(), 0);
    EXPECT_EQ(fresh.sampleIntervalSeconds(), 2);

    // Each coefficient to its own range, in both directions.
    const std::vector<double> wild{2, -1, 0.7, 0.5, -0.9};
    // Each coefficient is clamped to its own range, worked out from these two rows. The first goes
    // to [0.7, 1.02], e.g. 2 becomes 1.02 and 0.1 becomes 0.7. The second and third go to [0,
    // 0.5], the fourth to [-0.5, 0] and the fifth to [-0.3, 0.3].
    EXPECT_EQ(Snapshot(7, wild, Snapshot::initialCovariance(), 1, 1, 2).coefficients(),
              (Snapshot::Coefficients{1.02, 0, 0.5, 0, -0.3}));
    const std::vector<double> low{0.1, 0.6, -2, -0.6, 0.9};
    EXPECT_EQ(Snapshot(1, low, Snapshot::initialCovariance(), 1, 1, 2).coefficients(),
              (Snapshot::Coefficients{0.7, 0.5, 0, -0.5, 0.3}));
    // Anything but five finite coefficients: the defaults, all of them.
    for (const std::vector<double>& coefficients :
         {std::vector<double>{0.9, 0.1, 0.1, -0.1}, repeated(0.1, 6),
          std::vector<double>{0.9, 0.1, nan, -0.1, 0}, std::vector<double>{0.9, 0.1, 0.1, -infinity, 0}}) {
        // One bad entry or a wrong length replaces the whole vector, not only the offending
        // coefficient.
        EXPECT_EQ(Snapshot(1, coefficients, Snapshot::initialCovariance(), 1, 1, 2).coefficients(),
                  Snapshot::defaultCoefficients);
    }

    // Entries clamped to ±1e6 first, then a diagonal at or below 1e-6 raised to 1e-6.
    std::vector<double> covariance = repeated(0, 25);
    // Index 0 (5e6) is clamped to 1e6 and index 1 (-5e6, off the diagonal) stays negative at -1e6.
    // Index 6 (-3) is raised to 1e-6. Index 12 is exactly 1e-6 and is kept, while 2e-6 at index 18
    // passes unchanged.
    covariance[0] = 5e6;
    covariance[1] = -5e6;
    covariance[6] = -3;
    covariance[12] = 1e-6;
    covariance[18] = 2e-6;
    // This diagonal entry proves the order of the two steps: -5e6 is first clamped to -1e6 and
    // then raised to 1e-6.
    covariance[24] = -5e6;
    const Snapshot clampedCovariance(1, Snapshot::defaultCoefficients, covariance, 1, 1, 2);
    EXPECT_EQ(clampedCovariance.covariance()[0], 1e6);
    EXPECT_EQ(clampedCovariance.covariance()[1], -1e6);
    EXPECT_EQ(clampedCovariance.covariance()[2], 0);
    EXPECT_EQ(clampedCovariance.covariance()[6], 1e-6);
    EXPECT_EQ(clampedCovariance.covariance()[12], 1e-6);
    EXPECT_EQ(clampedCovariance.covariance()[18], 2e-6);
    EXPECT_EQ(clampedCovariance.covariance()[24], 1e-6);
    // A single NaN anywhere, or a length of 24 or 26, swaps in the whole initial covariance.
    std::vector<double> broken = repeated(1, 25);
    broken[7] = nan;
    for (const std::vector<double>& wrong : {repeated(1, 24), repeated(1, 26), broken}) {
        EXPECT_EQ(Snapshot(1, Snapshot::defaultCoefficients, wrong, 1, 1, 2).covariance(),
                  Snapshot::initialCovariance());
    }

    // The rows pin the scalar ranges. The count is clamped to [0, 10,000,000]. The error is
    // clamped to [0, 100], and NaN or infinity becomes 100. The interval is clamped to [0.5, 10],
    // and any non-finite value, even -infinity, becomes 2 rather than 0.5.
    const struct {
        std::int64_t count;
        double error, interval;
        std::int64_t expectedCount;
        double expectedError, expectedInterval;
    } scalars[] = {
        {-5, nan, nan, 0, 100, 2},  {20'000'000, -1, 0.3, 10'000'000, 0, 0.5},
        {7, 250, 11, 7, 100, 10},   {7, infinity, -infinity, 7, 100, 2},
        {7, 2.5, 3.5, 7, 2.5, 3.5},
    };
    for (const auto& row : scalars) {
        const Snapshot snapshot(1, Snapshot::defaultCoefficients, Snapshot::initialCovariance(), row.count,
                                row.error, row.interval);
        EXPECT_EQ(snapshot.observationCount(), row.expectedCount);
        EXPECT_EQ(snapshot.meanAbsoluteErrorCelsius(), row.expectedError);
        EXPECT_EQ(snapshot.sampleIntervalSeconds(), row.expectedInterval);
    }
}

TEST(AdaptiveThermalModelSnapshotTests, CodesAsOneJSONObject) {
    // Doubles are always written with a decimal point ("0.0", "50.0"), while the integer count is
    // not.
    const std::string json = encodeJSON(Snapshot::fresh());
    EXPECT_EQ(
        json,
        "{\"version\":1,\"coefficients\":[0.98,0.04,0.02,-0.04,0.0],\"covariance\":[50.0,0.0,0.0,0.0,0.0,"
        "0.0,50.0,0.0,0.0,0.0,0.0,0.0,50.0,0.0,0.0,0.0,0.0,0.0,50.0,0.0,0.0,0.0,0.0,0.0,50.0],"
        "\"observationCount\":0,\"meanAbsoluteErrorCelsius\":0.0,\"sampleIntervalSeconds\":2.0}");
    // All values lie inside their ranges, so normalisation leaves them alone. 1.0/3 and 2.05
    // compare equal after the round trip only if the encoder writes enough digits to reproduce
    // them exactly.
    const Snapshot learned(1, std::vector<double>{0.91, 0.13, 0.07, -0.11, 0.021}, repeated(0.3, 25), 12345,
                           1.0 / 3, 2.05);
    EXPECT_EQ(decodeJSON<Snapshot>(encodeJSON(learned)), learned);
}

TEST(AdaptiveThermalModelSnapshotTests, ADocumentWithANumberThatIsNotFiniteDoesNotDecode) {
    // JSON text cannot carry one, but a document from any other source could.
    for (const char* field :
         {"coefficients", "covariance", "meanAbsoluteErrorCelsius", "sampleIntervalSeconds"}) {
        // Builds the coded value tree directly, skipping JSON text, then overwrites either the
        // first element of an array field or the scalar itself with NaN.
        CodingValue document;
        encodeValue(document, Snapshot::fresh());
        for (auto& [name, value] : document.dictionary()) {
            if (name == field) {
                CodingValue& number = value.kind() == CodingValue::Kind::array ? value.array()[0] : value;
                number = CodingValue(nan);
            }
        }
        // Decoding throws instead of normalising, unlike the constructor, which silently replaces
        // non-finite values. The streamed field names the failing case.
        EXPECT_THROW(Decoder(document, CodingFormat::propertyList).decode<Snapshot>(), DecodingError)
            << field;
    }
}

// The filtering runs before a cap of 120 characters. The 130 x's plus "15" leave 132 characters,
// cut to 120. An empty context yields the bare prefix.
TEST(AdaptiveThermalModelStoreTests, KeysAreTheContextWithOnlyAlphanumericsDashesDotsAndUnderscores) {
    const struct {
        std::string context;
        std::string expected;
    } cases[] = {
        {"Mac16,5|15", "Mac16515"},
        {"Mac165|15", "Mac16515"},
        {"MacBookPro18,3|unknown", "MacBookPro183unknown"},
        {"a-b.c_d e/f:g", "a-b.c_defg"},
        // Letters and combining marks of any script are kept; symbols and invalid bytes are not.
        {"Mac\xC3\xA9\xE4\xB8\xAD|e\xCC\x81\xE2\x82\xAC\xF0\x9F\x94\xA5\xFF", "Mac\xC3\xA9\xE4\xB8\xAD"
                                                                              "e\xCC\x81"},
        {"", ""},
        {std::string(130, 'x') + "|15", std::string(120, 'x')},
        // 120 characters, each a letter with a combining accent, stay whole.
        {[] {
             // This builds 125 letter-and-accent pairs, and the next lambda builds 120. The cap
             // therefore counts each pair as one character and never splits one.
             std::string text;
             for (int i = 0; i < 125; ++i) {
                 text += "e\xCC\x81";
             }
             return text;
         }(),
         [] {
             std::string text;
             for (int i = 0; i < 120; ++i) {
                 text += "e\xCC\x81";
             }
             return text;
         }()},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(UserDefaultsAdaptiveThermalModelStore::storageKey(row.context),
                  "adaptive-thermal-model.v1." + row.expected)
            << row.context;
    }
}

TEST(AdaptiveThermalModelStoreTests, LoadsWhatItSavedUnderItsContextsKey) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // A key is computed at construction. An empty defaults loads nothing, and save stores exactly
    // the bytes of encodeJSON.
    UserDefaultsAdaptiveThermalModelStore store(defaults, context);
    EXPECT_EQ(store.key(), key);
    EXPECT_FALSE(store.load());
    const Snapshot model(1, std::vector<double>{0.93, 0.2, 0.05, -0.2, 0.01}, repeated(0.5, 25), 900, 1.75,
                         2.1);
    store.save(model);
    EXPECT_EQ(store.load(), model);
    const auto stored = defaults->data(key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), encodeJSON(model));

    // Another Mac model or major system version reads another key and starts fresh.
    EXPECT_FALSE(UserDefaultsAdaptiveThermalModelStore(defaults, "Mac16,5|16").load());
    // Both contexts reduce to "Mac16515", so they share one stored model.
    EXPECT_EQ(UserDefaultsAdaptiveThermalModelStore(defaults, "Mac165|15").load(), model);
}

// Each row names a document. Its flag says whether load succeeds, and for loaded rows it gives the
// expected coefficients, whether the covariance was reset and the count. A missing or foreign
// version still loads as 1. A missing required field, a number that overflows to infinity, null,
// text, a fractional count or a count past 64 bits rejects the whole document, where the
// constructor would have clamped.
TEST(AdaptiveThermalModelStoreTests, NormalisesWhatItCanReadAndIgnoresTheRest) {
    const Snapshot::Coefficients stored{0.9, 0.1, 0.1, -0.1, 0.05};
    const struct {
        const char* name;
        std::string json;
        bool loads;
        Snapshot::Coefficients coefficients;
        bool initialCovariance;
        std::int64_t count;
    } cases[] = {
        {"as written", storedModel(), true, stored, false, 42},
        {"no version",
         storedModel(joined({0.9, 0.1, 0.1, -0.1, 0.05}), joined(repeated(2, 25)), "42", "1.25", "2.5", ""),
         true, stored, false, 42},
        {"version 7",
         storedModel(joined({0.9, 0.1, 0.1, -0.1, 0.05}), joined(repeated(2, 25)), "42", "1.25", "2.5", "7"),
         true, stored, false, 42},
        {"four coefficients", storedModel("[0.9,0.1,0.1,-0.1]"), true, Snapshot::defaultCoefficients, false,
         42},
        {"24 covariance values", storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 24))), true,
         stored, true, 42},
        {"negative count", storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "-5"), true,
         stored, false, 0},
        {"integral numbers", storedModel("[1,0,0,0,0]"), true, {1, 0, 0, 0, 0}, false, 42},
        {"no covariance", storedModel("[0.9,0.1,0.1,-0.1,0.05]", ""), false, {}, false, 0},
        {"no coefficients", storedModel(""), false, {}, false, 0},
        {"no count",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), ""),
         false,
         {},
         false,
         0},
        {"no error",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "42", ""),
         false,
         {},
         false,
         0},
        {"no interval",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "42", "1.25", ""),
         false,
         {},
         false,
         0},
        {"an overflowing coefficient", storedModel("[1e999,0.1,0.1,-0.1,0.05]"), false, {}, false, 0},
        {"an overflowing covariance",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", "[-1e400," + joined(repeated(2, 24)).substr(1)),
         false,
         {},
         false,
         0},
        {"an overflowing error",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "42", "1e309"),
         false,
         {},
         false,
         0},
        {"NaN", storedModel("[NaN,0.1,0.1,-0.1,0.05]"), false, {}, false, 0},
        {"a null coefficient", storedModel("[null,0.1,0.1,-0.1,0.05]"), false, {}, false, 0},
        {"a fractional count",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "4.5"),
         false,
         {},
         false,
         0},
        {"a count past 64 bits",
         storedModel("[0.9,0.1,0.1,-0.1,0.05]", joined(repeated(2, 25)), "1e30"),
         false,
         {},
         false,
         0},
        {"text for numbers", storedModel("\"0.9\""), false, {}, false, 0},
        {"an array", "[1,2,3]", false, {}, false, 0},
        {"malformed JSON", storedModel().substr(0, 40), false, {}, false, 0},
        {"not JSON", "\xff\xfe", false, {}, false, 0},
        {"empty", "", false, {}, false, 0},
    };
    // ASSERT stops at the first row whose load result differs, so the field checks below only run
    // on documents that did load.
    for (const auto& row : cases) {
        const auto model = loaded(row.json);
        ASSERT_EQ(model.has_value(), row.loads) << row.name;
        if (!model) {
            continue;
        }
        EXPECT_EQ(model->version(), 1) << row.name;
        EXPECT_EQ(model->coefficients(), row.coefficients) << row.name;
        EXPECT_EQ(model->covariance() == Snapshot::initialCovariance(), row.initialCovariance) << row.name;
        EXPECT_EQ(model->observationCount(), row.count) << row.name;
    }

    // The same JSON stored as a string rather than data does not load. The store reads only data
    // values under its key.
    auto wrongKind = std::make_shared<InMemoryUserDefaults>();
    wrongKind->setString(key, storedModel());
    EXPECT_FALSE(UserDefaultsAdaptiveThermalModelStore(wrongKind, context).load());
}

TEST(AdaptiveThermalModelStoreTests, AModelThatDoesNotLoadStartsTheForecasterFresh) {
    // This document does not load, so the forecaster receives an empty optional and must equal a
    // fresh model.
    const auto fromStore = loaded(storedModel("[1e999,0.1,0.1,-0.1,0.05]"));
    const AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                               fromStore);
    EXPECT_EQ(forecaster.snapshot(), Snapshot::fresh());
    const AdaptiveThermalForecaster resumed(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                            loaded(storedModel()));
    // The loaded model carries its observation count of 42 into the forecaster's status.
    EXPECT_EQ(resumed.status().observationCount, 42);
}

TEST(AdaptiveThermalModelStoreTests, AFailedWriteIsNotReported) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsAdaptiveThermalModelStore store(defaults, context);
    // Once writes fail, save neither throws nor returns an error. The only trace is that a later
    // load finds nothing.
    defaults->setFailsWrites(true);
    store.save(Snapshot::fresh());
    EXPECT_FALSE(store.load());
}

TEST(AdaptiveThermalModelStoreTests, KeepsTheModelInItsSuiteOnDisk) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    // This points file-backed defaults at the temporary folder, so saving and the checks below
    // read and write suites there.
    environment.set("ORVELLA_CONFIG_HOME", folder.path().string());

    const Snapshot model(1, std::vector<double>{0.95, 0.05, 0.05, -0.05, 0}, repeated(1, 25), 300, 0.8, 2);
    UserDefaultsAdaptiveThermalModelStore(
        std::string(UserDefaultsAdaptiveThermalModelStore::defaultSuiteName), context)
        .save(model);
    EXPECT_EQ(UserDefaultsAdaptiveThermalModelStore("io.orvella.agent.adaptive-model", context).load(),
              model);
    EXPECT_TRUE(FileUserDefaults("io.orvella.agent.adaptive-model").data(key));

    // A suite name that cannot be opened falls back to the agent's standard suite.
    UserDefaultsAdaptiveThermalModelStore fallback("not/a/suite", context);
    fallback.save(model);
    EXPECT_EQ(fallback.load(), model);
    EXPECT_TRUE(FileUserDefaults("tech.larkspan.orvella.agent").data(key));
}

TEST(AdaptiveThermalModelStoreTests, TheEphemeralStoreKeepsNothing) {
    // Save discards the model, so load is always empty, and a forecaster given this store starts
    // fresh each time.
    EphemeralAdaptiveThermalModelStore store;
    store.save(Snapshot::fresh());
    EXPECT_FALSE(store.load());
}

} // namespace
} // namespace orvella::adaptive_thermal_model_store_tests
