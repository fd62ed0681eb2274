// A titled section that shows or hides its content when the title is pressed.
#pragma once

#include <QtWidgets/QWidget>

class QToolButton;
class QVBoxLayout;

namespace orvella {

class Disclosure : public QWidget {
    Q_OBJECT

public:
    explicit Disclosure(const QString& title, QWidget* parent = nullptr);

    // Takes ownership of the content, hidden while collapsed.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    bool isExpanded() const;
    QToolButton* toggle() const { return toggle_; }

public slots:
    // Emits expandedChanged only when the state changes, so a two-way binding cannot loop.
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

private:
    QToolButton* toggle_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    bool shownExpanded_ = false;
};

} // namespace orvella
