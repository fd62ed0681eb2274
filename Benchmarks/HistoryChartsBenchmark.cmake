find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets)
orvella_benchmark(HistoryChartsBenchmark DEPENDS AppWidgets AppFeaturesHistoryTesting Qt6::Gui Qt6::Widgets)
