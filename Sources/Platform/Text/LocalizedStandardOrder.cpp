// ICU collation with numeric ordering at secondary strength.
#include <Platform/Text/LocalizedStandardOrder.hpp>
#include <Platform/Text/Text.hpp>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace orvella::text {
namespace {

// Returns the first non-empty value of the three variables, so LC_ALL overrides LC_COLLATE, which
// overrides LANG. When none is set, the empty result later opens the root collator.
std::string currentLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// ICU's own identifier for a POSIX or BCP 47 name: the character set and modifier of a POSIX name are
// dropped, and the C locale is the root.
std::string icuLocaleID(std::string_view name) {
    // Cuts at the first '.' or '@', so "de_DE.UTF-8" becomes "de_DE" and "sr_RS@latin" becomes
    // "sr_RS".
    std::string posix(name.substr(0, name.find_first_of(".@")));
    if (posix.empty() || posix == "C" || posix == "POSIX") {
        return {};
    }
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // A hyphen marks a BCP 47 tag such as "sv-SE". Any other name is canonicalized as a
    // POSIX-style ID.
    if (posix.find('-') != std::string::npos) {
        uloc_forLanguageTag(posix.c_str(), canonical, sizeof canonical, nullptr, &status);
    } else {
        uloc_canonicalize(posix.c_str(), canonical, sizeof canonical, &status);
    }
    // When the ID exactly fills the buffer, ICU leaves it without a terminating NUL and reports
    // this warning. It is treated like a failure, and the root collation is used.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return {};
    }
    return canonical;
}

std::shared_ptr<const UCollator> openCollator(std::string_view localeName) {
    const std::string id = icuLocaleID(localeName);
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(id.c_str(), &status);
    if (U_FAILURE(status)) {
        // A locale ICU cannot open still gets the root order rather than none.
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (U_FAILURE(status) || collator == nullptr) {
        throw std::runtime_error("cannot open a collator");
    }
    // Each ICU call does nothing once status holds a failure, so the single check after both
    // settings catches a failure in either one.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throw std::runtime_error("cannot configure a collator");
    }
    // The deleter casts away const because ucol_close takes a mutable pointer. The collator is
    // closed when the last copy sharing it goes away.
    return {collator, [](const UCollator* owned) { ucol_close(const_cast<UCollator*>(owned)); }};
}

} // namespace

LocalizedStandardOrder::LocalizedStandardOrder() : LocalizedStandardOrder(currentLocaleName()) {}

LocalizedStandardOrder::LocalizedStandardOrder(std::string_view localeName)
    : collator_(openCollator(localeName)) {}

int LocalizedStandardOrder::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) {
        // On an ICU error, the order falls back to code-point order of the repaired NFC forms. A
        // result is still returned rather than an exception.
        return compareCanonically(repairedUTF8(a), repairedUTF8(b));
    }
    // Maps ICU's three results onto -1, 0 and 1.
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace orvella::text
