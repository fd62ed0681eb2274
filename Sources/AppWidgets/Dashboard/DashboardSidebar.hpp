// The dashboard's sidebar: one row per section, in the sections' order, each with its title and symbol
// and the identifier "sidebar." followed by the section's name. Choosing a row reports the section; the
// highlighted row follows the section it is given.
#pragma once

#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <QtWidgets/QWidget>
#include <array>

class QAbstractButton;
class QButtonGroup;

namespace orvella {

class DashboardSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 170;
    static constexpr int idealWidth = 190;
    static constexpr int maximumWidth = 220;

    explicit DashboardSidebar(QWidget* parent = nullptr);

    // Highlights the row without reporting a choice.
    void setSelectedSection(DashboardSection section);
    DashboardSection selectedSection() const { return selected_; }
    QAbstractButton* row(DashboardSection section) const;

    QSize sizeHint() const override;

signals:
    // The user chose a row (by click or with the arrow keys).
    void sectionChosen(orvella::DashboardSection section);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(DashboardSection section);

    std::array<QAbstractButton*, allDashboardSections.size()> rows_{};
    QButtonGroup* group_;
    DashboardSection selected_ = DashboardSection::overview;
};

} // namespace orvella
