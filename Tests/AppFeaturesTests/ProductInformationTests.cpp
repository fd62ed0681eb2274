// The app's product record, its release history and the shipped legal documents.
#include <AppFeatures/Product/LegalDocument.hpp>
#include <AppFeatures/Product/ProductInformation.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace orvella {
namespace {

// The factory stores the version and the build exactly as given, even "unknown". The maker fields
// are only required to be non-empty, and the website only to be an absolute https URL with a host.
TEST(ProductInformationTest, FactoryKeepsVersionAndBuildAndFillsTheMakersValues) {
    const auto product = ProductInformation::orvella(QStringLiteral("1.2.3"), QStringLiteral("unknown"));
    EXPECT_EQ(product.version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(product.build(), QStringLiteral("unknown"));
    EXPECT_FALSE(product.developerName().isEmpty());
    EXPECT_FALSE(product.studioName().isEmpty());
    EXPECT_FALSE(product.origin().isEmpty());
    EXPECT_TRUE(product.websiteURL().isValid());
    EXPECT_EQ(product.websiteURL().scheme(), QStringLiteral("https"));
    EXPECT_FALSE(product.websiteURL().isRelative());
    EXPECT_FALSE(product.websiteURL().host().isEmpty());

    // Equality takes the build into account, so the same version with build "42" compares unequal.
    // Empty arguments stay empty rather than being replaced.
    EXPECT_EQ(product, ProductInformation::orvella(QStringLiteral("1.2.3"), QStringLiteral("unknown")));
    EXPECT_NE(product, ProductInformation::orvella(QStringLiteral("1.2.3"), QStringLiteral("42")));
    EXPECT_EQ(ProductInformation::orvella({}, {}).version(), QString());
}

// The release history is a fixed list: seven rows, the 0.7.0 entry first and 0.1.0 last. Every
// summary must be non-empty and every version unique.
TEST(ProductInformationTest, ReleaseHistoryHasSevenRowsNewestFirst) {
    const auto notes =
        ProductInformation::orvella(QStringLiteral("0.7.0"), QStringLiteral("1")).releaseNotes();
    ASSERT_EQ(notes.size(), 7u);
    EXPECT_EQ(notes.front().version, QStringLiteral("0.7.0"));
    EXPECT_EQ(
        notes.front().summary,
        QStringLiteral("Diagnostics sharing, reliable reopen and menu bar, bounded charts, System Max and "
                       "open-source product info."));
    EXPECT_EQ(notes.back(),
              (ProductReleaseNote{QStringLiteral("0.1.0"),
                                  QStringLiteral("Local system monitoring, application impact and "
                                                 "bounded history.")}));
    std::set<QString> versions;
    for (const auto& note : notes) {
        versions.insert(note.version);
        EXPECT_FALSE(note.summary.isEmpty());
    }
    // Inserting into a set removes repeats, so equal sizes mean no version appears twice.
    EXPECT_EQ(versions.size(), notes.size());
}

// Each row gives a document's raw value, bundled file name and English title in the order
// `allLegalDocuments` lists them. The raw value must round-trip through
// `legalDocumentFromRawValue`.
TEST(LegalDocumentTest, SixDocumentsInOrderWithTheirFilesAndTitles) {
    struct Row {
        LegalDocument document;
        const char* raw;
        const char* file;
        const char* title;
    };
    const Row rows[] = {
        {LegalDocument::license, "license", "LICENSE.txt", "Open-source license"},
        {LegalDocument::privacy, "privacy", "PRIVACY.md", "Privacy policy"},
        {LegalDocument::security, "security", "SECURITY.md", "Security policy"},
        {LegalDocument::terms, "terms", "TERMS.md", "Terms of use"},
        {LegalDocument::contributing, "contributing", "CONTRIBUTING.md", "Contribution rules"},
        {LegalDocument::thirdPartyNotices, "thirdPartyNotices", "THIRD_PARTY_NOTICES.md",
         "Third-party notices"},
    };
    // The size assert keeps `allLegalDocuments[i]` in range for the loop, and the loop checks the
    // order position by position.
    ASSERT_EQ(allLegalDocuments.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(allLegalDocuments[i], rows[i].document);
        EXPECT_EQ(rawValue(rows[i].document), rows[i].raw);
        EXPECT_EQ(legalDocumentFromRawValue(rows[i].raw), rows[i].document);
        EXPECT_EQ(resourceFileName(rows[i].document), rows[i].file);
        EXPECT_EQ(title(rows[i].document), QString::fromUtf8(rows[i].title));
    }
    // Parsing is an exact match on the raw value. A different case ("Privacy"), a file name, the
    // empty string and a trailing space each give nullopt.
    for (const char* other : {"Privacy", "PRIVACY.md", "THIRD_PARTY_NOTICES.md", "", "license "}) {
        EXPECT_EQ(legalDocumentFromRawValue(other), std::nullopt) << other;
    }
}

// Looks in the built bundle under ORVELLA_BUILD_DIR for each document's file. The ASSERT stops at
// a missing file before `file_size` is called, because that call throws for a path that does not
// exist.
TEST(LegalDocumentTest, EveryDocumentShipsInTheBundlesLegalFolder) {
    const std::filesystem::path legal = std::filesystem::path(ORVELLA_BUILD_DIR) / "Orvella/Resources/Legal";
    for (const auto document : allLegalDocuments) {
        const auto file = legal / resourceFileName(document);
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_GT(std::filesystem::file_size(file), 0u) << file;
    }
}

} // namespace
} // namespace orvella
