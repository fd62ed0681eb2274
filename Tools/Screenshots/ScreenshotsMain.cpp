// Renders the app's screens offscreen into PNG files: orvella-screenshots <output folder>.
#include "ScreenshotSupport.hpp"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    // Exactly one argument; status 2 marks misuse, 1 a failure to create the folder or write an
    // image.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvella-screenshots <output folder>\n");
        return 2;
    }
    // Fixed conditions, so that a change in the images is a change in the screens.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform above is set without overwriting, so a caller may choose another; scaling and
    // time zone are forced, and all of them are set before QApplication reads them at start.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ in this process.
    tzset();
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "orvella-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    using orvella::screenshots::Appearance;
    // Every screen is rendered in light, then all again in dark; useAppearance comes first because
    // save reads the choice for the file name.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        orvella::screenshots::useAppearance(appearance);
        for (bool (*render)(const QString&) :
             {&orvella::screenshots::renderHistory, &orvella::screenshots::renderCooling,
              &orvella::screenshots::renderCustomProfiles, &orvella::screenshots::renderOverview,
              &orvella::screenshots::renderImpact, &orvella::screenshots::renderShell}) {
            // The renderer runs even after an earlier failure; one failure anywhere still makes
            // the exit status 1.
            ok = render(folder) && ok;
        }
    }
    return ok ? 0 : 1;
}
