// The app's About panel: its name, version and build, and the maker's credits. One panel, brought to the
// front again when asked for while it is open.
#pragma once

#include <AppFeatures/Shell/AboutPanelContent.hpp>
#include <QtWidgets/QDialog>

class QLabel;

namespace orvella {

class AboutPanel : public QDialog {
    Q_OBJECT

public:
    explicit AboutPanel(const AboutPanelContent& content, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* creditsLabel() const { return credits_; }

private:
    QLabel* name_;
    QLabel* version_;
    QLabel* credits_;
};

} // namespace orvella
