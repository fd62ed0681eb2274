// The custom curves on the cooling screen.
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilesSection.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtGui/QHideEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orvella {

// Builds the section: a header with the title and "New profile", a layout holding the row views,
// and an empty-state card. It then applies empty inputs, so the section starts in its empty state.
// setInputs matches row views to profiles by identifier, and reuses, reorders, creates or retires
// them. A row's select goes straight to the select action. Edit and Delete open the editor sheet
// or the delete confirmation, and targets_ is told as each sheet opens and closes. Saving and
// deleting reach the owner only through the Actions callbacks. editor_ and confirmation_ are
// guarded pointers that become null once their sheet is deleted.
CustomProfilesSection::CustomProfilesSection(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), newProfile_(new BorderedButton(tr("New profile"), this)),
      rowsLayout_(new QVBoxLayout), empty_(new CardSurface(this)), emptyButton_(new QToolButton(empty_)) {
    setObjectName(QStringLiteral("cooling.custom-profiles"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* title = new DataLabel(tr("Custom profiles"), this);
    TextStyle::setSize(title, TextStyle::Size::body, QFont::Bold);
    auto* subtitle = new DataLabel(tr("Set fan response by temperature."), this);
    TextStyle::setSize(subtitle, TextStyle::Size::callout);
    TextStyle::setSecondary(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    newProfile_->setObjectName(QStringLiteral("custom-profile.new"));
    IconRegistry::apply(newProfile_, QStringLiteral("plus"));
    newProfile_->setAutoDefault(false);
    connect(newProfile_, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    header->addWidget(newProfile_, 0, Qt::AlignTop);
    root->addLayout(header);

    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    root->addLayout(rowsLayout_);

    // The empty state: the whole card is one plain button; it stays usable whatever else is going on.
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyButton_->setText(tr("Create your first temperature curve"));
    emptyButton_->setAccessibleName(emptyButton_->text());
    IconRegistry::apply(emptyButton_, QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"));
    emptyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    emptyButton_->setAutoRaise(true);
    emptyButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    emptyButton_->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 4px; }"));
    TextStyle::setSecondary(emptyButton_);
    emptyLayout->addWidget(emptyButton_);
    connect(emptyButton_, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
    root->addWidget(empty_);

    setInputs({}, std::nullopt, {});
}

CustomProfilesSection::~CustomProfilesSection() {
    // The sheets are children; their close signals must not reach a half-destroyed section.
    for (QWidget* sheet :
         {static_cast<QWidget*>(editor_.data()), static_cast<QWidget*>(confirmation_.data())}) {
        if (sheet) {
            sheet->disconnect(this);
            delete sheet;
        }
    }
}

// Each connection has the row as sender, so it is removed when the row is destroyed; the captured
// row pointer is used only while the row exists.
CustomProfileRowView* CustomProfilesSection::makeRow(const CustomCoolingProfile& profile) {
    auto* row = new CustomProfileRowView(profile, this);
    // Selecting is not gated by actionsMenuEnabled, unlike Edit and Delete.
    connect(row, &CustomProfileRowView::selectClicked, this, [this, row] {
        if (actions_.selectProfile) {
            actions_.selectProfile(row->profile().id());
        }
    });
    // Checked again on delivery: a row that left the list keeps its open menu but gets no new inputs.
    connect(row, &CustomProfileRowView::editRequested, this, [this, row] {
        if (CustomProfilesSectionLogic::actionsMenuEnabled(inputs_)) {
            openEditor(row->profile());
        }
    });
    connect(row, &CustomProfileRowView::deleteRequested, this, [this, row] {
        if (CustomProfilesSectionLogic::actionsMenuEnabled(inputs_)) {
            confirmDeletion(row->profile());
        }
    });
    connect(row, &CustomProfileRowView::menuClosed, this, [row] {
        // A menu action is delivered after the menu hides, so the row goes only once that is done.
        if (row->isRetired()) {
            row->deleteLater();
        }
    });
    return row;
}

// contents[index] is paired with inputs_.profiles[index], so rows() must give one entry per
// profile, in list order. Example: the rows are laid out as A, B, C and the new list is C, A. C is
// found and taken, then moved from position 2 to 0, giving C, A, B. A is already at 1 and stays. B
// is still in rows_, so it is removed from the layout and either retired or deleted.
void CustomProfilesSection::setInputs(CustomProfilesSectionInputs inputs,
                                      std::optional<double> currentTemperatureCelsius,
                                      std::vector<double> currentFanRPM) {
    inputs_ = std::move(inputs);
    currentTemperatureCelsius_ = currentTemperatureCelsius;
    currentFanRPM_ = std::move(currentFanRPM);

    const std::vector<CustomProfileRow> contents = CustomProfilesSectionLogic::rows(inputs_);
    const bool actionsEnabled = CustomProfilesSectionLogic::actionsMenuEnabled(inputs_);
    std::vector<CustomProfileRowView*> kept;
    kept.reserve(contents.size());
    for (std::size_t index = 0; index < contents.size(); ++index) {
        const CustomCoolingProfile& profile = inputs_.profiles[index];
        const auto existing = std::find_if(rows_.begin(), rows_.end(), [&](CustomProfileRowView* row) {
            return row && row->profile().id() == profile.id();
        });
        CustomProfileRowView* row = nullptr;
        if (existing != rows_.end()) {
            row = *existing;
            // Taken, so that a repeated identifier in the list gets a row of its own.
            *existing = nullptr;
        } else {
            row = makeRow(profile);
        }
        row->setContent(contents[index], profile, actionsEnabled);
        // Moved to its place in the list order; a row already there stays, so the layout is not redone.
        if (rowsLayout_->indexOf(row) != static_cast<int>(index)) {
            rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(static_cast<int>(index), row);
        }
        row->show();
        kept.push_back(row);
    }
    // Entries still set here are rows whose profile is no longer in the list.
    for (CustomProfileRowView* gone : rows_) {
        if (!gone) {
            continue;
        }
        rowsLayout_->removeWidget(gone);
        if (gone->isMenuOpen()) {
            // Its menu may still deliver Edit or Delete, which work on the row's copy of the profile.
            gone->retire();
        } else {
            // Hidden first: the row is off the layout but still a child of the section, so it
            // would otherwise stay visible until its deferred deletion.
            gone->hide();
            gone->deleteLater();
        }
    }
    rows_ = std::move(kept);

    newProfile_->setEnabled(CustomProfilesSectionLogic::canCreateProfile(inputs_));
    empty_->setVisible(inputs_.profiles.empty());
    // The open editor gets only the live readings and the pending flag; its draft is left alone.
    if (editor_) {
        editor_->setLiveReadings(currentTemperatureCelsius_, currentFanRPM_);
        editor_->setCoolingIntentPending(inputs_.pendingIntent.has_value());
    }
}

// reject emits finished synchronously, so targets_ hears editorClosed for the old sheet before
// openEditor or openNewProfileEditor is called for the new one.
void CustomProfilesSection::openEditor(std::optional<CustomCoolingProfile> profile) {
    closeEditor();
    if (profile) {
        targets_.openEditor(*profile);
    } else {
        targets_.openNewProfileEditor();
    }
    // Relies on the call just above having set editorTarget. The saved profile goes to
    // saveProfile, if that action is set.
    auto* editor = new CustomProfileEditor(
        targets_.editorTarget()->profile, currentTemperatureCelsius_, currentFanRPM_,
        [this](const CustomCoolingProfile& saved) {
            if (actions_.saveProfile) {
                actions_.saveProfile(saved);
            }
        },
        this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setCoolingIntentPending(inputs_.pendingIntent.has_value());
    // Only the sheet that is still current clears editor_ and tells the target; a finished signal
    // from any other editor does nothing.
    connect(editor, &QDialog::finished, this, [this, editor] {
        if (editor_ == editor) {
            targets_.editorClosed();
            editor_ = nullptr;
        }
    });
    editor_ = editor;
    // open shows the sheet window-modal and returns at once; the result comes through finished.
    editor->open();
}

// Same pattern as the editor: any earlier confirmation is rejected first, then the target records
// the request before the dialog is built.
void CustomProfilesSection::confirmDeletion(const CustomCoolingProfile& profile) {
    closeConfirmation();
    targets_.requestDeletion(profile);
    const CustomProfileDeletionTexts texts = CustomProfilesSectionLogic::deletionTexts(profile);
    auto* box = new ConfirmationDialog({.title = texts.title,
                                        .message = texts.message,
                                        .confirmTitle = texts.confirmTitle,
                                        .cancelTitle = texts.cancelTitle},
                                       this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The identifier comes from targets_, not from the captured profile; if it gives none, nothing
    // is deleted.
    connect(box, &ConfirmationDialog::confirmed, this, [this] {
        if (const std::optional<UUID> id = targets_.confirmDeletion(); id && actions_.deleteProfile) {
            actions_.deleteProfile(*id);
        }
    });
    // As with the editor, a late finished from a replaced dialog leaves the current one untouched.
    connect(box, &QDialog::finished, this, [this, box] {
        if (confirmation_ == box) {
            targets_.deletionDismissed();
            confirmation_ = nullptr;
        }
    });
    confirmation_ = box;
    box->open();
}

// Rejecting, never accepting, so closing this way saves nothing, while the finished handler still
// clears the pointer and the target.
void CustomProfilesSection::closeEditor() {
    if (editor_) {
        editor_->reject();
    }
}

void CustomProfilesSection::closeConfirmation() {
    if (confirmation_) {
        confirmation_->reject();
    }
}

void CustomProfilesSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window hides spontaneously and keeps its sheets; leaving the screen does not.
    if (!event->spontaneous()) {
        closeEditor();
        closeConfirmation();
    }
}

} // namespace orvella
