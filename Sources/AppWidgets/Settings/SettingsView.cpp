// The settings form's groups and rows.
#include <AppFeatures/Shell/SettingsContent.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

using TextStyle::Size;

// A null identifier leaves the object name unset. The Maximum horizontal policy keeps the button
// at no more than its size hint instead of filling the row.
BorderedButton* button(const QString& title, const char* identifier, QWidget* parent) {
    auto* made = new BorderedButton(title, parent);
    if (identifier != nullptr) {
        made->setObjectName(QString::fromLatin1(identifier));
    }
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return made;
}

// A title in a tint with no button face, as a form's row reads: in the accent colour a link, in red a
// destructive action.
QPushButton* textButton(const QString& title, const QString& identifier, PresentationTint tint,
                        QWidget* parent) {
    // The visible text goes through PlainText::buttonTitle, while the accessible name keeps the
    // title as given.
    auto* made = new QPushButton(PlainText::buttonTitle(title), parent);
    made->setObjectName(identifier);
    made->setAccessibleName(title);
    // A flat face with a pointing-hand cursor makes the button read as a link, in the ink that
    // `tint` sets.
    made->setFlat(true);
    made->setCursor(Qt::PointingHandCursor);
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    TextStyle::setInk(made, tint);
    return made;
}

void onPress(QPushButton* pressed, const std::function<void()>& action) {
    // The action is copied into the lambda, and the button is the context object. An empty action
    // makes a press do nothing.
    QObject::connect(pressed, &QPushButton::clicked, pressed, [action] {
        if (action) {
            action();
        }
    });
}

// A wrapped text shown as given.
QLabel* addText(QVBoxLayout* rows, const QString& text, Size size, QFont::Weight weight = QFont::Normal) {
    // The label's parent is the widget that owns `rows`, which is the group's card when called
    // from a build method.
    auto* label = new DataLabel(text, rows->parentWidget());
    label->setWordWrap(true);
    TextStyle::setSize(label, size, weight);
    rows->addWidget(label);
    return label;
}

} // namespace

// The build methods add the groups to the column in on-screen order. refresh() comes last because
// it writes to widgets that buildMonitoring, buildFanControl and buildAboutThisMac have only just
// created.
SettingsView::SettingsView(SettingsInputs inputs, Actions actions, ProductInformation productInformation,
                           QWidget* parent)
    : QScrollArea(parent), inputs_(std::move(inputs)), actions_(std::move(actions)),
      productInformation_(std::move(productInformation)) {
    setObjectName(QString::fromLatin1(SettingsIdentifier::screen));
    setAccessibleName(title());
    // The settings column is held to a width of at most 720.
    QVBoxLayout* column = setUpScreenPage(this, ScreenPageLayout{.maximumColumnWidth = 720});
    auto* heading = new DataLabel(title(), column->parentWidget());
    TextStyle::setSize(heading, Size::title2, QFont::Bold);
    column->addWidget(heading);
    buildMonitoring(column);
    buildFanControl(column);
    buildMenuBar(column);
    buildDiagnostics(column);
    buildPrivacy(column);
    buildAboutThisMac(column);
    buildAboutOrvella(column);
    buildLegal(column);
    column->addStretch(1);
    refresh();
}

QString SettingsView::title() {
    return tr("Settings");
}

ConfirmationDialog* SettingsView::deletionConfirmation() const {
    return confirmation_.data();
}

bool SettingsView::showsVersionHistory() const {
    return versionHistory_->isExpanded();
}

// New inputs replace the old ones wholesale. Only the rows that refresh() writes change; the
// product information rows stay as built.
void SettingsView::setInputs(SettingsInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// Adds a caption header above a card, points `rows` at the card's layout for the caller to fill,
// and returns the whole group so it can be hidden as one (see fanControlGroup_).
QWidget* SettingsView::addGroup(QVBoxLayout* column, const QString& header, QVBoxLayout*& rows) {
    auto* group = new QWidget(column->parentWidget());
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* headerLabel = new DataLabel(header, group);
    TextStyle::setSize(headerLabel, Size::caption, QFont::DemiBold);
    TextStyle::setSecondary(headerLabel);
    layout->addWidget(headerLabel);
    auto* card = new CardSurface(group);
    rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    layout->addWidget(card);
    column->addWidget(group);
    return group;
}

// Each value row has the title on the left and a right-aligned, wrapping, mouse-selectable value
// on the right. It returns the value label for the caller to fill.
QLabel* SettingsView::addValueRow(QVBoxLayout* rows, const QString& title) {
    auto* row = new QWidget(rows->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* titleLabel = new DataLabel(title, row);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    auto* value = new DataLabel(row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyle::setSecondary(value);
    // The buddy ties the title to its value label, so the title serves as that value's label.
    titleLabel->setBuddy(value);
    layout->addWidget(value, 1);
    rows->addWidget(row);
    return value;
}

void SettingsView::buildMonitoring(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::monitoring), rows);
    agentStatus_ = addValueRow(rows, tr("Agent"));
    addValueRow(rows, tr("History retention"))->setText(tr("24 hours raw \u00B7 bounded locally"));
    addValueRow(rows, tr("Network telemetry"))->setText(tr("Off"));
    // The title and object name are left for refresh(). At click time the handler asks
    // monitoringButton() with the current inputs_ which action to run, so the choice matches
    // whatever refresh() last showed.
    monitoringButton_ = button({}, nullptr, rows->parentWidget());
    connect(monitoringButton_, &QPushButton::clicked, this, [this] {
        const auto& action = orvella::monitoringButton(inputs_.monitoringEnabled).disablesMonitoring
                                 ? actions_.disableMonitoring
                                 : actions_.enableMonitoring;
        if (action) {
            action();
        }
    });
    rows->addWidget(monitoringButton_);
}

void SettingsView::buildFanControl(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    // The group is kept so that refresh() can hide all of fan control when cooling is not
    // controllable.
    fanControlGroup_ = addGroup(column, orvella::title(SettingsGroup::fanControl), rows);
    helperStatus_ = addValueRow(rows, tr("Control service"));
    auto* registered = new SymbolTextLabel(QStringLiteral("checkmark.circle.fill"),
                                           tr("Control service registered"), rows->parentWidget());
    registered->setSymbolInk(PresentationTint::green);
    TextStyle::setInk(registered, PresentationTint::green);
    // refresh() shows either this registered line or the enable button below it, depending on
    // helperServiceEnabled.
    helperRegistered_ = registered;
    rows->addWidget(helperRegistered_);
    enableFanControl_ = button({}, SettingsIdentifier::enableFanControl, rows->parentWidget());
    onPress(enableFanControl_, actions_.enableFanControlService);
    rows->addWidget(enableFanControl_);
    TextStyle::setSecondary(addText(
        rows, tr("An administrator prompt may ask for approval before the service can run."), Size::caption));
}

void SettingsView::buildMenuBar(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::menuBar), rows);
    rows->addWidget(new SymbolTextLabel(QStringLiteral("menubar.rectangle"), tr("Menu bar item is enabled"),
                                        rows->parentWidget()));
    auto* show = button(tr("Show Menu Bar Item"), SettingsIdentifier::showMenuBarItem, rows->parentWidget());
    onPress(show, actions_.showMenuBarItem);
    rows->addWidget(show);
    TextStyle::setSecondary(
        addText(rows, tr("If the desktop hides tray items, allow Orvella in its panel or tray settings."),
                Size::caption));
}

void SettingsView::buildDiagnostics(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::diagnostics), rows);
    addText(
        rows,
        tr("App, Agent and Helper keep separate privacy-filtered logs. Each file rotates at 5 MB with five "
           "archives."),
        Size::callout);
    auto* folders = new QHBoxLayout();
    folders->setSpacing(12);
    auto* appLogs = button(tr("Open App Logs"), nullptr, rows->parentWidget());
    onPress(appLogs, actions_.openUserLogFolder);
    auto* helperLogs = button(tr("Open Helper Logs"), nullptr, rows->parentWidget());
    onPress(helperLogs, actions_.openHelperLogFolder);
    folders->addWidget(appLogs);
    folders->addWidget(helperLogs);
    // The stretch keeps both log buttons at the left of their row.
    folders->addStretch(1);
    rows->addLayout(folders);
    auto* share = button(tr("Share Diagnostics Archive\u2026"), SettingsIdentifier::shareDiagnostics,
                         rows->parentWidget());
    share->setProminent(true);
    IconRegistry::apply(share, QStringLiteral("square.and.arrow.up"));
    onPress(share, actions_.shareDiagnostics);
    rows->addWidget(share);
    TextStyle::setSecondary(addText(
        rows,
        tr("The archive is created only when you ask. Unreadable or unavailable log components are listed in "
           "its manifest."),
        Size::caption));
}

void SettingsView::buildPrivacy(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::privacy), rows);
    addText(
        rows,
        tr("Process names and performance history stay on this Mac. Command lines, document paths, serial "
           "numbers and account identifiers are not stored."),
        Size::body);
    auto* deleteHistory =
        textButton(tr("Delete Local History"), QString::fromLatin1(SettingsIdentifier::deleteHistory),
                   PresentationTint::red, rows->parentWidget());
    // The press does not delete anything by itself; it only opens the confirmation.
    connect(deleteHistory, &QPushButton::clicked, this, &SettingsView::confirmDeletion);
    rows->addWidget(deleteHistory);
}

void SettingsView::confirmDeletion() {
    // While a confirmation is open, further presses are ignored. The finished handler clears the
    // flag again.
    if (confirmsDeletion_) {
        return;
    }
    confirmsDeletion_ = true;
    auto* dialog = new ConfirmationDialog({.title = tr("Delete all local performance history?"),
                                           .message = QString(),
                                           .confirmTitle = tr("Delete History"),
                                           .cancelTitle = tr("Cancel")},
                                          this);
    dialog->setObjectName(QStringLiteral("settings.delete-history.confirmation"));
    // The dialog deletes itself once closed, so each confirmation builds a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->confirmButton()->setObjectName(QStringLiteral("settings.delete-history.confirm"));
    dialog->cancelButton()->setObjectName(QStringLiteral("settings.delete-history.cancel"));
    // Only confirming runs the delete action, and only if one was given.
    connect(dialog, &ConfirmationDialog::confirmed, this, [this] {
        if (actions_.deleteHistory) {
            actions_.deleteHistory();
        }
    });
    // Either choice, Escape or closing the dialog ends the confirmation.
    connect(dialog, &QDialog::finished, this, [this] { confirmsDeletion_ = false; });
    confirmation_ = dialog;
    // open() shows the dialog window-modal and returns at once. The result arrives later through
    // confirmed and finished.
    dialog->open();
}

void SettingsView::buildAboutThisMac(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::aboutThisMac), rows);
    // Both values start empty here and are filled by refresh() from inputs_.
    model_ = addValueRow(rows, tr("Model"));
    system_ = addValueRow(rows, tr("macOS"));
}

void SettingsView::buildAboutOrvella(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::aboutOrvella), rows);
    // These rows come from productInformation_ and are set once, since setInputs does not touch
    // them.
    addValueRow(rows, tr("Version"))->setText(productVersionText(productInformation_));
    addValueRow(rows, tr("Developer"))->setText(productInformation_.developerName());
    addValueRow(rows, tr("Studio"))->setText(productInformation_.studioName());

    auto* website = textButton(websiteTitle(productInformation_), QStringLiteral("settings.website"),
                               PresentationTint::accent, rows->parentWidget());
    onPress(website, actions_.openWebsite);
    rows->addWidget(website);

    addText(rows, productInformation_.origin(), Size::callout, QFont::Medium);

    const auto& notes = productInformation_.releaseNotes();
    // The "what's new" block shows the first release note only. With no notes, the block is
    // skipped, and the version history below is built with no entries.
    if (!notes.empty()) {
        auto* whatsNew = new QVBoxLayout();
        whatsNew->setSpacing(3);
        auto* heading = new DataLabel(whatsNewTitle(notes.front().version), rows->parentWidget());
        TextStyle::setSize(heading, Size::body, QFont::DemiBold);
        whatsNew->addWidget(heading);
        auto* summary = new DataLabel(notes.front().summary, rows->parentWidget());
        summary->setWordWrap(true);
        TextStyle::setSize(summary, Size::callout);
        TextStyle::setSecondary(summary);
        whatsNew->addWidget(summary);
        rows->addLayout(whatsNew);
    }

    versionHistory_ = new Disclosure(tr("Version history"), rows->parentWidget());
    versionHistory_->setObjectName(QStringLiteral("settings.version-history"));
    auto* entries = new QWidget();
    auto* entriesLayout = new QVBoxLayout(entries);
    entriesLayout->setContentsMargins(0, 6, 0, 6);
    entriesLayout->setSpacing(10);
    // The history lists every note, including the first one that the block above already shows.
    for (const auto& note : notes) {
        auto* entry = new QVBoxLayout();
        entry->setSpacing(2);
        auto* version = new DataLabel(note.version, entries);
        TextStyle::setSize(version, Size::caption, QFont::DemiBold);
        auto* summary = new DataLabel(note.summary, entries);
        summary->setWordWrap(true);
        TextStyle::setSize(summary, Size::caption);
        TextStyle::setSecondary(summary);
        entry->addWidget(version);
        entry->addWidget(summary);
        entriesLayout->addLayout(entry);
    }
    versionHistory_->setContent(entries);
    rows->addWidget(versionHistory_);
}

void SettingsView::buildLegal(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::legal), rows);
    for (const LegalDocument document : allLegalDocuments) {
        // Each document's object name is "settings.legal." followed by its raw value. The document
        // is captured by value for its own click handler.
        auto* made = textButton(orvella::title(document),
                                QStringLiteral("settings.legal.") + QString::fromLatin1(rawValue(document)),
                                PresentationTint::accent, rows->parentWidget());
        connect(made, &QPushButton::clicked, this, [this, document] {
            if (actions_.openLegalDocument) {
                actions_.openLegalDocument(document);
            }
        });
        rows->addWidget(made);
    }
}

void SettingsView::refresh() {
    agentStatus_->setText(inputs_.serviceStatus);
    // The button's title and object name are recomputed from monitoringEnabled, so the identifier
    // names the action that the button currently performs.
    const MonitoringButton monitoring = orvella::monitoringButton(inputs_.monitoringEnabled);
    monitoringButton_->setText(monitoring.title);
    monitoringButton_->setObjectName(
        QString::fromLatin1(monitoring.identifier.data(), monitoring.identifier.size()));

    // The fan control group is visible only while the cooling capability holds the Controllable
    // alternative.
    fanControlGroup_->setVisible(
        std::holds_alternative<CoolingCapability::Controllable>(inputs_.capability.cooling.value));
    helperStatus_->setText(inputs_.helperServiceStatus);
    // These two lines take opposite values, so exactly one of the registered line and the enable
    // button is shown.
    helperRegistered_->setVisible(inputs_.helperServiceEnabled);
    enableFanControl_->setVisible(!inputs_.helperServiceEnabled);
    enableFanControl_->setText(PlainText::buttonTitle(inputs_.helperServiceActionTitle));

    // The model identifier arrives as a std::string and is converted for the label.
    model_->setText(QString::fromStdString(inputs_.capability.hardware.modelIdentifier));
    system_->setText(operatingSystemText(inputs_.capability.operatingSystem));
}

} // namespace orvella
