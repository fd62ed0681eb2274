// Texts of failures as the user sees them: an error's own description, cut to a number of characters.
#pragma once

#include <QtCore/QString>
#include <exception>

namespace orvella {

// The first `characters` user-perceived characters (grapheme clusters) of a text, so that no accent,
// emoji or surrogate pair is ever split; the whole text when it is no longer.
QString prefixOfCharacters(const QString& text, qsizetype characters);

// The textual description of an error: what() of a std::exception read as UTF-8 (invalid bytes become
// U+FFFD), a fixed translated sentence for anything else.
QString errorDescription(const std::exception_ptr& error);

} // namespace orvella
