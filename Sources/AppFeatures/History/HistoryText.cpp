// Number and time texts of the history screen.
#include <AppFeatures/History/HistoryText.hpp>
#include <AppFeatures/History/WholeNumber.hpp>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <cmath>

namespace orvella::HistoryText {

QString missingValue() {
    return QString(QChar(0x2014));
}

QString percentage(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) {
        return missingValue();
    }
    const double percent = std::nearbyint(*fraction * 100);
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(percent) || percent >= limit || percent < -limit) {
        return missingValue();
    }
    const QLocale locale;
    return locale.toString(static_cast<qlonglong>(percent)) + locale.percent();
}

QString wholeNumber(double value) {
    const auto whole = roundHalfAwayToInt64(value);
    return whole ? QString::number(*whole) : missingValue();
}

QString timeWithSeconds(double secondsSince1970) {
    // Beyond a few hundred million years a date has no time of day worth showing.
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e16) {
        return missingValue();
    }
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The short style without seconds is the standard style less its seconds: put them back after the
    // minutes, with the separator the locale puts before the minutes.
    if (!format.contains(QLatin1String("ss"))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes > 0) {
            format.insert(minutes + 2, format.at(minutes - 1) + QStringLiteral("ss"));
        }
    }
    const auto milliseconds = static_cast<qint64>(std::floor(secondsSince1970 * 1000));
    return locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds), format);
}

} // namespace orvella::HistoryText
