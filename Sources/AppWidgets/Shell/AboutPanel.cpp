// The About panel's layout.
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Shell/AboutPanel.hpp>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

namespace {

// Every text in the panel is centred and can be selected with the mouse, so it can be copied.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new DataLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutPanel::AboutPanel(const AboutPanelContent& content, QWidget* parent)
    : QDialog(parent), name_(plainLabel(content.applicationName, this)),
      version_(plainLabel(tr("Version %1 (%2)").arg(content.applicationVersion, content.version), this)),
      credits_(plainLabel(content.credits.join(QLatin1Char('\n')), this)) {
    setObjectName(QStringLiteral("about.panel"));
    setWindowTitle(tr("About %1").arg(content.applicationName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(10);
    auto* symbol = new SymbolLabel(QStringLiteral("thermometer.medium"), 56, TextInk::primary, this);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    TextStyle::setSize(name_, TextStyle::Size::title2, QFont::Bold);
    layout->addWidget(name_);
    TextStyle::setSize(version_, TextStyle::Size::caption);
    TextStyle::setSecondary(version_);
    layout->addWidget(version_);
    TextStyle::setSize(credits_, TextStyle::Size::caption);
    layout->addWidget(credits_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button's role makes the box emit rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    // The dialog takes exactly its layout's size and cannot be resized by hand; it follows the
    // length of its texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace orvella
