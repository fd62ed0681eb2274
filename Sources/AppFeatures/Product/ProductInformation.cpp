// The app's own product record and release history.
#include <AppFeatures/Product/ProductInformation.hpp>
#include <utility>

namespace orvella {

namespace {

// A function-local static is built once, on the first call, even when callers race, and a
// reference to it is returned. The rows are newest first, as releaseNotes() promises, so a new
// release belongs at the top with a version not yet listed.
const std::vector<ProductReleaseNote>& releaseHistory() {
    static const std::vector<ProductReleaseNote> notes{
        {QStringLiteral("0.7.0"),
         QStringLiteral("Diagnostics sharing, reliable reopen and menu bar, bounded charts, System Max and "
                        "open-source product info.")},
        {QStringLiteral("0.6.0"),
         QStringLiteral("Privacy-bounded rotating file logs and a standard macOS installer.")},
        {QStringLiteral("0.5.0"),
         QStringLiteral("Interactive history, RPM and cooling charts, custom profiles and adaptive "
                        "intelligence.")},
        {QStringLiteral("0.4.0"),
         QStringLiteral("Reliable fan-control lifecycle, clearer Cool Now states and physical feedback.")},
        {QStringLiteral("0.3.0"),
         QStringLiteral("Smart cooling profiles, Cool Now and the privileged fan-control service.")},
        {QStringLiteral("0.2.0"),
         QStringLiteral("Thermal episodes, workload impact, forecasting and recurring workload detection.")},
        {QStringLiteral("0.1.0"),
         QStringLiteral("Local system monitoring, application impact and bounded history.")},
    };
    return notes;
}

} // namespace

// Private, so outside the class a record comes only from orvella(); each argument is moved into
// its member, none is checked.
ProductInformation::ProductInformation(QString version, QString build, QString developerName,
                                       QString studioName, QUrl websiteURL, QString origin,
                                       std::vector<ProductReleaseNote> releaseNotes)
    : version_(std::move(version)), build_(std::move(build)), developerName_(std::move(developerName)),
      studioName_(std::move(studioName)), websiteURL_(std::move(websiteURL)), origin_(std::move(origin)),
      releaseNotes_(std::move(releaseNotes)) {}

// The version and build pass through unchanged. The address is parsed in strict mode, where a
// malformed text gives an invalid QUrl instead of a corrected one, and the release history is
// copied into the record.
ProductInformation ProductInformation::orvella(QString version, QString build) {
    return ProductInformation(
        std::move(version), std::move(build), QStringLiteral("The Orvella developers"),
        QStringLiteral("Larkspan"), QUrl(QStringLiteral("https://larkspan.tech/orvella"), QUrl::StrictMode),
        QStringLiteral("Made on the machine it cools: local, quiet and open source."), releaseHistory());
}

} // namespace orvella
