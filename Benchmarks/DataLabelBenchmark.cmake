find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets)
orvella_benchmark(DataLabelBenchmark DEPENDS AppWidgets Qt6::Gui Qt6::Widgets)
