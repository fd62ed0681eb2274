// The light and dark palettes.
#include <AppWidgets/Testing/ScreenPalettes.hpp>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <memory>

namespace orvella::test {

// A Fusion style is created just to read its standard palette and is freed on return. The returned
// palette is a copy, so it outlives the style, and it does not depend on the application's current
// style or palette.
QPalette lightPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// The palette starts from a default QPalette. Every listed role is first set alike in all colour
// groups, and only then are a few Disabled entries overridden.
QPalette darkPalette() {
    const QColor text(0xEC, 0xEC, 0xEC);
    const QColor greyedText(0x80, 0x80, 0x80);
    QPalette dark;
    // This sets one role to the same colour in the Active, Inactive and Disabled groups.
    const auto all = [&dark](QPalette::ColorRole role, const QColor& colour) {
        dark.setColor(QPalette::All, role, colour);
    };
    all(QPalette::Window, QColor(0x32, 0x32, 0x32));
    all(QPalette::WindowText, text);
    all(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    all(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
    all(QPalette::Text, text);
    all(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    all(QPalette::ButtonText, text);
    all(QPalette::BrightText, Qt::white);
    all(QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
    all(QPalette::Midlight, QColor(0x4A, 0x4A, 0x4A));
    all(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    all(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    all(QPalette::Shadow, QColor(0x0A, 0x0A, 0x0A));
    all(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    all(QPalette::HighlightedText, Qt::white);
    all(QPalette::Link, QColor(0x41, 0x9C, 0xFF));
    all(QPalette::LinkVisited, QColor(0xB4, 0x8E, 0xFF));
    all(QPalette::ToolTipBase, QColor(0x3C, 0x3C, 0x3C));
    all(QPalette::ToolTipText, text);
    // The placeholder is the text colour at alpha 0x80 of 0xFF, about half opacity.
    all(QPalette::PlaceholderText, QColor(0xEC, 0xEC, 0xEC, 0x80));
    // These overrides must come after the calls to all(), because each of those calls also writes
    // the Disabled group and would replace the grey.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, greyedText);
    }
    dark.setColor(QPalette::Disabled, QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return dark;
}

} // namespace orvella::test
