// Renders the shell's views in light and dark: the window with the sidebar in both placeholders and each
// section, the settings screen on a controllable and a monitoring-only Mac, and the popover with and
// without a snapshot.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <stdexcept>

namespace orvella::screenshots {
namespace {

// Answers every fetch, a turn of the event loop later, with the snapshot or the failure it was given; with
// neither, never.
class FixedProvider final : public DashboardProviding {
public:
    FixedProvider(std::optional<DashboardSnapshot> snapshot, std::string failure)
        : snapshot_(std::move(snapshot)), failure_(std::move(failure)) {}

    void fetchDashboard(std::int64_t, FetchCompletion completion) override {
        if (!snapshot_ && failure_.empty()) {
            return;
        }
        QTimer::singleShot(0, [this, completion = std::move(completion)] {
            if (snapshot_) {
                completion(*snapshot_);
            } else {
                completion(std::make_exception_ptr(std::runtime_error(failure_)));
            }
        });
    }
    void deleteHistory(DeleteCompletion) override {}
    void submitCoolingIntent(UUID, std::uint64_t, CoolingIntent, IntentCompletion) override {}

private:
    std::optional<DashboardSnapshot> snapshot_;
    std::string failure_;
};

// The polling interval never ends: each picture shows one fetch.
class NeverWakes final : public ContinuousSleeping {
public:
    std::unique_ptr<Sleep> sleep(Duration, std::function<void()>) override {
        return std::make_unique<Sleep>();
    }
};

struct Theme {
    const char* name;
    QPalette palette;
};

QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x1E, 0x1E, 0x20);
    const QColor text(0xE8, 0xE8, 0xEA);
    const QColor muted(0x98, 0x98, 0x9D);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, disabled ? muted : text);
        dark.setColor(group, QPalette::Base, QColor(0x2A, 0x2A, 0x2D));
        dark.setColor(group, QPalette::AlternateBase, QColor(0x32, 0x32, 0x35));
        dark.setColor(group, QPalette::Text, disabled ? muted : text);
        dark.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
        dark.setColor(group, QPalette::ButtonText, disabled ? muted : text);
        dark.setColor(group, QPalette::BrightText, Qt::white);
        dark.setColor(group, QPalette::Highlight,
                      disabled ? QColor(0x3A, 0x3A, 0x3D) : QColor(0x0A, 0x84, 0xFF));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::PlaceholderText, muted);
        dark.setColor(group, QPalette::Link, QColor(0x4A, 0xA3, 0xFF));
        dark.setColor(group, QPalette::ToolTipBase, QColor(0x2A, 0x2A, 0x2D));
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
        dark.setColor(group, QPalette::Midlight, QColor(0x3F, 0x3F, 0x43));
        dark.setColor(group, QPalette::Mid, QColor(0x2F, 0x2F, 0x32));
        dark.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1A));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    return dark;
}

// Builds a model that holds what one fetch gave, and renders the window's content over it.
bool renderWindow(const QString& folder, const QString& name, std::optional<DashboardSnapshot> snapshot,
                  DashboardSection section, const std::string& failure = {}) {
    const bool fetch = snapshot.has_value() || !failure.empty();
    DashboardViewModel model(std::make_unique<FixedProvider>(std::move(snapshot), failure),
                             std::make_unique<NeverWakes>());
    model.setSelectedSection(section);
    if (fetch) {
        bool done = false;
        model.refresh([&done] { done = true; });
        while (!done) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    DashboardView view(
        model,
        DashboardServiceValues{.serviceStatus = QStringLiteral("Running"),
                               .monitoringEnabled = true,
                               .helperServiceStatus = QStringLiteral("Not enabled"),
                               .helperServiceEnabled = false,
                               .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
        DashboardShellActions{},
        ProductInformation::orvella(QStringLiteral("1.0.0"), QStringLiteral("1.0.0")));
    view.resize(940, 620);
    view.show();
    QApplication::processEvents();
    view.render();
    return save(view, folder, name);
}

bool renderSettings(const QString& folder, const QString& name, const CoolingCapability& capability) {
    const DashboardSnapshot snapshot =
        test::changed(test::typicalShellSnapshot(fixtureEnd), {.capability = capability});
    SettingsView view(SettingsInputs{.capability = snapshot.capability(),
                                     .serviceStatus = QStringLiteral("Running"),
                                     .monitoringEnabled = true,
                                     .helperServiceStatus = QStringLiteral("Not enabled"),
                                     .helperServiceEnabled = false,
                                     .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
                      SettingsView::Actions{},
                      ProductInformation::orvella(QStringLiteral("1.0.0"), QStringLiteral("1.0.0")));
    view.resize(750, 660);
    view.show();
    QApplication::processEvents();
    bool ok = save(view, folder, name);
    return save(*view.widget(), folder, name + QStringLiteral("-page")) && ok;
}

bool renderPopover(const QString& folder, const QString& name, const DashboardSnapshot* snapshot) {
    StatusPopoverView view({});
    view.setSnapshot(snapshot);
    view.setAutoFillBackground(true);
    view.adjustSize();
    return save(view, folder, name);
}

} // namespace

bool renderShell(const QString& folder) {
    const QPalette light = QApplication::palette();
    const Theme themes[] = {{"light", light}, {"dark", darkPalette()}};
    const DashboardSnapshot typical = test::typicalShellSnapshot(fixtureEnd);
    bool ok = true;
    for (const Theme& theme : themes) {
        QApplication::setPalette(theme.palette);
        const QString suffix = QLatin1Char('-') + QLatin1String(theme.name);
        ok = renderWindow(folder, QStringLiteral("window-connecting") + suffix, std::nullopt,
                          DashboardSection::overview) &&
             ok;
        ok =
            renderWindow(folder, QStringLiteral("window-unavailable") + suffix, std::nullopt,
                         DashboardSection::overview, "Could not connect to the agent: connection refused.") &&
            ok;
        for (const DashboardSection section : allDashboardSections) {
            ok = renderWindow(folder,
                              QStringLiteral("window-") + QLatin1String(rawValue(section).data()) + suffix,
                              typical, section) &&
                 ok;
        }
        ok = renderSettings(folder, QStringLiteral("settings-controllable") + suffix,
                            CoolingCapability::controllable("mac16-5.fan-pair")) &&
             ok;
        ok = renderSettings(folder, QStringLiteral("settings-monitoring-only") + suffix,
                            CoolingCapability::monitoringOnly(
                                CoolingCapability::MonitoringOnlyReason::virtualMachine)) &&
             ok;
        ok = renderPopover(folder, QStringLiteral("popover") + suffix, &typical) && ok;
        ok = renderPopover(folder, QStringLiteral("popover-unavailable") + suffix, nullptr) && ok;
    }
    QApplication::setPalette(light);
    return ok;
}

} // namespace orvella::screenshots
