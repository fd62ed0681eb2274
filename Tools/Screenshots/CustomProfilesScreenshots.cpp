// Renders the custom profiles list in its states, the editor for a new and for an edited profile, and the
// delete confirmation.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilesSection.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <memory>

namespace orvella::screenshots {
namespace {

// The section as the cooling screen's column holds it: the window's width less its padding.
struct SectionPage {
    QWidget page;
    CustomProfilesSection* section;

    explicit SectionPage(const CustomProfilesSectionInputs& inputs)
        : section(new CustomProfilesSection({}, &page)) {
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(section);
        layout->addStretch();
        section->setInputs(inputs, 78.4, {1850.2, 1903.7});
        page.resize(windowSizes[0].width(), page.sizeHint().height());
    }
};

// Nested layouts settle over a few rounds of posted layout requests.
void settle(QWidget& widget) {
    widget.show();
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
    }
}

bool saveEditor(CustomProfileEditor& editor, const QString& folder, const QString& name) {
    bool ok = true;
    editor.resize(CustomProfileEditor::minimumSheetSize);
    settle(editor);
    ok = save(editor, folder, name) && ok;
    // All of it at once, so that the rows below the fold can be reviewed too.
    const auto* scroll = editor.findChild<QScrollArea*>();
    const int hidden = scroll->widget()->minimumSizeHint().height() - scroll->viewport()->height();
    editor.resize(editor.width(), editor.height() + std::max(0, hidden) + 4);
    settle(editor);
    return save(editor, folder, name + QStringLiteral("-page")) && ok;
}

} // namespace

bool renderCustomProfiles(const QString& folder) {
    bool ok = true;
    {
        SectionPage empty({});
        settle(empty.page);
        ok = save(empty.page, folder, QStringLiteral("custom-profiles-empty")) && ok;
    }
    {
        SectionPage three(test::threeProfilesOneSelectedOnePending());
        settle(three.page);
        ok = save(three.page, folder, QStringLiteral("custom-profiles-three")) && ok;
    }
    {
        CustomProfileEditor editor(std::nullopt, 78.4, {1850.2, 1903.7}, {});
        ok = saveEditor(editor, folder, QStringLiteral("custom-profile-editor-new")) && ok;
    }
    {
        CustomProfileEditor editor(test::eightPointProfile(), 78.4, {1850.2, 1903.7}, {});
        ok = saveEditor(editor, folder, QStringLiteral("custom-profile-editor-eight-points")) && ok;
    }
    {
        SectionPage three({.profiles = test::threeProfiles()});
        settle(three.page);
        three.section->rows()[0]->deleteAction()->trigger();
        ConfirmationDialog* confirmation = three.section->deleteConfirmation();
        ok = confirmation &&
             save(*confirmation, folder, QStringLiteral("custom-profiles-delete-confirmation")) && ok;
    }
    return ok;
}

} // namespace orvella::screenshots
