orvella_benchmark(AgentHelperLinkBenchmark DEPENDS AgentHelperIPCClient AgentHelperIPCServer)
# The agent's client checks the helper's program by its identity note: here both are this program.
orvella_identity_note(AgentHelperLinkBenchmark IDENTIFIER tech.larkspan.orvella.agent-helper-link-benchmark)
