// What the app says about itself: its version and build, its maker and its release history.
#pragma once

#include <AppFeatures/Product/ProductReleaseNote.hpp>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <vector>

namespace orvella {

class ProductInformation {
public:
    // The app's record: the version and build as given (neither trimmed nor checked, so a placeholder such
    // as "unknown" shows unchanged), the maker's fixed values and the whole release history.
    static ProductInformation orvella(QString version, QString build);

    const QString& version() const { return version_; }
    const QString& build() const { return build_; }
    const QString& developerName() const { return developerName_; }
    const QString& studioName() const { return studioName_; }
    // An absolute https address.
    const QUrl& websiteURL() const { return websiteURL_; }
    const QString& origin() const { return origin_; }
    // Newest first.
    const std::vector<ProductReleaseNote>& releaseNotes() const { return releaseNotes_; }

    friend bool operator==(const ProductInformation&, const ProductInformation&) = default;

private:
    ProductInformation(QString version, QString build, QString developerName, QString studioName,
                       QUrl websiteURL, QString origin, std::vector<ProductReleaseNote> releaseNotes);

    QString version_;
    QString build_;
    QString developerName_;
    QString studioName_;
    QUrl websiteURL_;
    QString origin_;
    std::vector<ProductReleaseNote> releaseNotes_;
};

} // namespace orvella
