orvella_benchmark(AgentDashboardBenchmark
  DEPENDS AgentRuntime AgentRuntimeTesting AgentServices AppAgentIPC TelemetryStore ThermalCore WorkloadSignatures
          PlatformDefaults ThermalLogging Orvella::SQLite)
