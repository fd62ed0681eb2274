// What the About panel shows: the app's name, its version, its build and four lines of credits.
#pragma once

#include <AppFeatures/Product/ProductInformation.hpp>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace orvella {

struct AboutPanelContent {
    QString applicationName;
    QString applicationVersion;
    // "Build 45".
    QString version;
    // The developer, the studio, the maker's web domain and the origin line.
    QStringList credits;

    friend bool operator==(const AboutPanelContent&, const AboutPanelContent&) = default;

    static AboutPanelContent of(const ProductInformation& product);
};

} // namespace orvella
