// The six legal and project documents the app ships in its resources folder "Legal".
#pragma once

#include <QtCore/QString>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class LegalDocument : std::uint8_t {
    license,
    privacy,
    security,
    terms,
    contributing,
    thirdPartyNotices
};

inline constexpr EnumCaseTable<LegalDocument, std::string_view, 6> legalDocumentCases{{
    {LegalDocument::license, "license"},
    {LegalDocument::privacy, "privacy"},
    {LegalDocument::security, "security"},
    {LegalDocument::terms, "terms"},
    {LegalDocument::contributing, "contributing"},
    {LegalDocument::thirdPartyNotices, "thirdPartyNotices"},
}};
static_assert(listsEveryCaseOnce(legalDocumentCases));
// In the order screens list them.
inline constexpr std::array<LegalDocument, 6> allLegalDocuments = allCasesIn(legalDocumentCases);

// The case name; it identifies the document in lists.
std::string_view rawValue(LegalDocument document);
// Exact, case-sensitive match of a case name ("Privacy" or "PRIVACY.md" name none).
std::optional<LegalDocument> legalDocumentFromRawValue(std::string_view raw);
// The file's name inside the "Legal" folder; never translated. Only the licence is plain text.
std::string_view resourceFileName(LegalDocument document);
// The display title, translated with the English text as key.
QString title(LegalDocument document);

} // namespace orvella
