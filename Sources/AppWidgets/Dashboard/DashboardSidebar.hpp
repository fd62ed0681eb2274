// The dashboard's sidebar: one row per section, in the sections' order, each with its title and symbol
// and the identifier "sidebar." followed by the section's name. Choosing a row reports the section; the
// highlighted row follows the section it is given.
#pragma once

#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>
#include <array>

class QButtonGroup;

namespace orvella {

// A full-width row: the section's symbol and title, on the accent while it is the selected one.
class DashboardSidebarRow : public QToolButton {
    Q_OBJECT
    // Read by whatever checks the contrast of the screens' texts.
    Q_PROPERTY(QColor titleColour READ titleColour)

public:
    DashboardSidebarRow(DashboardSection section, QWidget* parent = nullptr);

    DashboardSection section() const { return section_; }
    // The colours the title and, while selected, the row's face are painted in now.
    QColor titleColour() const;
    QColor faceColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardSection section_;
};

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
