// The About panel's texts.
#include <AppFeatures/Shell/AboutPanelContent.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

// Only the version comes through unchanged. The name is fixed, build "45" becomes the translatable
// "Build 45", and of the website URL only its host goes into the credits.
AboutPanelContent AboutPanelContent::of(const ProductInformation& product) {
    return AboutPanelContent{
        .applicationName = QStringLiteral("Orvella"),
        .applicationVersion = product.version(),
        .version = QCoreApplication::translate("AboutPanel", "Build %1").arg(product.build()),
        .credits = {product.developerName(), product.studioName(), product.websiteURL().host(),
                    product.origin()},
    };
}

} // namespace orvella
