// What a text leaves on the screen, for tests of how labels draw names: the ink of a picture, the same text
// drawn alone with room to spare, and a font for the directional isolates with a line taller than the
// application font's. Where no font of the machine has the isolates, once added to the application that
// font is the fallback they take, as a desktop's symbol or emoji font may be.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

class QWidget;

namespace orvella::test {

// Why a test of a label showing isolates with that font skips when they do not take it, followed by the
// family that has them.
inline constexpr const char* isolatesTakeAnotherFont =
    "a font of this machine has the directional isolates, so they do not take the test's tall font: ";
// Why it fails when they do not take it and no font of the machine has them: the test would test nothing.
inline constexpr const char* isolatesTakeNoFont =
    "the test's tall font did not become the fallback of the directional isolates, which no other font of "
    "this machine has";

// The family name of the font below.
inline constexpr const char* isolatesFontFamily = "Orvella Test Isolates";

// A TrueType font of that family whose characters are the isolates U+2066 to U+2069, blank and zero-wide,
// and a blank space, with an ascent and a descent of the given fractions of its em (an ascent far above the
// descent's share moves the baseline of a line that holds them down).
QByteArray isolatesFont(double ascent = 1.6, double descent = 0.1);

// A family of the machine's fonts other than the one below, in any of its styles, with the isolates U+2068
// and U+2069, or none.
QString familyWithTheIsolates();

// That font added to the application for the scope's life, and taken as a fallback from then on, whatever
// text was laid out before.
class AddedIsolatesFont {
public:
    AddedIsolatesFont();
    ~AddedIsolatesFont();
    AddedIsolatesFont(const AddedIsolatesFont&) = delete;
    AddedIsolatesFont& operator=(const AddedIsolatesFont&) = delete;

    // Whether the application has it: a failure says why when not.
    bool added() const { return id_ >= 0; }
    // Whether the isolates in a text of this font are drawn from it: a plain QLabel of an isolated text is
    // taller than one of the text alone. Where a font of the machine has the isolates they are drawn from
    // that one, and a test of how labels cope with this font's tall line would pass without testing it.
    bool takesTheIsolatesOf(const QFont& font) const;

private:
    int id_ = -1;
};

// The pixels of a picture that differ from its background, and the rows and columns they span.
struct Ink {
    int pixels = 0;
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;

    int rows() const { return pixels == 0 ? 0 : bottom - top + 1; }
};

Ink inkOf(const QImage& image, const QColor& background);
// The widget as it paints itself, against its palette's window colour.
Ink inkOf(QWidget& widget);
// The text drawn on one line from the left edge of a picture far taller than its font's line, in the colour
// of the widget's text against its window colour.
Ink inkAlone(const QString& text, const QWidget& widget);

} // namespace orvella::test
