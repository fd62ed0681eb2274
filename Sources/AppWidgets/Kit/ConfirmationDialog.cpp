// Laying out and answering a confirmation.
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <algorithm>

namespace orvella {
namespace {

// A text wraps only beyond this many average characters, so that a short message keeps to one line.
constexpr int widestLine = 52;

void keepToOneLineWhenShort(QLabel* label) {
    const QFontMetrics metrics(label->font());
    label->setMinimumWidth(
        std::min(metrics.horizontalAdvance(label->text()) + 1, metrics.averageCharWidth() * widestLine));
}

} // namespace

ConfirmationDialog::ConfirmationDialog(const Texts& texts, QWidget* parent)
    : QDialog(parent), title_(new DataLabel(texts.title, this)), message_(new DataLabel(texts.message, this)),
      confirm_(new BorderedButton(PlainText::buttonTitle(texts.confirmTitle), this)),
      cancel_(new BorderedButton(PlainText::buttonTitle(texts.cancelTitle), this)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(texts.title);

    // The layouts keep the style's own margins and spacing.
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* body = new QHBoxLayout;
    auto* symbol = new DataLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    symbol->setPixmap(style()
                          ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                          .pixmap(QSize(side, side), devicePixelRatioF()));
    body->addWidget(symbol, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    TextStyle::setSize(title_, TextStyle::Size::headline);
    for (QLabel* label : {title_, message_}) {
        label->setWordWrap(true);
        keepToOneLineWhenShort(label);
        words->addWidget(label);
    }
    // A question that needs no explanation shows no empty line for one.
    message_->setVisible(!texts.message.isEmpty());
    words->addStretch();
    body->addLayout(words, 1);
    layout->addLayout(body);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(confirm_, QDialogButtonBox::DestructiveRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    confirm_->setAccessibleName(texts.confirmTitle);
    cancel_->setAccessibleName(texts.cancelTitle);
    // Return must not go ahead: the safe choice is the default, and Escape rejects.
    confirm_->setAutoDefault(false);
    cancel_->setDefault(true);
    cancel_->setFocus();
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        emit confirmed();
        accept();
    });
    layout->addWidget(buttons);
}

} // namespace orvella
