// The order in which names are shown to people (as a file browser sorts them): the collation of a locale,
// ignoring letter case but not accents, with runs of digits compared by their value ("Fan 2" before
// "Fan 10"). Copies share one collator, which is safe to use from several threads at once.
#pragma once

#include <memory>
#include <string_view>

struct UCollator;

namespace orvella::text {

class LocalizedStandardOrder {
public:
    // The current locale: the first of LC_ALL, LC_COLLATE and LANG that is set; "C", "POSIX" or none give
    // the root collation.
    LocalizedStandardOrder();
    // A locale in POSIX ("de_DE.UTF-8") or BCP 47 ("sv-SE") form; an empty name is the root collation.
    explicit LocalizedStandardOrder(std::string_view localeName);

    // Negative, zero or positive as a sorts before, with or after b. Ill-formed UTF-8 compares as if
    // each bad sequence were U+FFFD.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    std::shared_ptr<const UCollator> collator_;
};

} // namespace orvella::text
