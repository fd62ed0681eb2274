// Writes rendered widgets into PNG files.
#include "ScreenshotSupport.hpp"

#include <AppWidgets/Testing/ScreenPalettes.hpp>
#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>

namespace orvella::screenshots {
namespace {

// Kept beside the application palette because save needs it to choose the file name; within this
// file only useAppearance sets it, so the two agree when the palette is changed through that call.
Appearance appearance = Appearance::light;

} // namespace

void useAppearance(Appearance chosen) {
    appearance = chosen;
    QApplication::setPalette(chosen == Appearance::dark ? test::darkPalette() : test::lightPalette());
}

bool save(QWidget& widget, const QString& folder, const QString& name) {
    // Showing and then processing events lets layout and pending paints finish, so the grab
    // pictures the widget as laid out.
    widget.show();
    QApplication::processEvents();
    // In dark, "overview" becomes "overview-dark.png"; in light nothing is added.
    const QString suffix = appearance == Appearance::dark ? QStringLiteral("-dark") : QString();
    const QString path = QDir(folder).filePath(name + suffix + QStringLiteral(".png"));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "orvella-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    // Each path written goes to standard output, one per line.
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool saveAtWindowSizes(const QString& folder, const QString& name,
                       const std::function<std::unique_ptr<QScrollArea>()>& make,
                       const std::function<void(QScrollArea&)>& prepare) {
    bool ok = true;
    for (const QSize size : windowSizes) {
        // A fresh screen for each size, so nothing one size did carries into the next.
        const std::unique_ptr<QScrollArea> screen = make();
        screen->resize(size);
        screen->show();
        QApplication::processEvents();
        prepare(*screen);
        const QString file = QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height());
        // save is on the left of &&, so it still runs after an earlier failure and every image is
        // attempted.
        ok = save(*screen, folder, file) && ok;
        // The scroll area's inner widget, pictured whole at the width the window gave it.
        ok = save(*screen->widget(), folder, file + QStringLiteral("-page")) && ok;
    }
    return ok;
}

} // namespace orvella::screenshots
