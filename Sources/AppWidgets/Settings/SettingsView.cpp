// The settings form's groups and rows.
#include <AppFeatures/Shell/SettingsContent.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <AppWidgets/Shell/ShellSymbols.hpp>
#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

using TextStyle::Size;

// A text that arrives as data becomes a button's title as it is: "&" stays a character.
QString buttonTitle(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPushButton* button(const QString& title, const char* identifier, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    if (identifier != nullptr) {
        made->setObjectName(QString::fromLatin1(identifier));
    }
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return made;
}

// The prominent look: the accent colour behind the title.
void makeProminent(QPushButton* made) {
    QPalette prominent = made->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, prominent.color(group, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, prominent.color(group, QPalette::HighlightedText));
    }
    made->setPalette(prominent);
}

void onPress(QPushButton* pressed, const std::function<void()>& action) {
    QObject::connect(pressed, &QPushButton::clicked, pressed, [action] {
        if (action) {
            action();
        }
    });
}

// A wrapped text shown as given.
QLabel* addText(QVBoxLayout* rows, const QString& text, Size size) {
    auto* label = new QLabel(text, rows->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    TextStyle::setSize(label, size);
    rows->addWidget(label);
    return label;
}

QWidget* symbolAndText(const QString& symbol, const QString& text, QWidget* parent,
                       SymbolImage** image = nullptr) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(text, line);
    label->setTextFormat(Qt::PlainText);
    auto* made = new SymbolImage(symbol, QFontMetrics(label->font()).height(), line);
    layout->addWidget(made);
    layout->addWidget(label, 1);
    line->setAccessibleName(text);
    if (image != nullptr) {
        *image = made;
    }
    return line;
}

} // namespace

SettingsView::SettingsView(SettingsInputs inputs, Actions actions, ProductInformation productInformation,
                           QWidget* parent)
    : QScrollArea(parent), inputs_(std::move(inputs)), actions_(std::move(actions)),
      productInformation_(std::move(productInformation)) {
    setObjectName(QString::fromLatin1(SettingsIdentifier::screen));
    setAccessibleName(title());
    QVBoxLayout* column = setUpScreenPage(this, ScreenPageLayout{.maximumColumnWidth = 720});
    auto* heading = new QLabel(title(), column->parentWidget());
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
    applyInks();
    refresh();
}

QString SettingsView::title() {
    return tr("Settings");
}

bool SettingsView::showsVersionHistory() const {
    return versionHistory_->isExpanded();
}

void SettingsView::setInputs(SettingsInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

QWidget* SettingsView::addGroup(QVBoxLayout* column, const QString& header, QVBoxLayout*& rows) {
    auto* group = new QWidget(column->parentWidget());
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* headerLabel = new QLabel(header, group);
    TextStyle::setSize(headerLabel, Size::caption, QFont::DemiBold);
    headers_.push_back(headerLabel);
    layout->addWidget(headerLabel);
    auto* card = new CardSurface(group);
    rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    layout->addWidget(card);
    column->addWidget(group);
    return group;
}

QLabel* SettingsView::addValueRow(QVBoxLayout* rows, const QString& title) {
    auto* row = new QWidget(rows->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* titleLabel = new QLabel(title, row);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    auto* value = new QLabel(row);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleLabel->setBuddy(value);
    layout->addWidget(value, 1);
    secondaryLabels_.push_back(value);
    rows->addWidget(row);
    return value;
}

void SettingsView::buildMonitoring(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::monitoring), rows);
    agentStatus_ = addValueRow(rows, tr("Agent"));
    addValueRow(rows, tr("History retention"))->setText(tr("24 hours raw \u00B7 bounded locally"));
    addValueRow(rows, tr("Network telemetry"))->setText(tr("Off"));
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
    fanControlGroup_ = addGroup(column, orvella::title(SettingsGroup::fanControl), rows);
    helperStatus_ = addValueRow(rows, tr("Control service"));
    SymbolImage* check = nullptr;
    helperRegistered_ = symbolAndText(QStringLiteral("checkmark.circle.fill"),
                                      tr("Control service registered"), rows->parentWidget(), &check);
    check->setColour(tintColour(PresentationTint::green, palette()));
    rows->addWidget(helperRegistered_);
    enableFanControl_ = button({}, SettingsIdentifier::enableFanControl, rows->parentWidget());
    onPress(enableFanControl_, actions_.enableFanControlService);
    rows->addWidget(enableFanControl_);
    secondaryLabels_.push_back(addText(
        rows, tr("macOS may require administrator approval in Login Items before the service can run."),
        Size::caption));
}

void SettingsView::buildMenuBar(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::menuBar), rows);
    rows->addWidget(symbolAndText(QStringLiteral("menubar.rectangle"), tr("Menu bar item is enabled"),
                                  rows->parentWidget()));
    auto* show = button(tr("Show Menu Bar Item"), SettingsIdentifier::showMenuBarItem, rows->parentWidget());
    onPress(show, actions_.showMenuBarItem);
    rows->addWidget(show);
    secondaryLabels_.push_back(addText(
        rows, tr("If macOS hides third-party items, allow Orvella in System Settings \u2192 Menu Bar."),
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
    folders->addStretch(1);
    rows->addLayout(folders);
    shareDiagnostics_ = button(tr("Share Diagnostics Archive\u2026"), SettingsIdentifier::shareDiagnostics,
                               rows->parentWidget());
    ShellSymbols::apply(shareDiagnostics_, QStringLiteral("square.and.arrow.up"));
    onPress(shareDiagnostics_, actions_.shareDiagnostics);
    rows->addWidget(shareDiagnostics_);
    secondaryLabels_.push_back(addText(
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
    deleteHistory_ =
        button(tr("Delete Local History"), SettingsIdentifier::deleteHistory, rows->parentWidget());
    connect(deleteHistory_, &QPushButton::clicked, this, &SettingsView::confirmDeletion);
    rows->addWidget(deleteHistory_);
}

void SettingsView::confirmDeletion() {
    if (confirmsDeletion_) {
        return;
    }
    confirmsDeletion_ = true;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("settings.delete-history.confirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(tr("Delete History"));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(tr("Delete all local performance history?"));
    QPushButton* confirm = dialog->addButton(tr("Delete History"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("settings.delete-history.confirm"));
    QPushButton* cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("settings.delete-history.cancel"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        const bool confirmed = dialog->clickedButton() == confirm;
        confirmsDeletion_ = false;
        if (confirmed && actions_.deleteHistory) {
            actions_.deleteHistory();
        }
    });
    confirmation_ = dialog;
    dialog->open();
}

void SettingsView::buildAboutThisMac(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::aboutThisMac), rows);
    model_ = addValueRow(rows, tr("Model"));
    system_ = addValueRow(rows, tr("macOS"));
}

void SettingsView::buildAboutOrvella(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    addGroup(column, orvella::title(SettingsGroup::aboutOrvella), rows);
    addValueRow(rows, tr("Version"))->setText(productVersionText(productInformation_));
    addValueRow(rows, tr("Developer"))->setText(productInformation_.developerName());
    addValueRow(rows, tr("Studio"))->setText(productInformation_.studioName());

    auto* link = new QLabel(rows->parentWidget());
    link->setObjectName(QStringLiteral("settings.website"));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(productInformation_.websiteURL().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                           websiteTitle(productInformation_).toHtmlEscaped()));
    link->setAccessibleName(websiteTitle(productInformation_));
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    rows->addWidget(link);

    auto* origin = addText(rows, productInformation_.origin(), Size::callout);
    TextStyle::setSize(origin, Size::callout, QFont::Medium);

    const auto& notes = productInformation_.releaseNotes();
    if (!notes.empty()) {
        auto* whatsNew = new QVBoxLayout();
        whatsNew->setSpacing(3);
        auto* heading = new QLabel(whatsNewTitle(notes.front().version), rows->parentWidget());
        heading->setTextFormat(Qt::PlainText);
        TextStyle::setSize(heading, Size::body, QFont::DemiBold);
        whatsNew->addWidget(heading);
        auto* summary = new QLabel(notes.front().summary, rows->parentWidget());
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        TextStyle::setSize(summary, Size::callout);
        secondaryLabels_.push_back(summary);
        whatsNew->addWidget(summary);
        rows->addLayout(whatsNew);
    }

    versionHistory_ = new Disclosure(tr("Version history"), rows->parentWidget());
    versionHistory_->setObjectName(QStringLiteral("settings.version-history"));
    auto* entries = new QWidget();
    auto* entriesLayout = new QVBoxLayout(entries);
    entriesLayout->setContentsMargins(0, 6, 0, 6);
    entriesLayout->setSpacing(10);
    for (const auto& note : notes) {
        auto* entry = new QVBoxLayout();
        entry->setSpacing(2);
        auto* version = new QLabel(note.version, entries);
        version->setTextFormat(Qt::PlainText);
        TextStyle::setSize(version, Size::caption, QFont::DemiBold);
        auto* summary = new QLabel(note.summary, entries);
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        TextStyle::setSize(summary, Size::caption);
        secondaryLabels_.push_back(summary);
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
        auto* made = new QPushButton(buttonTitle(orvella::title(document)), rows->parentWidget());
        made->setObjectName(QStringLiteral("settings.legal.") + QString::fromLatin1(rawValue(document)));
        made->setFlat(true);
        made->setCursor(Qt::PointingHandCursor);
        made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(made, &QPushButton::clicked, this, [this, document] {
            if (actions_.openLegalDocument) {
                actions_.openLegalDocument(document);
            }
        });
        legalButtons_.push_back(made);
        rows->addWidget(made);
    }
}

void SettingsView::refresh() {
    agentStatus_->setText(inputs_.serviceStatus);
    const MonitoringButton monitoring = orvella::monitoringButton(inputs_.monitoringEnabled);
    monitoringButton_->setText(monitoring.title);
    monitoringButton_->setObjectName(
        QString::fromLatin1(monitoring.identifier.data(), monitoring.identifier.size()));

    fanControlGroup_->setVisible(
        std::holds_alternative<CoolingCapability::Controllable>(inputs_.capability.cooling.value));
    helperStatus_->setText(inputs_.helperServiceStatus);
    helperRegistered_->setVisible(inputs_.helperServiceEnabled);
    enableFanControl_->setVisible(!inputs_.helperServiceEnabled);
    enableFanControl_->setText(buttonTitle(inputs_.helperServiceActionTitle));

    model_->setText(QString::fromStdString(inputs_.capability.hardware.modelIdentifier));
    system_->setText(operatingSystemText(inputs_.capability.operatingSystem));
}

void SettingsView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applyingInks_) {
        applyInks();
    }
}

void SettingsView::applyInks() {
    applyingInks_ = true;
    for (QLabel* label : secondaryLabels_) {
        TextStyle::setSecondary(label);
    }
    for (QLabel* header : headers_) {
        TextStyle::setSecondary(header);
    }
    makeProminent(shareDiagnostics_);
    TextStyle::setInk(deleteHistory_, tintColour(PresentationTint::red, palette()));
    for (QAbstractButton* legal : legalButtons_) {
        TextStyle::setInk(legal, palette().color(QPalette::Link));
    }
    applyingInks_ = false;
}

} // namespace orvella
