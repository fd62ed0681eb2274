// A status item for tests: a button or none, what was set on it (its menu too), and a click the test makes.
#pragma once

#include <AppWidgets/Shell/StatusItem.hpp>
#include <vector>

namespace orvella::test {

class FakeStatusItem final : public StatusItem {
public:
    bool button = true;
    bool visible = false;
    QString currentTitle;
    QString toolTip;
    // Every title set, in order.
    std::vector<QString> titles;
    QRect where{1800, 0, 24, 24};
    QMenu* menu = nullptr;

    bool hasButton() const override { return button; }
    void setVisible(bool shown) override { visible = shown; }
    bool isVisible() const override { return visible; }
    void setTitle(const QString& title) override {
        currentTitle = title;
        titles.push_back(title);
    }
    QString title() const override { return currentTitle; }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return where; }
    void setActivationHandler(std::function<void()> handler) override { activated_ = std::move(handler); }
    void setMenu(QMenu* shown) override { menu = shown; }

    // A left click on the item.
    void click() const {
        if (activated_) {
            activated_();
        }
    }

private:
    std::function<void()> activated_;
};

} // namespace orvella::test
