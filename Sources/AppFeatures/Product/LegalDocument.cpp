// Names, files and titles of the shipped legal documents.
#include <AppFeatures/Product/LegalDocument.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

namespace {

// One row per document: its case, its file name inside the "Legal" folder and its English title,
// which is also the translation key.
struct DocumentRow {
    LegalDocument document;
    std::string_view fileName;
    const char* title;
};

// Each row must sit at the index equal to its case's numeric value, since documentRowOf indexes by
// that value; the check below enforces it.
constexpr std::array<DocumentRow, 6> documentRows{{
    {LegalDocument::license, "LICENSE.txt", QT_TRANSLATE_NOOP("LegalDocument", "Open-source license")},
    {LegalDocument::privacy, "PRIVACY.md", QT_TRANSLATE_NOOP("LegalDocument", "Privacy policy")},
    {LegalDocument::security, "SECURITY.md", QT_TRANSLATE_NOOP("LegalDocument", "Security policy")},
    {LegalDocument::terms, "TERMS.md", QT_TRANSLATE_NOOP("LegalDocument", "Terms of use")},
    {LegalDocument::contributing, "CONTRIBUTING.md",
     QT_TRANSLATE_NOOP("LegalDocument", "Contribution rules")},
    {LegalDocument::thirdPartyNotices, "THIRD_PARTY_NOTICES.md",
     QT_TRANSLATE_NOOP("LegalDocument", "Third-party notices")},
}};

// Compile-time check that row i both names allLegalDocuments[i] and has the numeric value i, so
// the screens' order, the case table and the direct indexing agree.
constexpr bool documentRowsFollowCases() {
    for (std::size_t i = 0; i < documentRows.size(); ++i) {
        if (documentRows[i].document != allLegalDocuments[i] ||
            static_cast<std::size_t>(documentRows[i].document) != i) {
            return false;
        }
    }
    return true;
}
static_assert(documentRowsFollowCases());

// Indexes by the case's numeric value; at() throws std::out_of_range for a value outside the six
// cases instead of reading past the array.
const DocumentRow& documentRowOf(LegalDocument document) {
    return documentRows.at(static_cast<std::size_t>(document));
}

} // namespace

std::string_view rawValue(LegalDocument document) {
    return rawValueIn(legalDocumentCases, document);
}

std::optional<LegalDocument> legalDocumentFromRawValue(std::string_view raw) {
    return caseWithRawValue(legalDocumentCases, raw);
}

std::string_view resourceFileName(LegalDocument document) {
    return documentRowOf(document).fileName;
}

// The context "LegalDocument" must match the one in the QT_TRANSLATE_NOOP marks above, or the
// title shows in English.
QString title(LegalDocument document) {
    return QCoreApplication::translate("LegalDocument", documentRowOf(document).title);
}

} // namespace orvella
