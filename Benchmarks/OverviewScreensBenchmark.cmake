find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets)
orvella_benchmark(OverviewScreensBenchmark DEPENDS AppWidgets AppFeaturesOverview AppFeaturesHistory AppFeaturesOverviewTesting Qt6::Gui Qt6::Widgets)
