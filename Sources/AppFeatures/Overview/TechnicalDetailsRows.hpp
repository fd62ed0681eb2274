// The seven label and value rows of a snapshot's technical details: identity and bookkeeping values the
// user can select and copy.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtCore/QString>
#include <array>

namespace orvella {

struct TechnicalDetailsRow {
    // Localised.
    QString label;
    // Data shown as is, or a count in the locale's integer format.
    QString value;
};

inline constexpr int registryDigestCharacters = 16;

// Model, Architecture, OS build, Registry, Revision, Temperature signals and Fan signals, in this order.
std::array<TechnicalDetailsRow, 7> technicalDetailsRows(const DashboardSnapshot& snapshot);

// The first `count` user-perceived characters of `text`, all of it when shorter; a character built of
// several code points is never split.
QString leadingCharacters(const QString& text, int count);

} // namespace orvella
