// The sidebar's rows.
#include <AppWidgets/Dashboard/DashboardSidebar.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// Shows the sections as a column of checkable rows, one for each entry of allDashboardSections, in
// an exclusive group. Each row paints its own rounded highlight, symbol and elided title. Clicks
// and the up and down keys both go through choose, which checks the row, records selected_ and
// emits sectionChosen. setSelectedSection on its own changes the check without the signal. Rows
// take no focus, so the sidebar holds focus and handles the arrow keys. rows_ and keyPressEvent
// both use a section's integer value as its position in allDashboardSections.
DashboardSidebarRow::DashboardSidebarRow(DashboardSection section, QWidget* parent)
    : QToolButton(parent), section_(section) {
    setObjectName(QStringLiteral("sidebar.") + QString::fromLatin1(rawValue(section)));
    setText(title(section));
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
    IconRegistry::apply(this, QString::fromLatin1(symbol(section)));
    setMinimumHeight(28);
}

// A checked row draws its title in the prominent colour meant for the face behind it; other rows
// use the plain window text colour.
QColor DashboardSidebarRow::titleColour() const {
    return isChecked() ? prominentTitleColour(palette()) : palette().color(QPalette::WindowText);
}

QColor DashboardSidebarRow::faceColour() const {
    return prominentFaceColour(palette());
}

void DashboardSidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased rounded edge stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool selected = isChecked();
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faceColour());
        painter.drawRoundedRect(area, 6, 6);
    } else if (underMouse()) {
        QColor hover = palette().color(QPalette::WindowText);
        hover.setAlphaF(0.08F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(area, 6, 6);
    }
    // Drawn from the palette at each paint, so a light or dark switch reaches the symbol too.
    const QColor ink = titleColour();
    const int side = iconSize().width();
    // The icon sits 10 in from the left and is centred vertically. With height 28 and side 16, y
    // is 6.
    const QRect iconArea(10, (height() - side) / 2, side, side);
    // A selected row tints the symbol like its title, and any other row uses the accent tint.
    IconRegistry::icon(QString::fromLatin1(symbol(section_)),
                       selected ? ink : tintColour(PresentationTint::accent, palette()))
        .paint(&painter, iconArea);
    painter.setPen(ink);
    painter.setFont(font());
    // The text starts 9 right of the icon and keeps a margin on the right. With width 200, the
    // icon's right edge is 25, so the text spans 34 to 193 and is 160 wide.
    const int textWidth = width() - iconArea.right() - 15;
    painter.drawText(QRect(iconArea.right() + 9, 0, textWidth, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textWidth));
}

DashboardSidebar::DashboardSidebar(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(tr("Sections"));
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 12);
    layout->setSpacing(2);
    group_->setExclusive(true);
    for (const DashboardSection section : allDashboardSections) {
        auto* row = new DashboardSidebarRow(section, this);
        rows_[static_cast<std::size_t>(section)] = row;
        group_->addButton(row);
        layout->addWidget(row);
        connect(row, &QToolButton::clicked, this, [this, section] { choose(section); });
    }
    layout->addStretch(1);
    setSelectedSection(DashboardSection::overview);
}

QAbstractButton* DashboardSidebar::row(DashboardSection section) const {
    return rows_.at(static_cast<std::size_t>(section));
}

void DashboardSidebar::setSelectedSection(DashboardSection section) {
    selected_ = section;
    row(section)->setChecked(true);
}

QSize DashboardSidebar::sizeHint() const {
    return {idealWidth, QWidget::sizeHint().height()};
}

void DashboardSidebar::choose(DashboardSection section) {
    setSelectedSection(section);
    emit sectionChosen(section);
}

// Down on the last row and Up on the first row pass through to the default handling, as do all
// other keys.
void DashboardSidebar::keyPressEvent(QKeyEvent* event) {
    const auto index = static_cast<std::size_t>(selected_);
    if (event->key() == Qt::Key_Down && index + 1 < allDashboardSections.size()) {
        choose(allDashboardSections[index + 1]);
        return;
    }
    if (event->key() == Qt::Key_Up && index > 0) {
        choose(allDashboardSections[index - 1]);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardSidebar::paintEvent(QPaintEvent*) {
    // A faint wash of the text colour sets the sidebar apart from the detail column, in light and dark.
    QPainter painter(this);
    QColor wash = palette().color(QPalette::WindowText);
    wash.setAlphaF(0.045F);
    // Window colour first: the widget does not fill its own background, so the wash needs an
    // opaque base to sit on.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), wash);
}

} // namespace orvella
