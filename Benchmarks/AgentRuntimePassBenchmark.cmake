orvella_benchmark(AgentRuntimePassBenchmark
  DEPENDS AgentRuntime AgentRuntimeTesting AgentServices ThermalCore WorkloadSignatures TelemetryStore
          PlatformDefaults ThermalLogging)
