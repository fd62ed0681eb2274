// Building the cooling page once and bringing it up to date with each new set of inputs.
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Cooling/CoolingPresentation.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingProfileCard.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/Cooling/StatusBadge.hpp>
#include <AppWidgets/Kit/AdaptiveGridLayout.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Kit/TintedPanel.hpp>
#include <AppWidgets/Kit/WidgetPool.hpp>
#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <utility>
#include <variant>

namespace orvella {
namespace {

QColor orange() {
    // Resolved against a default-constructed QPalette, not the widget's palette. It is only read
    // when the error panel is built.
    return tintColour(PresentationTint::orange, QPalette());
}

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* marginlessRow(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new DataLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// An absent intent, or an intent holding any alternative other than SelectProfile, never marks a
// card as pending.
bool selectsProfile(const std::optional<CoolingIntent>& intent, CoolingProfile profile) {
    if (!intent) {
        return false;
    }
    const auto* selection = std::get_if<CoolingIntent::SelectProfile>(&intent->value);
    return selection != nullptr && selection->profile == profile;
}

} // namespace

// The order of the addWidget calls below is the page's order from top to bottom. refresh must run
// last, because it reads every member pointer that the builders assign.
CoolingScreen::CoolingScreen(CoolingScreenInputs inputs, Actions actions, QWidget* parent)
    : QScrollArea(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cooling.screen"));
    setAccessibleName(title());
    QVBoxLayout* layout = setUpScreenPage(this, {.padding = 28, .spacing = 20, .maximumColumnWidth = 720});
    // The column returned by setUpScreenPage is the parent for the sections created here. The
    // builders create theirs without a parent, and addWidget reparents them.
    QWidget* column = layout->parentWidget();

    layout->addWidget(buildHeader());
    layout->addWidget(buildFanlessCard());
    layout->addWidget(buildProfilePicker());
    // The section gets its own copies of the three custom-profile callbacks when it is built.
    // Replacing actions_ later would not reach it.
    customProfiles_ = new CustomProfilesSection(
        CustomProfilesSection::Actions{.saveProfile = actions_.saveCustomProfile,
                                       .selectProfile = actions_.selectCustomProfile,
                                       .deleteProfile = actions_.deleteCustomProfile},
        column);
    layout->addWidget(customProfiles_);
    // Adds two widgets directly to the column: the running Cool Now card and the idle
    // quick-actions row. refresh shows at most one of them.
    buildQuickActions(layout);
    decision_ = new CoolingDecisionDisclosure(column);
    layout->addWidget(decision_);
    layout->addWidget(buildActionErrorCard());
    layout->addWidget(buildAvailabilityCard());
    auto* safetyNote = new SymbolTextLabel(
        QStringLiteral("lock.shield"),
        tr("Any interruption, expired lease or safety fault returns ownership to macOS."), column);
    safetyNote->setObjectName(QStringLiteral("cooling.safety-note"));
    TextStyle::setSize(safetyNote, TextStyle::Size::caption);
    TextStyle::setSecondary(safetyNote);
    layout->addWidget(safetyNote);
    layout->addWidget(buildDetails());
    layout->addStretch();
    refresh();
}

QString CoolingScreen::title() {
    return tr("Cooling");
}

// Badge, titles and busy indicator are all top-aligned, so the badge stays level with the first
// line when the summary wraps. Only the text block takes the extra width (stretch 1).
QWidget* CoolingScreen::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("cooling.active-mode"));
    auto* layout = marginlessRow(header, 16);
    badge_ = new StatusBadge(header);
    layout->addWidget(badge_, 0, Qt::AlignTop);

    auto* texts = new QWidget(header);
    auto* textLayout = stack(texts, 5);
    effectiveTitle_ = new DataLabel(texts);
    TextStyle::setSize(effectiveTitle_, TextStyle::Size::title2, QFont::DemiBold);
    statusSummary_ = wrappedLabel(QString(), texts);
    statusSummary_->setMaximumWidth(590);
    TextStyle::setSecondary(statusSummary_);
    requestedLabel_ = new SymbolTextLabel(QStringLiteral("clock.arrow.circlepath"), QString(), texts);
    requestedLabel_->setObjectName(QStringLiteral("cooling.requested-profile"));
    TextStyle::setSize(requestedLabel_, TextStyle::Size::caption, QFont::Medium);
    TextStyle::setInk(requestedLabel_, PresentationTint::orange);
    // The line keeps its room while the request and the profile in force agree, so that the page below
    // does not move when a requested profile comes into force.
    QSizePolicy keepsRoom = requestedLabel_->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    requestedLabel_->setSizePolicy(keepsRoom);
    textLayout->addWidget(effectiveTitle_);
    textLayout->addWidget(statusSummary_);
    textLayout->addWidget(requestedLabel_);
    layout->addWidget(texts, 1, Qt::AlignTop);

    // Shown whenever an intent is pending, whatever kind of intent it is.
    pending_ = new BusyIndicator(header);
    pending_->setObjectName(QStringLiteral("cooling.pending"));
    pending_->setAccessibleName(tr("Applying cooling setting"));
    layout->addWidget(pending_, 0, Qt::AlignTop);
    return header;
}

QWidget* CoolingScreen::buildFanlessCard() {
    auto* card = new CardSurface;
    fanlessCard_ = card;
    card->setObjectName(QStringLiteral("cooling.fanless"));
    auto* layout = marginlessRow(card, 14);
    auto* symbol = new SymbolLabel(QStringLiteral("checkmark.shield"), 24, PresentationTint::green, card);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QWidget(card);
    auto* textLayout = stack(texts, 4);
    auto* headline = new DataLabel(tr("No fans to control"), texts);
    TextStyle::setSize(headline, TextStyle::Size::headline);
    auto* message = wrappedLabel(tr("This Mac has no fan channels. Temperature, workload impact and thermal "
                                    "history remain available."),
                                 texts);
    TextStyle::setSecondary(message);
    textLayout->addWidget(headline);
    textLayout->addWidget(message);
    layout->addWidget(texts, 1);
    return card;
}

QWidget* CoolingScreen::buildProfilePicker() {
    profilePicker_ = new QWidget;
    profilePicker_->setObjectName(QStringLiteral("cooling.profile-picker"));
    auto* layout = stack(profilePicker_, 12);
    auto* heading = new QWidget(profilePicker_);
    auto* headingLayout = stack(heading, 3);
    auto* title = new DataLabel(tr("Smart cooling"), heading);
    TextStyle::setSize(title, TextStyle::Size::headline);
    auto* subtitle =
        wrappedLabel(tr("Choose how early and strongly the fans respond to sustained heat."), heading);
    TextStyle::setSize(subtitle, TextStyle::Size::callout);
    TextStyle::setSecondary(subtitle);
    headingLayout->addWidget(title);
    headingLayout->addWidget(subtitle);
    layout->addWidget(heading);

    auto* grid = new QWidget(profilePicker_);
    auto* gridLayout =
        new AdaptiveGridLayout({.minimumWidth = 150, .maximumWidth = 220, .spacing = 10}, grid);
    // Card i belongs to smartCoolingProfiles[i]. refresh reads the profile back from each card's
    // presentation, not from this index.
    for (std::size_t i = 0; i < smartCoolingProfiles.size(); ++i) {
        const CoolingProfile profile = smartCoolingProfiles[i];
        profileCards_[i] = new CoolingProfileCard(
            profile,
            [this, profile] {
                if (actions_.selectProfile) {
                    actions_.selectProfile(profile);
                }
            },
            grid);
        gridLayout->addWidget(profileCards_[i]);
    }
    layout->addWidget(grid);
    return profilePicker_;
}

void CoolingScreen::buildQuickActions(QVBoxLayout* column) {
    // The running state shows the remaining time and a Stop button. Its text is set in refresh
    // from coolNowRemainingText.
    coolNowRunning_ = new CardSurface;
    coolNowRunning_->setObjectName(QStringLiteral("cooling.cool-now.active"));
    auto* runningLayout = marginlessRow(coolNowRunning_, 14);
    auto* texts = new QWidget(coolNowRunning_);
    auto* textLayout = stack(texts, 4);
    auto* headline = new SymbolTextLabel(QStringLiteral("snowflake"), tr("Cool Now"), texts);
    TextStyle::setSize(headline, TextStyle::Size::headline);
    coolNowRemaining_ = new DataLabel(texts);
    TextStyle::setSize(coolNowRemaining_, TextStyle::Size::callout);
    TextStyle::setSecondary(coolNowRemaining_);
    textLayout->addWidget(headline);
    textLayout->addWidget(coolNowRemaining_);
    runningLayout->addWidget(texts);
    runningLayout->addStretch();
    stopCoolNow_ = new BorderedButton(tr("Stop"), coolNowRunning_);
    stopCoolNow_->setObjectName(QStringLiteral("cooling.cool-now.stop"));
    stopCoolNow_->setAccessibleName(tr("Stop"));
    runningLayout->addWidget(stopCoolNow_);
    connect(stopCoolNow_, &QPushButton::clicked, this, [this] {
        if (actions_.stopCoolNow) {
            actions_.stopCoolNow();
        }
    });
    column->addWidget(coolNowRunning_);

    quickActionsRow_ = new QWidget;
    auto* idleLayout = marginlessRow(quickActionsRow_, 10);
    coolNowMenu_ = new QToolButton(quickActionsRow_);
    coolNowMenu_->setObjectName(QStringLiteral("cooling.cool-now.begin"));
    coolNowMenu_->setText(tr("Cool Now"));
    coolNowMenu_->setAccessibleName(tr("Cool Now"));
    IconRegistry::apply(coolNowMenu_, QStringLiteral("snowflake"));
    coolNowMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the duration menu on any press. The button has no default action, so Cool
    // Now can only start with a chosen duration.
    coolNowMenu_->setPopupMode(QToolButton::InstantPopup);
    coolNowMenu_->setAutoRaise(true);
    auto* menu = new QMenu(coolNowMenu_);
    // Each duration gets one menu action, stored at the same index as in allCoolNowDurations. The
    // duration is captured by value for the callback.
    for (std::size_t i = 0; i < allCoolNowDurations.size(); ++i) {
        const CoolNowDuration duration = allCoolNowDurations[i];
        coolNowActions_[i] = menu->addAction(CoolingPresentation::durationTitle(duration));
        connect(coolNowActions_[i], &QAction::triggered, this, [this, duration] {
            if (actions_.beginCoolNow) {
                actions_.beginCoolNow(duration);
            }
        });
    }
    coolNowMenu_->setMenu(menu);
    idleLayout->addWidget(coolNowMenu_);

    returnToApple_ = new BorderedButton(tr("Return to Apple"), quickActionsRow_);
    returnToApple_->setObjectName(QStringLiteral("cooling.return-to-apple"));
    returnToApple_->setAccessibleName(tr("Return to Apple"));
    IconRegistry::apply(returnToApple_, QStringLiteral("arrow.uturn.backward.circle"));
    connect(returnToApple_, &QPushButton::clicked, this, [this] {
        if (actions_.returnToApple) {
            actions_.returnToApple();
        }
    });
    idleLayout->addWidget(returnToApple_);
    idleLayout->addStretch();
    // The caption sits after the stretch, so it stays at the right end of the row.
    auto* caption =
        new DataLabel(tr("Cool Now is temporary and always returns automatically."), quickActionsRow_);
    TextStyle::setSize(caption, TextStyle::Size::caption);
    TextStyle::setTertiary(caption);
    idleLayout->addWidget(caption);
    column->addWidget(quickActionsRow_);
}

QWidget* CoolingScreen::buildActionErrorCard() {
    actionErrorCard_ = new TintedPanel(orange(), 0.09, 12, 13);
    actionErrorCard_->setObjectName(QStringLiteral("cooling.action-error"));
    auto* layout = marginlessRow(actionErrorCard_, 12);
    auto* symbol = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                   PresentationTint::orange, actionErrorCard_);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    actionErrorMessage_ = wrappedLabel(QString(), actionErrorCard_);
    TextStyle::setSize(actionErrorMessage_, TextStyle::Size::callout);
    // Lets the user select and copy the error text.
    actionErrorMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(actionErrorMessage_, 1, Qt::AlignTop);
    auto* dismiss = new QToolButton(actionErrorCard_);
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(tr("Dismiss"));
    dismiss->setToolTip(tr("Dismiss"));
    IconRegistry::apply(dismiss, QStringLiteral("xmark"));
    // Dismissing only calls the callback. The card hides when the next inputs arrive without an
    // actionError.
    connect(dismiss, &QToolButton::clicked, this, [this] {
        if (actions_.dismissError) {
            actions_.dismissError();
        }
    });
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    return actionErrorCard_;
}

QWidget* CoolingScreen::buildAvailabilityCard() {
    availabilityCard_ = new CardSurface;
    availabilityCard_->setObjectName(QStringLiteral("cooling.control-blocker"));
    auto* layout = marginlessRow(availabilityCard_, 14);
    // The symbol and its ink start in the blocker style. refresh switches both to the orange info
    // symbol while the request differs from the profile in force.
    availabilitySymbol_ =
        new SymbolLabel(QStringLiteral("exclamationmark.shield"), 20, TextInk::secondary, availabilityCard_);
    layout->addWidget(availabilitySymbol_, 0, Qt::AlignTop);
    auto* texts = new QWidget(availabilityCard_);
    auto* textLayout = stack(texts, 5);
    availabilityTitle_ = wrappedLabel(QString(), texts);
    TextStyle::setSize(availabilityTitle_, TextStyle::Size::headline);
    primaryBlocker_ = wrappedLabel(QString(), texts);
    TextStyle::setSize(primaryBlocker_, TextStyle::Size::callout);
    TextStyle::setSecondary(primaryBlocker_);
    waitingForControl_ =
        wrappedLabel(tr("Apple System remains effective until control is safely confirmed."), texts);
    TextStyle::setSize(waitingForControl_, TextStyle::Size::caption);
    TextStyle::setSecondary(waitingForControl_);
    textLayout->addWidget(availabilityTitle_);
    textLayout->addWidget(primaryBlocker_);
    textLayout->addWidget(waitingForControl_);

    serviceRow_ = new QWidget(texts);
    auto* serviceLayout = marginlessRow(serviceRow_, 10);
    serviceLayout->setContentsMargins(0, 5, 0, 0);
    serviceStatus_ = new DataLabel(serviceRow_);
    TextStyle::setSize(serviceStatus_, TextStyle::Size::caption);
    TextStyle::setSecondary(serviceStatus_);
    serviceRegistered_ =
        new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 16, PresentationTint::green, serviceRow_);
    serviceRegistered_->setAccessibleName(tr("Control service registered"));
    serviceRegistered_->setToolTip(tr("Control service registered"));
    // Its text is left empty here. refresh sets it from helperServiceActionTitle and shows it only
    // while the helper service is not enabled.
    auto* enableService = new BorderedButton(QString(), serviceRow_);
    enableService->setProminent(true);
    enableService_ = enableService;
    enableService_->setObjectName(QStringLiteral("cooling.enable-fan-control"));
    connect(enableService_, &QPushButton::clicked, this, [this] {
        if (actions_.enableFanControlService) {
            actions_.enableFanControlService();
        }
    });
    serviceLayout->addWidget(serviceStatus_);
    serviceLayout->addWidget(serviceRegistered_);
    serviceLayout->addWidget(enableService_);
    serviceLayout->addStretch();
    textLayout->addWidget(serviceRow_);
    layout->addWidget(texts, 1);
    return availabilityCard_;
}

// Returns the row together with its value label, so refresh can set the value and hide the whole
// row, title included. The value's accessible name is the row title, so a screen reader announces
// what the value is.
CoolingScreen::DetailRow CoolingScreen::addDetailRow(QVBoxLayout* layout, const QString& title) {
    DetailRow detail;
    detail.row = new QWidget;
    auto* rowLayout = marginlessRow(detail.row, 12);
    auto* titleLabel = new DataLabel(title, detail.row);
    detail.value = wrappedLabel(QString(), detail.row);
    detail.value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    detail.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail.value->setAccessibleName(title);
    rowLayout->addWidget(titleLabel, 0, Qt::AlignTop);
    rowLayout->addWidget(detail.value, 1, Qt::AlignTop);
    layout->addWidget(detail.row);
    return detail;
}

QWidget* CoolingScreen::buildDetails() {
    details_ = new Disclosure(tr("Details"));
    details_->setObjectName(QStringLiteral("cooling.details"));
    auto* content = new QWidget;
    auto* layout = stack(content, 7);
    layout->setContentsMargins(0, 8, 0, 0);
    TextStyle::setSize(content, TextStyle::Size::caption);
    TextStyle::setSecondary(content);
    phaseRow_ = addDetailRow(layout, tr("Control phase"));
    helperRow_ = addDetailRow(layout, tr("Helper"));
    capabilityRow_ = addDetailRow(layout, tr("Capability"));
    failureRow_ = addDetailRow(layout, tr("Last control attempt"));
    diagnosticRow_ = addDetailRow(layout, tr("Diagnostic code"));
    // Created without a parent and adopted by addLayout. The pooled blocker lines go here, between
    // the diagnostic row and the reason codes.
    blockerLayout_ = stack(nullptr, 7);
    layout->addLayout(blockerLayout_);
    reasonCodes_ = wrappedLabel(QString(), content);
    reasonCodes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(reasonCodes_);
    details_->setContent(content);
    return details_;
}

void CoolingScreen::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // The badge takes its colour from the palette.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

// The previous inputs are replaced as a whole. Nothing is merged, so any optional left empty in
// the new inputs clears its part of the page.
void CoolingScreen::setInputs(CoolingScreenInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void CoolingScreen::refresh() {
    // A new presentation is built on each refresh from the snapshot, control state, pending intent
    // and helper-service flag. Every derived text and flag below comes from it.
    const CoolingPresentation presentation(inputs_.snapshot, inputs_.controlState, inputs_.pendingIntent,
                                           inputs_.helperServiceEnabled);
    const auto& state = inputs_.controlState;
    const bool fanless = presentation.isFanless();
    const bool controlsDisabled = presentation.controlsDisabled();

    badge_->setSymbol(presentation.statusSymbol(), tintColour(presentation.statusTint(), palette()));
    effectiveTitle_->setText(presentation.effectiveTitle());
    statusSummary_->setText(presentation.statusSummary());
    requestedLabel_->setText(presentation.requestedLabelText());
    // Hidden while the request matches the profile in force. The size policy set in buildHeader
    // keeps its room while hidden.
    requestedLabel_->setVisible(presentation.requestDiffersFromEffective());
    pending_->setVisible(inputs_.pendingIntent.has_value());

    fanlessCard_->setVisible(fanless);
    profilePicker_->setVisible(!fanless);
    for (CoolingProfileCard* card : profileCards_) {
        const CoolingProfile profile = card->presentation().profile();
        // Without a control state, no card is requested or effective. setMarks returns early for
        // cards whose marks are unchanged, so only those that changed redraw.
        card->setMarks(state && state->requestedProfile() == profile,
                       state && state->effectiveProfile() == profile,
                       selectsProfile(inputs_.pendingIntent, profile));
        card->setEnabled(!controlsDisabled);
    }

    customProfiles_->setVisible(!fanless);
    // The requested profile is passed only when a control state exists. The section also receives
    // the host's maximum temperature and current fan speeds.
    customProfiles_->setInputs(
        CustomProfilesSectionInputs{.profiles = inputs_.snapshot.customCoolingProfiles(),
                                    .selectedProfileID = inputs_.snapshot.selectedCustomProfileID(),
                                    .requestedProfile =
                                        state ? std::optional(state->requestedProfile()) : std::nullopt,
                                    .pendingIntent = inputs_.pendingIntent,
                                    .disabled = controlsDisabled},
        maximumTemperature(inputs_.snapshot.host()), currentFanSpeeds(inputs_.snapshot.host()));

    const auto remaining = presentation.coolNowRemainingText();
    // Running card when a remaining time exists, the idle row otherwise, and neither on a fanless
    // Mac.
    coolNowRunning_->setVisible(!fanless && remaining.has_value());
    coolNowRemaining_->setText(remaining.value_or(QString()));
    // Stop follows the general controls-disabled flag, while the menu and Return to Apple each
    // follow their own presentation check.
    stopCoolNow_->setEnabled(!controlsDisabled);
    quickActionsRow_->setVisible(!fanless && !remaining.has_value());
    coolNowMenu_->setEnabled(!presentation.coolNowMenuDisabled());
    returnToApple_->setEnabled(!presentation.returnToAppleDisabled());

    // The decision card leaves with the control state, and folds as it goes.
    const bool explains = !fanless && state.has_value();
    if (explains) {
        decision_->setInputs(inputs_.snapshot, *state);
    } else {
        decision_->disclosure()->setExpanded(false);
    }
    decision_->setVisible(explains);

    actionErrorCard_->setVisible(inputs_.actionError.has_value());
    actionErrorMessage_->setText(inputs_.actionError.value_or(QString()));

    availabilityCard_->setVisible(presentation.shouldShowAvailability());
    // Waiting means the request differs from the profile in force. It switches the symbol and ink
    // and shows the waiting message.
    const bool waiting = presentation.requestDiffersFromEffective();
    availabilitySymbol_->setSymbol(waiting ? QStringLiteral("info.circle.fill")
                                           : QStringLiteral("exclamationmark.shield"));
    availabilitySymbol_->setInk(waiting ? SymbolLabel::Ink(PresentationTint::orange)
                                        : SymbolLabel::Ink(TextInk::secondary));
    availabilityTitle_->setText(presentation.availabilityTitle());
    primaryBlocker_->setText(presentation.primaryBlocker());
    waitingForControl_->setVisible(waiting);
    serviceRow_->setVisible(presentation.canOfferHelperSetup());
    // The text is always formatted, but the label is hidden when the status is empty, so "Control
    // service: " never shows on its own.
    serviceStatus_->setText(tr("Control service: %1").arg(inputs_.helperServiceStatus));
    serviceStatus_->setVisible(!inputs_.helperServiceStatus.isEmpty());
    serviceRegistered_->setVisible(inputs_.helperServiceEnabled);
    enableService_->setVisible(!inputs_.helperServiceEnabled);
    // The button shows the title after PlainText::buttonTitle. The accessible name uses the raw
    // title.
    enableService_->setText(PlainText::buttonTitle(inputs_.helperServiceActionTitle));
    enableService_->setAccessibleName(inputs_.helperServiceActionTitle);

    phaseRow_.value->setText(presentation.phaseTitle());
    helperRow_.value->setText(presentation.helperTitle());
    capabilityRow_.value->setText(presentation.capabilityReason());
    const auto failure = presentation.controlFailureTitle();
    failureRow_.value->setText(failure.value_or(QString()));
    // These two rows appear only when the presentation has a failure title or a diagnostic code.
    failureRow_.row->setVisible(failure.has_value());
    const auto diagnostic = presentation.controlFailureDiagnosticCode();
    diagnosticRow_.value->setText(diagnostic.value_or(QString()));
    diagnosticRow_.row->setVisible(diagnostic.has_value());
    const QStringList blockers = presentation.blockerDetails();
    // Blocker lines are kept in blockerLines_ across refreshes. The first lambda builds a new
    // line, and the second sets line i to blockers[i].
    showPooled(
        blockerLines_, static_cast<std::size_t>(blockers.size()),
        [this] {
            auto* line = new SymbolTextLabel(QStringLiteral("exclamationmark.circle"), QString(),
                                             reasonCodes_->parentWidget());
            line->textLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
            blockerLayout_->addWidget(line);
            return line;
        },
        [&](SymbolTextLabel& line, std::size_t i) { line.setText(blockers[static_cast<qsizetype>(i)]); });
    const QString codes = presentation.reasonCodesLine();
    reasonCodes_->setText(codes);
    // Hidden when the presentation has no reason codes to show.
    reasonCodes_->setVisible(!codes.isEmpty());
}

} // namespace orvella
