// A name that comes from outside the app (a process, an application, a workload, a profile the user named)
// as every screen, notification and dialog shows it: as what it is made of, never as instructions to the
// text around it.
#pragma once

#include <QtCore/QString>
#include <string_view>

namespace orvella {

// The name with every character that would act on the text rather than show in it made visible as its code
// "\uXXXX" (a newline as "\u000A"): the C0 and C1 controls and DEL, the line and paragraph separators and
// the directional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069). The whole is
// wrapped in a first-strong isolate (U+2068 ... U+2069), so that a right-to-left name reads right to left
// within itself and leaves the order and the direction of the text around it as they were.
QString displayedName(const QString& name);
// The same for UTF-8 bytes; invalid bytes show as U+FFFD.
QString displayedName(std::string_view utf8);

} // namespace orvella
