// A name that comes from outside the app (a process, an application, a workload, a profile the user named)
// as every screen, notification and dialog shows it: as what it is made of, never as instructions to the
// text around it.
#pragma once

#include <QtCore/QString>
#include <string_view>

namespace orvella {

// The name with every control, line or paragraph separator and format character made visible as its code:
// "\uXXXX" within the basic plane (a newline as "\u000A"), "\UXXXXXXXX" beyond it (a language tag as
// "\U000E0001"). These are the controls (C0, DEL and C1), the line and paragraph separators, and every
// format character (general category Cf): the directional marks, embeddings, overrides and isolates, the
// zero-width space and joiners, the word joiner and invisible operators, the soft hyphen, the byte order
// mark, the tags and the rest. Other characters stay as they are, blank ones too (variation selectors,
// the combining grapheme joiner, the Hangul fillers, the blank Braille pattern). An emoji sequence that the
// emoji fonts draw as one picture stays as it is: the zero-width joiners of a recommended emoji ZWJ
// sequence (the family, the technologist with a skin tone, the heart on fire, the rainbow flag), and the
// tags of a recommended subdivision flag (England's, Scotland's, Wales's). Elsewhere a joiner shows as its
// code, between two pictures too, since they then draw side by side as if it were not there; so do a
// sequence's joiners when it lacks a presentation selector it needs or has one more picture joined, and
// the tags of any other subdivision. Which sequences are recommended is the machine's ICU's to say: a
// sequence newer than its emoji data shows its joiners as codes, however the fonts draw it. The whole is
// wrapped in a first-strong isolate
// (U+2068 ... U+2069), so that a right-to-left name reads right to left within itself and leaves the order
// and the direction of the text around it as they were.
QString displayedName(const QString& name);
// The same for UTF-8 bytes; invalid bytes show as U+FFFD.
QString displayedName(std::string_view utf8);

} // namespace orvella
