// The technical details' rows.
#include <AppFeatures/Overview/TechnicalDetailsRows.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTextBoundaryFinder>

namespace orvella {

namespace {

// Translates the label in the "TechnicalDetails" context its QT_TRANSLATE_NOOP mark uses; the
// value is passed through untouched.
TechnicalDetailsRow row(const char* label, QString value) {
    return {QCoreApplication::translate("TechnicalDetails", label), std::move(value)};
}

// Locale integer format with group separators, so 1000001 reads "1,000,001" in an English locale.
QString count(std::uint64_t value) {
    return QLocale().toString(static_cast<qulonglong>(value));
}

} // namespace

// Each toNextBoundary moves past one grapheme, so `end` lands after the count-th one: "e" plus a
// combining acute plus "x" with count 1 stops at 2 and keeps the accent. A count of zero or less
// keeps nothing, and running out of boundaries returns the whole text.
QString leadingCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const auto next = finder.toNextBoundary();
        if (next < 0) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

// A 64-character digest shows its first 16 characters and a shorter one shows whole; the signal
// counts include readings whose value is absent.
std::array<TechnicalDetailsRow, 7> technicalDetailsRows(const DashboardSnapshot& snapshot) {
    const auto& capability = snapshot.capability();
    const auto& host = snapshot.host();
    return {
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Model"),
            QString::fromStdString(capability.hardware.modelIdentifier)),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Architecture"),
            QString::fromUtf8(rawValue(capability.hardware.architecture))),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "OS build"),
            QString::fromStdString(capability.operatingSystem.build)),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Registry"),
            leadingCharacters(QString::fromStdString(capability.registryDigest), registryDigestCharacters)),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Revision"), count(snapshot.revision())),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Temperature signals"), count(host.temperatures.size())),
        row(QT_TRANSLATE_NOOP("TechnicalDetails", "Fan signals"), count(host.fans.size())),
    };
}

} // namespace orvella
