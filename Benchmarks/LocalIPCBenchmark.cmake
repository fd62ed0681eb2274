orvella_benchmark(LocalIPCBenchmark DEPENDS PlatformIPC Orvella::Asio)
