// Cutting and describing user-visible failure texts.
#include <AppFeatures/Presentation/UserVisibleText.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextBoundaryFinder>

namespace orvella {

QString prefixOfCharacters(const QString& text, qsizetype characters) {
    if (characters <= 0) {
        return {};
    }
    // Each character takes at least one UTF-16 unit: a text this short cannot be too long.
    if (text.size() <= characters) {
        return text;
    }
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < characters; ++taken) {
        end = boundaries.toNextBoundary();
        if (end < 0) {
            return text;
        }
    }
    return text.left(end);
}

QString errorDescription(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QCoreApplication::translate("UserVisibleText", "The operation failed for an unknown reason.");
}

} // namespace orvella
