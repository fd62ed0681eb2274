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
    // A symbol of the icon registry shown between the arrow and the title; empty for none.
    void setSymbol(const QString& symbol);
    bool isExpanded() const { return expanded_; }
    // The title as a flat button that shows no pressed state of its own; clicking it toggles the section.
    QToolButton* toggle() const { return toggle_; }

public slots:
    // Emits expandedChanged only when the state changes, so a two-way binding cannot loop.
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showIndicator();

    QToolButton* toggle_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QString symbol_;
    bool expanded_ = false;
};

} // namespace orvella
