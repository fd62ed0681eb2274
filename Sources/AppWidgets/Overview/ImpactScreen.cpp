// Building the impact page and passing each snapshot on.
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/Separator.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/WidgetPool.hpp>
#include <AppWidgets/Overview/ImpactEntry.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// The labels and list are created without a parent and are parented when the constructor places
// them on the page.
ImpactScreen::ImpactScreen(QWidget* parent)
    : QScrollArea(parent),
      note_(new DataLabel(tr("Scores combine recent CPU work, wakeups, I/O, memory, duration and thermal "
                             "context. They indicate association, not direct causation."))),
      header_(new DataLabel(tr("Applications"))), list_(new CardSurface), listLayout_(new QVBoxLayout(list_)),
      collecting_(new DataLabel(tr("Collecting enough history to rank workloads."))) {
    setObjectName(QStringLiteral("impact.screen"));
    setAccessibleName(title());
    // setUpScreenPage hands back the page's layout; its parent widget is the page inside the
    // scroll area.
    QVBoxLayout* layout = setUpScreenPage(this, {.padding = 24, .spacing = 10});
    QWidget* page = layout->parentWidget();

    // The note comes first, in a section of its own.
    auto* noteSection = new CardSurface(page);
    auto* noteLayout = new QVBoxLayout(noteSection);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    note_->setWordWrap(true);
    TextStyle::setSecondary(note_);
    noteLayout->addWidget(note_);
    layout->addWidget(noteSection);
    layout->addSpacing(8);

    // The header shows also over an empty list.
    TextStyle::setSize(header_, TextStyle::Size::caption, QFont::DemiBold);
    TextStyle::setSecondary(header_);
    header_->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(header_);

    // Reparented to the page here, since the initialiser created it without a parent.
    list_->setParent(page);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    collecting_->setWordWrap(true);
    TextStyle::setSecondary(collecting_);
    // Added before any entry, so the collecting message always stays above the pooled entries
    // appended later.
    listLayout_->addWidget(collecting_);
    layout->addWidget(list_);
    // The stretch keeps the content at the top when the list is short.
    layout->addStretch();
}

QString ImpactScreen::title() {
    return tr("App Impact");
}

void ImpactScreen::setSnapshot(const DashboardSnapshot& snapshot) {
    const auto& impacts = snapshot.processImpacts();
    showPooled(
        entries_, impacts.size(),
        [this] {
            // A separator is added before each new entry except the first, giving the order entry
            // 0, separator 0, entry 1, separator 1, and so on.
            if (!entries_.empty()) {
                separators_.push_back(new Separator(list_));
                listLayout_->addWidget(separators_.back());
            }
            auto* entry = new ImpactEntry(list_);
            listLayout_->addWidget(entry);
            return entry;
        },
        [&](ImpactEntry& entry, std::size_t i) { entry.setImpact(impacts[i]); });
    // A separator stands before every entry but the first.
    for (std::size_t i = 0; i < separators_.size(); ++i) {
        // Separator i stands above entry i + 1 and shows only when that entry is shown: three
        // impacts over five pooled entries show separators 0 and 1 and hide 2 and 3.
        separators_[i]->setVisible(i + 1 < impacts.size());
    }
    shownCount_ = static_cast<int>(impacts.size());
    // Shown only while the snapshot has no impacts.
    collecting_->setVisible(impacts.empty());
}

} // namespace orvella
