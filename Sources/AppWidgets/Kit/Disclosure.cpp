// Expanding and collapsing a section.
#include <AppWidgets/Kit/Disclosure.hpp>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

Disclosure::Disclosure(const QString& title, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton(this)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    toggle_->setText(title);
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    layout_->addWidget(toggle_);
    connect(toggle_, &QToolButton::toggled, this, &Disclosure::setExpanded);
}

void Disclosure::setContent(QWidget* content) {
    if (content_ != nullptr) {
        content_->deleteLater();
    }
    content_ = content;
    layout_->addWidget(content_);
    content_->setVisible(isExpanded());
}

bool Disclosure::isExpanded() const {
    return toggle_->isChecked();
}

void Disclosure::setExpanded(bool expanded) {
    if (toggle_->isChecked() != expanded) {
        toggle_->setChecked(expanded); // comes back here through toggled
        return;
    }
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle_->setAccessibleDescription(expanded ? tr("Expanded") : tr("Collapsed"));
    if (content_ != nullptr) {
        content_->setVisible(expanded);
    }
    if (shownExpanded_ != expanded) {
        shownExpanded_ = expanded;
        emit expandedChanged(expanded);
    }
}

} // namespace orvella
