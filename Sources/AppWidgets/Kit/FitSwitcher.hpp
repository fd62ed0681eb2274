// Shows the first of its children whose preferred width fits the width it is given, else the last one.
#pragma once

#include <QtWidgets/QWidget>
#include <vector>

namespace orvella {

class FitSwitcher : public QWidget {
    Q_OBJECT

public:
    explicit FitSwitcher(QWidget* parent = nullptr);

    // Takes ownership; children are tried in the order added.
    void addChoice(QWidget* choice);
    QWidget* currentChoice() const { return current_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void choose();

    std::vector<QWidget*> choices_;
    QWidget* current_ = nullptr;
};

} // namespace orvella
